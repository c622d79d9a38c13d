// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
// esnconv's memory on several threads stays within its budget whatever the lines: long lines
// followed by many short ones once made every block keep a grown buffer and fill it with short
// lines, whose records then took hundreds of MiB. The peak is the kernel's count for the child.

#include "support/process.hpp"
#include "support/temp_dir.hpp"

#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Peak resident memory in KiB of esnconv with args, reading the file at input_path as its
// standard input (a file, as `< file` gives it, reads in large pieces) and writing to /dev/null.
long peak_kib(const std::vector<std::string>& args, const std::string& input_path) {
    std::vector<std::string> argv{ESNCONV_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    test_support::Process esnconv(argv, {.in = input_path});
    // Refusing its lines of x, it exits with a code of its own; 127 is not starting, above it
    // a signal.
    const auto exit_code = esnconv.wait(std::chrono::seconds(50));
    if (!exit_code || *exit_code < 0 || *exit_code >= 127) {
        ADD_FAILURE() << "esnconv did not run to its end: " << exit_code.value_or(-1);
        return -1;
    }
    return esnconv.peak_rss_kib().value_or(-1);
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
