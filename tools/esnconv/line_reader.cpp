// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#include "esnconv/line_reader.hpp"

#include "esnconv/output.hpp"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <unistd.h>
#include <utility>

namespace esnconv {

// Finds line ends and cuts text at them, either in text that the caller holds (LineSplitter) or in
// blocks read from a descriptor (LineReader). Both go through find_line_end and step over the one
// character it found, leaving after_cr_ to drop a "\n" that follows a "\r" in the next piece or
// read. LineReader::next searches its buffer first and calls fill only when no line can be taken
// from it, so a view handed out stays in place until then.
const char* find_line_end(const char* from, const char* to) {
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t ones = 0x0101010101010101;
        constexpr std::uint64_t highs = 0x8080808080808080;
        // The lowest flagged byte of each is exact (a false flag needs a true one below it), so
        // the lowest of both is the first line end.
        const auto zero_bytes = [](std::uint64_t bytes) { return (bytes - ones) & ~bytes & highs; };
        for (; to - from >= 8; from += 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, from, 8);
            // The xor turns a byte equal to the wanted one into zero. In "ab\ncdefg" byte 2
            // becomes zero and bit 23 is the lowest one flagged, so the return below adds 23 / 8 =
            // 2.
            const std::uint64_t found =
                zero_bytes(word ^ ('\n' * ones)) | zero_bytes(word ^ ('\r' * ones));
            if (found != 0) {
                return from + std::countr_zero(found) / 8;
            }
        }
    }
    for (; from != to; ++from) {
        if (*from == '\n' || *from == '\r') {
            return from;
        }
    }
    return nullptr;
}

bool LineSplitter::next(std::string_view& text, std::string_view& line) {
    if (std::exchange(after_cr_, false) && !text.empty() && text.front() == '\n') {
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return false;
    }
    const char* end = find_line_end(text.data(), text.data() + text.size());
    if (end == nullptr) {
        line = text;
        text = {};
        return true;
    }
    const auto length = static_cast<std::size_t>(end - text.data());
    line = text.substr(0, length);
    text.remove_prefix(length + 1);
    after_cr_ = *end == '\r';
    return true;
}

std::size_t count_line_ends(std::string_view text, bool after_cr) {
    if (text.empty()) {
        return 0;
    }
    // Every "\r" and every "\n" ends a line, but for a "\n" right after a "\r": the two counts
    // and the pairs taken apart, each byte seen on its own with the one before it, so that the
    // compiler can do a vector's worth at once. Counted in bytes for a run at a time (at most one
    // end and one pair a byte), which keeps the vectors' lanes narrow.
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t ends = static_cast<std::size_t>(bytes[0] == '\r' || bytes[0] == '\n');
    std::size_t pairs = static_cast<std::size_t>(after_cr && bytes[0] == '\n');
    constexpr std::size_t run = 255;
    for (std::size_t i = 1; i < size;) {
        const std::size_t end = std::min(size, i + run);
        unsigned char run_ends = 0;
        unsigned char run_pairs = 0;
        for (; i < end; ++i) {
            run_ends += static_cast<unsigned char>((bytes[i] == '\r') | (bytes[i] == '\n'));
            run_pairs += static_cast<unsigned char>((bytes[i] == '\n') & (bytes[i - 1] == '\r'));
        }
        ends += run_ends;
        pairs += run_pairs;
    }
    return ends - pairs;
}

LineReader::LineReader(int fd, std::size_t capacity, std::function<void()> before_read)
    : fd_(fd), capacity_(capacity), buffer_(uninitialised_chars(capacity + 1)),
      buffer_size_(capacity + 1), before_read_(std::move(before_read)) {}

void LineReader::restart(int fd) {
    fd_ = fd;
    begin_ = 0;
    end_ = 0;
    number_ = 0;
    eof_ = false;
    skipping_ = false;
    after_cr_ = false;
    error_number_ = 0;
}

bool LineReader::fill() {
    // Moving the unread part to the front leaves room behind it. next calls this only with fewer
    // than buffer_size_ characters unread, so read is not asked for zero bytes, whose result of 0
    // would look like the end.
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
            // An error ends the input too, so next still hands out what was read before it.
            error_number_ = errno;
            eof_ = true;
            return false;
        }
    }
}

bool LineReader::next(Line& line) {
    while (true) {
        // The character after the "\r" may not have been read yet, so the flag stays set until
        // there is one to look at.
        if (after_cr_ && begin_ < end_) {
            after_cr_ = false;
            begin_ += static_cast<std::size_t>(buffer_[begin_] == '\n');
        }
        const char* start = buffer_.get() + begin_;
        const char* line_end = find_line_end(start, buffer_.get() + end_);
        // With a capacity of 4 the buffer holds 5: "abcd\n" fits, while five characters without a
        // line end are handed out as "abcd", marked too long.
        if (line_end != nullptr || (eof_ && begin_ < end_) || end_ - begin_ == buffer_size_) {
            const std::size_t length =
                line_end != nullptr ? static_cast<std::size_t>(line_end - start) : end_ - begin_;
            const bool was_skipping = std::exchange(skipping_, line_end == nullptr && !eof_);
            begin_ += length;
            if (line_end != nullptr) {
                ++begin_;
                after_cr_ = *line_end == '\r';
            }
            if (was_skipping) {
                continue; // the end of a line already handed out as too long
            }
            line = Line{std::string_view(start, std::min(length, capacity_)), ++number_, skipping_};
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
