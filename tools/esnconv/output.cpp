#include "output.hpp"

#include <cerrno>
#include <unistd.h>

namespace esnconv {

OutputBuffer::OutputBuffer(int fd, std::size_t capacity) : fd_(fd), buffer_(capacity) {}

OutputBuffer::OutputBuffer(std::vector<char>& sink, std::size_t capacity)
    : fd_(-1), sink_(&sink), buffer_(capacity) {}

OutputBuffer::~OutputBuffer() {
    flush();
}

void OutputBuffer::append_slow(std::string_view text) {
    if (text.size() >= buffer_.size() && sink_ == nullptr) {
        // Large blocks (results of other threads) go out without a copy.
        flush();
        write_all(text);
        return;
    }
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
    if (sink_ != nullptr) {
        sink_->insert(sink_->end(), buffer_.begin(),
                      buffer_.begin() + static_cast<std::ptrdiff_t>(size_));
        size_ = 0;
        return;
    }
    write_all(std::string_view(buffer_.data(), size_));
    size_ = 0;
}

void OutputBuffer::write_all(std::string_view text) {
    while (!text.empty() && error_number_ == 0) {
        const ssize_t written = ::write(fd_, text.data(), text.size());
        if (written < 0) {
            if (errno != EINTR) {
                error_number_ = errno;
            }
            continue;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

} // namespace esnconv
