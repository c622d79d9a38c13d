#pragma once
// Output to a file descriptor (or to memory) through one large buffer, so that a million records
// cost a few hundred writes and no allocation after the start.

#include <cstddef>
#include <string_view>
#include <vector>

namespace esnconv {

class OutputBuffer {
  public:
    OutputBuffer(int fd, std::size_t capacity);
    // Collects into memory instead: each flush appends to sink, which keeps its capacity when the
    // owner clears it, so that reuse allocates nothing.
    OutputBuffer(std::vector<char>& sink, std::size_t capacity);
    OutputBuffer(const OutputBuffer&) = delete;
    OutputBuffer& operator=(const OutputBuffer&) = delete;
    ~OutputBuffer();

    void append(std::string_view text) {
        if (text.size() > buffer_.size() - size_) {
            append_slow(text);
            return;
        }
        text.copy(buffer_.data() + size_, text.size());
        size_ += text.size();
    }
    // Room for at least size characters, to be filled and then handed to commit. Only for sizes
    // up to the capacity.
    [[nodiscard]] char* reserve(std::size_t size) {
        if (size > buffer_.size() - size_) {
            flush();
        }
        return buffer_.data() + size_;
    }
    void commit(const char* end) { size_ = static_cast<std::size_t>(end - buffer_.data()); }
    [[nodiscard]] std::size_t capacity() const { return buffer_.size(); }

    void push_back(char c) {
        if (size_ == buffer_.size()) {
            flush();
        }
        buffer_[size_++] = c;
    }

    // Writes what is buffered. After a failed write, everything later is dropped and failed()
    // tells; errno of the failure is in error_number().
    void flush();
    [[nodiscard]] bool failed() const { return error_number_ != 0; }
    [[nodiscard]] int error_number() const { return error_number_; }

  private:
    void append_slow(std::string_view text);
    void write_all(std::string_view text);

    int fd_;
    std::vector<char>* sink_ = nullptr;
    std::vector<char> buffer_;
    std::size_t size_ = 0;
    int error_number_ = 0;
};

} // namespace esnconv
