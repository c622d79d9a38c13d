// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#include "esnconv/output.hpp"

#include "esn/write_all.hpp"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace esnconv {

void widen_pipe(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISFIFO(status.st_mode)) {
        return;
    }
    int size = 1 << 20;
    if (std::ifstream limit("/proc/sys/fs/pipe-max-size"); limit >> size) {
        size = std::min(size, 1 << 20);
    }
    // Failing leaves the pipe as it was, which works, only slower.
    (void)::fcntl(fd, F_SETPIPE_SZ, size);
}

// Gathers small pieces in one buffer and passes them on in large writes, or keeps them all when
// fd_ is negative. Pieces that do not fit go through append_slow or make_room, which empty the
// buffer of a descriptor or enlarge one in memory. Writes to the descriptor end in write_all,
// which stops at the first lasting error and keeps its errno.
OutputBuffer::OutputBuffer(int fd, std::size_t capacity)
    : fd_(fd), buffer_(uninitialised_chars(capacity)), capacity_(capacity) {}

OutputBuffer::OutputBuffer(std::size_t capacity) : OutputBuffer(-1, capacity) {}

OutputBuffer::~OutputBuffer() {
    flush();
}

void OutputBuffer::make_room(std::size_t size) {
    if (!in_memory()) {
        flush();
    }
    // Only memory grows as it fills; a file's buffer only for a piece larger than it.
    if (size > capacity_ - size_) {
        // With a capacity of 8, 6 in use and 20 asked for, this is max(16, 26) = 26.
        const std::size_t capacity = std::max(2 * capacity_, size_ + size);
        auto buffer = uninitialised_chars(capacity);
        std::copy(buffer_.get(), buffer_.get() + size_, buffer.get());
        buffer_ = std::move(buffer);
        capacity_ = capacity;
    }
}

void OutputBuffer::clear_and_shrink(std::size_t capacity) {
    size_ = 0;
    if (capacity_ > capacity) {
        buffer_ = uninitialised_chars(capacity);
        capacity_ = capacity;
    }
}

void OutputBuffer::append_slow(std::string_view text) {
    // The test for memory also matters to write_block, which calls append there: without it the
    // two would call each other without end.
    if (text.size() >= capacity_ && !in_memory()) {
        write_block(text);
        return;
    }
    while (!text.empty()) {
        if (size_ == capacity_) {
            make_room(text.size());
        }
        // With a capacity of 10, 7 in use and 5 to add, 3 go in, the full block is written, and 2
        // start the next.
        const std::size_t part = std::min(text.size(), capacity_ - size_);
        text.copy(buffer_.get() + size_, part);
        size_ += part;
        text.remove_prefix(part);
    }
}

void OutputBuffer::write_block(std::string_view text) {
    if (in_memory()) {
        append(text);
        return;
    }
    flush();
    write_out(text);
}

void OutputBuffer::flush() {
    if (in_memory()) {
        return;
    }
    write_out(std::string_view(buffer_.get(), size_));
    size_ = 0;
}

void OutputBuffer::write_out(std::string_view text) {
    if (error_number_ == 0 && !esn::write_all(fd_, text)) {
        error_number_ = errno;
    }
}

} // namespace esnconv
