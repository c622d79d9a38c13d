#include "line_reader.hpp"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <unistd.h>
#include <utility>

namespace esnconv {

const char* find_line_end(const char* from, const char* to) {
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t ones = 0x0101010101010101;
        constexpr std::uint64_t highs = 0x8080808080808080;
        for (; to - from >= 8; from += 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, from, 8);
            const std::uint64_t zero_at_newline = word ^ ('\n' * ones);
            // The lowest flagged byte is exact: a false flag needs a true one below it.
            const std::uint64_t found = (zero_at_newline - ones) & ~zero_at_newline & highs;
            if (found != 0) {
                return from + std::countr_zero(found) / 8;
            }
        }
    }
    return static_cast<const char*>(std::memchr(from, '\n', static_cast<std::size_t>(to - from)));
}

LineReader::LineReader(int fd, std::size_t capacity, std::function<void()> before_read)
    : fd_(fd), capacity_(capacity), buffer_(std::make_unique_for_overwrite<char[]>(capacity + 1)),
      buffer_size_(capacity + 1), before_read_(std::move(before_read)) {}

bool LineReader::fill() {
    if (begin_ > 0) {
        std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    if (before_read_) {
        before_read_();
    }
    while (true) {
        const ssize_t got = ::read(fd_, buffer_.get() + end_, buffer_size_ - end_);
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
        const char* start = buffer_.get() + begin_;
        const char* newline = find_line_end(start, buffer_.get() + end_);
        if (newline != nullptr || (eof_ && begin_ < end_) || end_ - begin_ == buffer_size_) {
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
