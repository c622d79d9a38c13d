// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Output to a file descriptor (or to memory) through one large buffer, so that a million records
// cost a few hundred writes and no allocation after the start.

#include <cstddef>
#include <memory>
#include <string_view>

namespace esnconv {

// A buffer left uninitialised, as std::make_unique_for_overwrite makes it (which the web build's
// standard library lacks): only what is written into it is read.
inline std::unique_ptr<char[]> uninitialised_chars(std::size_t size) {
    return std::unique_ptr<char[]>(new char[size]);
}

// When fd is a pipe, makes its buffer as large as the system lets a program without privileges
// (1 MiB by default): records are written a block of hundreds of KiB at a time, which a pipe of
// 64 KiB takes in many rounds, each waking the reader and then the writer again. Anything else,
// and a pipe that cannot grow, is left as it is.
void widen_pipe(int fd);

class OutputBuffer {
  public:
    OutputBuffer(int fd, std::size_t capacity);
    // Collects into memory instead: the buffer grows when full, and contents() holds all that was
    // written since clear(), which keeps the memory, so that reuse allocates nothing.
    explicit OutputBuffer(std::size_t capacity);
    OutputBuffer(const OutputBuffer&) = delete;
    OutputBuffer& operator=(const OutputBuffer&) = delete;
    ~OutputBuffer();

    void append(std::string_view text) {
        if (text.size() > capacity_ - size_) {
            append_slow(text);
            return;
        }
        text.copy(buffer_.get() + size_, text.size());
        size_ += text.size();
    }
    // Room for at least size characters, to be filled and then handed to commit.
    [[nodiscard]] char* reserve(std::size_t size) {
        if (size > capacity_ - size_) {
            make_room(size);
        }
        return buffer_.get() + size_;
    }
    void commit(const char* end) { size_ = static_cast<std::size_t>(end - buffer_.get()); }
    [[nodiscard]] std::size_t capacity() const { return capacity_; }

    void push_back(char c) {
        if (size_ == capacity_) {
            make_room(1);
        }
        buffer_[size_++] = c;
    }

    // A large block made elsewhere (the results of other threads) written after what is
    // buffered, without copying it into the buffer.
    void write_block(std::string_view text);

    // Writes what is buffered; in memory, keeps it. After a failed write, everything later is
    // dropped and failed() tells; errno of the failure is in error_number().
    void flush();
    [[nodiscard]] bool failed() const { return error_number_ != 0; }
    [[nodiscard]] int error_number() const { return error_number_; }

    // In memory only.
    [[nodiscard]] std::string_view contents() const { return {buffer_.get(), size_}; }
    void clear() { size_ = 0; }
    // Empty, with the memory above capacity given back: a buffer that grew for one large record
    // does not keep it.
    void clear_and_shrink(std::size_t capacity);

  private:
    void append_slow(std::string_view text);
    void make_room(std::size_t size);
    // Writes text to the descriptor unless a write failed before; a failure is kept.
    void write_out(std::string_view text);
    [[nodiscard]] bool in_memory() const { return fd_ < 0; }

    int fd_;
    // Left uninitialised: zeroing large buffers, and the pages it touches, cost more at the start
    // than converting a small input.
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_;
    std::size_t size_ = 0;
    int error_number_ = 0;
};

} // namespace esnconv
