// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#include "esn/write_all.hpp"

#include <cerrno>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// What each call of a scripted write does: take up to `takes` bytes, or fail with `error`.
struct Step {
    ssize_t takes = 0;
    int error = 0;
};

struct Case {
    const char* what;
    std::vector<Step> steps;
    bool ok;
    int error;           // errno after a failure
    std::string written; // of "abcdef"
};

TEST(WriteAll, RetriesInterruptionsAndShortWritesAndStopsOnFailure) {
    for (const Case& c : std::vector<Case>{
             {"one write", {{6}}, true, 0, "abcdef"},
             {"short writes", {{1}, {2}, {3}}, true, 0, "abcdef"},
             {"interrupted", {{-1, EINTR}, {4}, {-1, EINTR}, {2}}, true, 0, "abcdef"},
             {"a failure", {{2}, {-1, EPIPE}}, false, EPIPE, "ab"},
             {"a write that takes nothing", {{3}, {0}}, false, EIO, "abc"},
         }) {
        SCOPED_TRACE(c.what);
        std::string written;
        std::size_t calls = 0;
        const bool ok = esn::write_all("abcdef", [&](const char* data, std::size_t size) {
            if (calls == c.steps.size()) {
                ADD_FAILURE() << "written again after the last step";
                errno = ENOSPC;
                return ssize_t{-1};
            }
            const Step step = c.steps[calls++];
            if (step.takes < 0) {
                errno = step.error;
                return step.takes;
            }
            const auto taken = std::min(static_cast<std::size_t>(step.takes), size);
            written.append(data, taken);
            return static_cast<ssize_t>(taken);
        });
        EXPECT_EQ(ok, c.ok);
        if (!c.ok) {
            EXPECT_EQ(errno, c.error);
        }
        EXPECT_EQ(written, c.written);
        EXPECT_EQ(calls, c.steps.size());
    }
}

TEST(WriteAll, NothingToWriteCallsNoWrite) {
    EXPECT_TRUE(esn::write_all("", [](const char*, std::size_t) -> ssize_t {
        ADD_FAILURE() << "write called";
        return -1;
    }));
}

TEST(WriteAll, ThroughADescriptor) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    EXPECT_TRUE(esn::write_all(fds[1], "through a pipe"));
    ::close(fds[1]);
    std::string read(32, '\0');
    const ssize_t n = ::read(fds[0], read.data(), read.size());
    ::close(fds[0]);
    ASSERT_GE(n, 0);
    read.resize(static_cast<std::size_t>(n));
    EXPECT_EQ(read, "through a pipe");
    errno = 0;
    EXPECT_FALSE(esn::write_all(fds[1], "closed"));
    EXPECT_EQ(errno, EBADF);
}

} // namespace
