// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Child processes for tests: a program started with its standard streams on files, in a folder
// and an environment of the test's choosing, killed when its owner goes; and a command run to its
// end with its input given and its output collected. Streams go through files, never pipes, so
// that no child blocks on a full pipe and tests may run in parallel. Every wait is bounded.

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace test_support {

// Changes to the environment: an empty value removes a variable.
using Env = std::map<std::string, std::string>;

// How a child starts.
struct Launch {
    Env env{};
    std::filesystem::path dir{}; // its working folder; empty: the test's own
    std::filesystem::path in = "/dev/null";
    std::filesystem::path out = "/dev/null";
    std::filesystem::path err = "/dev/null";
    int keep_fd = -1; // a descriptor the child keeps; all others above standard error are closed
};

// A child process, ended (SIGTERM, then SIGKILL) when destroyed if it still runs.
class Process {
  public:
    // Starts argv[0], a path or a name looked up in PATH; it exits with 127 when it cannot.
    Process(const std::vector<std::string>& argv, const Launch& launch);
    // Takes over a child started elsewhere.
    explicit Process(pid_t child) : pid_(child) {}
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    ~Process();

    // The exit code once the process has ended within the timeout (128 + the signal when one
    // killed it, -1 when it cannot be waited for); nothing while it still runs.
    std::optional<int> wait(std::chrono::milliseconds timeout);
    [[nodiscard]] bool running();
    [[nodiscard]] pid_t pid() const { return pid_; }
    // Its peak resident memory in KiB, once it has ended.
    [[nodiscard]] std::optional<long> peak_rss_kib() const { return peak_rss_kib_; }

  private:
    pid_t pid_ = -1;
    std::optional<int> exit_code_;
    std::optional<long> peak_rss_kib_;
};

struct CommandResult {
    int exit_code = -1; // as Process::wait gives it; -1 too when it did not end in time
    std::string out;
    std::string err;
};

struct RunOptions {
    Env env{};
    std::filesystem::path dir{}; // its working folder, where its output is kept while it runs
    std::string input{};         // its standard input
    std::chrono::milliseconds timeout = std::chrono::seconds(60);
};

// Runs a command to its end, or kills it once the timeout is over.
CommandResult run_command(const std::vector<std::string>& argv, const RunOptions& options = {});

} // namespace test_support
