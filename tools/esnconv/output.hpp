#pragma once
// Output to a file descriptor through one large buffer, so that a million records cost a few
// hundred writes and no allocation after the start.

#include <cstddef>
#include <string_view>
#include <vector>

namespace esnconv {

class OutputBuffer {
public:
    OutputBuffer(int fd, std::size_t capacity);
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

    int fd_;
    std::vector<char> buffer_;
    std::size_t size_ = 0;
    int error_number_ = 0;
};

} // namespace esnconv
