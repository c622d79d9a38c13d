// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
// esnconv's memory on several threads stays within its budget whatever the lines: long lines
// followed by many short ones once made every block keep a grown buffer and fill it with short
// lines, whose records then took hundreds of MiB. The peak is the kernel's count for the child.

#include "support/temp_dir.hpp"

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Peak resident memory in KiB of esnconv with args, reading the file at input_path as its
// standard input (a file, as `< file` gives it, reads in large pieces) and writing to /dev/null.
long peak_kib(const std::vector<std::string>& args, const std::string& input_path) {
    std::vector<std::string> all{ESNCONV_PATH};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : all) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        const int in = ::open(input_path.c_str(), O_RDONLY);
        const int out = ::open("/dev/null", O_WRONLY);
        if (in < 0 || out < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0) {
            ::_exit(127);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) == 127) {
        ADD_FAILURE() << "esnconv did not run";
        return -1;
    }
    return usage.ru_maxrss;
}

TEST(EsnconvMemory, StaysWithinItsBudgetOnLongAndShortLines) {
    const test_support::TempDir dir;
    const std::string path = (dir / "esnconv_memory_input.txt").string();
    {
        std::ofstream input(path, std::ios::binary);
        const std::string long_line = std::string(2 << 20, 'x') + '\n';
        for (int i = 0; i < 40; ++i) {
            input << long_line;
        }
        std::string short_lines;
        for (int i = 0; i < 100000; ++i) {
            short_lines += "A10000009296F2\n";
        }
        for (int i = 0; i < 20; ++i) {
            input << short_lines;
        }
    }
    constexpr long budget_kib = 64 * 1024;
    for (const std::string format : {"json", "csv"}) {
        const long peak = peak_kib({"-j", "16", "--format", format}, path);
        EXPECT_GT(peak, 0) << format;
        EXPECT_LE(peak, budget_kib) << format << ": " << peak / 1024 << " MiB";
    }
}

} // namespace
