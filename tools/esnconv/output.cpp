#include "output.hpp"

#include <cerrno>
#include <unistd.h>

namespace esnconv {

OutputBuffer::OutputBuffer(int fd, std::size_t capacity) : fd_(fd), buffer_(capacity) {}

OutputBuffer::~OutputBuffer() { flush(); }

void OutputBuffer::append_slow(std::string_view text) {
    while (!text.empty()) {
        if (size_ == buffer_.size()) {
            flush();
        }
        const std::size_t part = std::min(text.size(), buffer_.size() - size_);
        text.copy(buffer_.data() + size_, part);
        size_ += part;
        text.remove_prefix(part);
    }
}

void OutputBuffer::flush() {
    std::size_t done = 0;
    while (done < size_ && error_number_ == 0) {
        const ssize_t written = ::write(fd_, buffer_.data() + done, size_ - done);
        if (written < 0) {
            if (errno != EINTR) {
                error_number_ = errno;
            }
            continue;
        }
        done += static_cast<std::size_t>(written);
    }
    size_ = 0;
}

} // namespace esnconv
