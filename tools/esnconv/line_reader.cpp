#include "line_reader.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <utility>

namespace esnconv {

LineReader::LineReader(int fd, std::size_t capacity, std::function<void()> before_read)
    : fd_(fd), capacity_(capacity), buffer_(capacity + 1), before_read_(std::move(before_read)) {}

bool LineReader::fill() {
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    if (before_read_) {
        before_read_();
    }
    while (true) {
        const ssize_t got = ::read(fd_, buffer_.data() + end_, buffer_.size() - end_);
        if (got > 0) {
            end_ += static_cast<std::size_t>(got);
            return true;
        }
        if (got == 0) {
            eof_ = true;
            return false;
        }
        if (errno != EINTR) {
            error_number_ = errno;
            eof_ = true;
            return false;
        }
    }
}

bool LineReader::next(Line& line) {
    while (true) {
        const char* start = buffer_.data() + begin_;
        const auto* newline = static_cast<const char*>(std::memchr(start, '\n', end_ - begin_));
        if (newline != nullptr || (eof_ && begin_ < end_) || end_ - begin_ == buffer_.size()) {
            const std::size_t length =
                newline != nullptr ? static_cast<std::size_t>(newline - start) : end_ - begin_;
            const bool was_skipping = std::exchange(skipping_, newline == nullptr && !eof_);
            begin_ += length + (newline != nullptr ? 1 : 0);
            if (was_skipping) {
                continue; // the end of a line already handed out as too long
            }
            std::string_view text(start, std::min(length, capacity_));
            if (!text.empty() && text.back() == '\r') {
                text.remove_suffix(1);
            }
            line = Line{text, ++number_, skipping_};
            return true;
        }
        if (eof_ || !fill()) {
            if (begin_ < end_) {
                continue; // the last line has no line end
            }
            return false;
        }
    }
}

} // namespace esnconv
