// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
// Converting a line allocates nothing, in every format and for bad lines too: the program's speed
// on large files rests on it. Counts every operator new of this test program.

#include "esnconv/converter.hpp"
#include "esnconv/output.hpp"

#include <atomic>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <new>
#include <unistd.h>
#include <vector>

namespace {
std::atomic<std::size_t> allocations{0};
} // namespace

// GCC takes the free() in a replaced operator delete for a mismatch once both are inlined.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    ++allocations;
    if (void* block = std::malloc(size == 0 ? 1 : size)) {
        return block;
    }
    throw std::bad_alloc();
}
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
#pragma GCC diagnostic pop

namespace {

TEST(Converter, AllocatesNothingPerLine) {
    const std::size_t at_start = allocations;
    std::vector<int> counted(1);
    ASSERT_GT(allocations, at_start) << "the count sees allocations";

    const int null_fd = ::open("/dev/null", O_WRONLY);
    ASSERT_GE(null_fd, 0);
    for (const auto format : {esnconv::Format::text, esnconv::Format::csv, esnconv::Format::json}) {
        esnconv::OutputBuffer out(null_fd, 1 << 12);
        esnconv::OutputBuffer err(null_fd, 1 << 12);
        esnconv::Converter converter(format, out, err);
        converter.begin();
        const std::size_t before = allocations;
        for (std::size_t line = 1; line <= 3000; ++line) {
            converter.convert(esnconv::Origin::line, line, "82BC614E");
            converter.convert(esnconv::Origin::line, line, "A10000009296F2F");
            converter.convert(esnconv::Origin::line, line, " 27011 31776 0960 6898 4 ");
            converter.convert(esnconv::Origin::line, line, "14/05/06/33468");
            converter.convert(esnconv::Origin::line, line, "12G45678\x01");
            converter.convert(esnconv::Origin::line, line, "");
        }
        EXPECT_EQ(allocations - before, 0U) << "format " << static_cast<int>(format);
        EXPECT_FALSE(converter.all_converted());
    }
    ::close(null_fd);
}

} // namespace
