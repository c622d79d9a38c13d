// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
// esnconv's memory on several threads stays within what its design needs whatever the lines and
// however many threads: the records and messages of the blocks in flight within a fixed budget
// (long lines are converted with no other block beside them, failing one-character lines take
// fewer blocks in flight), buffers grown for long lines given back to the system rather than kept
// in each thread's heap. The peak is the kernel's count for the child, held against that of
// esnconv on one line at -j 1.

#include "esn/write_all.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Above the peak of one line at -j 1: the blocks' budget of records and messages (12 MiB), their
// input, and what each thread keeps of its own. A long-line block converted beside others, or a
// grown buffer kept resident, goes over it.
constexpr long allowance_kib = 20 * 1024;
constexpr unsigned most_jobs = 256;

// Peak resident memory in KiB of esnconv with args, reading input_path (a file, or a FIFO that a
// writer fills) as its standard input and writing to /dev/null.
long peak_kib(const std::vector<std::string>& args, const std::string& input_path) {
    std::vector<std::string> argv{ESNCONV_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    test_support::Process esnconv(argv, {.in = input_path});
    // Refusing its lines, it exits with a code of its own; 127 is not starting, above it a signal.
    const auto exit_code = esnconv.wait(std::chrono::seconds(100));
    if (!exit_code || *exit_code < 0 || *exit_code >= 127) {
        ADD_FAILURE() << "esnconv did not run to its end: " << exit_code.value_or(-1);
        return -1;
    }
    return esnconv.peak_rss_kib().value_or(-1);
}

// Gives the next piece of an input, false with the last one.
using Generator = std::function<bool(std::string&)>;

class EsnconvMemory : public ::testing::Test {
  protected:
    void SetUp() override {
        // A writer into a FIFO whose reader has ended sees a failed write, not the signal.
        std::signal(SIGPIPE, SIG_IGN);
        baseline_kib_ = peak_kib({"-j", "1"}, dir_.write("one_line", "82BC614E\n"));
        ASSERT_GT(baseline_kib_, 0);
    }

    // esnconv's peak at -j 16 and at the most jobs, for each format, on the input that a
    // generator from make_input gives a FIFO a piece at a time (returning false at its end):
    // held against the budget.
    void expect_within_budget(const std::string& name, const std::function<Generator()>& make_input,
                              const std::vector<std::string>& formats) {
        const std::string fifo = (dir_ / name).string();
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
        for (const std::string& format : formats) {
            for (const unsigned jobs : {16U, most_jobs}) {
                std::jthread writer([&, write = make_input()]() mutable {
                    const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
                    std::string piece;
                    bool more = true;
                    while (fd >= 0 && more) {
                        piece.clear();
                        more = write(piece);
                        if (!esn::write_all(fd, piece)) {
                            break;
                        }
                    }
                    ::close(fd);
                });
                const long peak = peak_kib({"-j", std::to_string(jobs), "-f", format}, fifo);
                EXPECT_GT(peak, 0);
                EXPECT_LE(peak, baseline_kib_ + allowance_kib)
                    << name << ", " << format << ", -j " << jobs << ": " << peak / 1024 << " MiB, "
                    << baseline_kib_ / 1024 << " MiB on one line at -j 1";
            }
        }
    }

    test_support::TempDir dir_;
    long baseline_kib_ = 0;
};

// The same short line, count times in all, a mebibyte's worth at a time.
std::function<Generator()> repeated(const std::string& line, std::size_t count) {
    return [line, count] {
        return [line, count, written = std::size_t{0}](std::string& piece) mutable {
            const std::size_t lines =
                std::min(count - written, (std::size_t{1} << 20) / line.size());
            for (std::size_t i = 0; i < lines; ++i) {
                piece += line;
            }
            written += lines;
            return written < count;
        };
    };
}

TEST_F(EsnconvMemory, LongLinesThenShortOnes) {
    const std::string path = (dir_ / "long_then_short").string();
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
    // A regular file, read without asking whether it would wait.
    for (const std::string format : {"json", "csv"}) {
        for (const unsigned jobs : {16U, most_jobs}) {
            const long peak = peak_kib({"-j", std::to_string(jobs), "--format", format}, path);
            EXPECT_GT(peak, 0) << format;
            EXPECT_LE(peak, baseline_kib_ + allowance_kib)
                << format << ", -j " << jobs << ": " << peak / 1024 << " MiB";
        }
    }
}

// Every line an error record and a message, in the order of their blocks.
TEST_F(EsnconvMemory, EightMillionFailingLines) {
    expect_within_budget("failing", repeated("12G\n", 8'000'000), {"json", "csv", "text"});
}

// The most records and messages for the fewest bytes of input.
TEST_F(EsnconvMemory, FailingLinesOfOneCharacter) {
    expect_within_budget("one_character", repeated("x\n", 8'000'000), {"json", "csv"});
}

TEST_F(EsnconvMemory, AGibibyteOfRandomBytes) {
    expect_within_budget("random",
                         [] {
                             return [random = std::mt19937_64(27),
                                     written = std::size_t{0}](std::string& piece) mutable {
                                 piece.resize(std::size_t{1} << 20);
                                 for (std::size_t i = 0; i < piece.size(); i += 8) {
                                     const std::uint64_t bits = random();
                                     std::memcpy(piece.data() + i, &bits, 8);
                                 }
                                 written += piece.size();
                                 return written < (std::size_t{1} << 30);
                             };
                         },
                         {"json"});
}

// Each line of control bytes gives six times its size in JSON, a buffer that grows in whichever
// thread converts it: kept in that thread's heap, sixteen of them were 230 MiB.
TEST_F(EsnconvMemory, LongLinesOfControlBytesAmongShortOnes) {
    expect_within_budget("control_bytes",
                         [] {
                             return [round = 0](std::string& piece) mutable {
                                 piece.assign(std::size_t{1} << 20, '\x01');
                                 piece += '\n';
                                 for (int i = 0; i < 5000; ++i) {
                                     piece += "12G\n";
                                 }
                                 return ++round < 200;
                             };
                         },
                         {"json"});
}

} // namespace
