// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/process.hpp"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Starts a child with fork and exec, its streams on files, and follows it by polling. The Process
// constructor goes through spawn; from then on wait is the one place that collects the child, and
// it stores the exit code that running and the destructor rely on. run_command builds on this: it
// makes three files, writes the input before the start, and reads the output only after the
// Process is gone.
extern char** environ;

namespace test_support {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Later changes win over the inherited variables because both go through one map. The split is at
// the first '=', so A=b=c is the name A with the value b=c.
std::vector<std::string> merged_environment(const Env& changes) {
    std::map<std::string, std::string> vars;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        const auto eq = entry.find('=');
        if (eq != std::string::npos) {
            vars[entry.substr(0, eq)] = entry.substr(eq + 1);
        }
    }
    for (const auto& [name, value] : changes) {
        if (value.empty()) {
            vars.erase(name);
        } else {
            vars[name] = value;
        }
    }
    std::vector<std::string> out;
    for (const auto& [name, value] : vars) {
        out.push_back(name + "=" + value);
    }
    return out;
}

// The pointers lead into the given strings, which must stay alive and unchanged until exec; the
// null at the end is how exec finds the end of the list.
std::vector<char*> c_strings(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (std::string& s : strings) {
        out.push_back(s.data());
    }
    out.push_back(nullptr);
    return out;
}

// Only the parent returns from here. The child either becomes the new program or leaves through
// _exit, which skips the exit handlers and stream buffers copied from the test.
pid_t spawn(const std::vector<std::string>& argv, const Launch& launch) {
    if (argv.empty()) {
        throw std::invalid_argument("no program to start");
    }
    // Everything the child needs is made before the fork: after it, only async-signal-safe
    // calls, as the test may run threads.
    std::vector<std::string> args = argv;
    std::vector<std::string> vars = merged_environment(launch.env);
    std::vector<char*> c_args = c_strings(args);
    std::vector<char*> c_vars = c_strings(vars);
    const std::string dir = launch.dir.string();
    const std::string in_file = launch.in.string();
    const std::string out_file = launch.out.string();
    const std::string err_file = launch.err.string();
    const pid_t pid = ::fork();
    if (pid < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid != 0) {
        return pid;
    }
    // The files are opened before chdir, so relative paths are taken from the test's folder and
    // not from the child's.
    const int in = ::open(in_file.c_str(), O_RDONLY);
    const int out = ::open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || (!dir.empty() && ::chdir(dir.c_str()) != 0) ||
        ::dup2(in, STDIN_FILENO) < 0 || ::dup2(out, STDOUT_FILENO) < 0 ||
        ::dup2(err, STDERR_FILENO) < 0) {
        ::_exit(127);
    }
    // Runs after dup2, when the streams no longer need the descriptors they were opened on.
    for (int fd = STDERR_FILENO + 1; fd < 1024; ++fd) {
        if (fd != launch.keep_fd) {
            ::close(fd);
        }
    }
    ::execvpe(c_args[0], c_args.data(), c_vars.data());
    ::_exit(127);
}

// Exit code 3 stays 3; death by SIGKILL, signal 9, gives 137.
int decode_status(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A new empty file in dir, for one stream of one command.
std::filesystem::path unique_file(const std::filesystem::path& dir, const std::string& kind) {
    // mkstemp replaces the X's in place and creates the file in the same step, so commands running
    // in parallel cannot get the same name.
    std::string name = (dir / ("parvonite-cmd-" + kind + "-XXXXXX")).string();
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        throw std::runtime_error("cannot create a temporary file " + name);
    }
    ::close(fd);
    return name;
}

std::string contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

Process::Process(const std::vector<std::string>& argv, const Launch& launch)
    : pid_(spawn(argv, launch)) {}

Process::~Process() {
    // running collects a child that has already ended, so no signal goes to a process number that
    // the system may have given away again.
    if (pid_ > 0 && running()) {
        ::kill(pid_, SIGTERM);
        if (!wait(milliseconds(3000))) {
            ::kill(pid_, SIGKILL);
            wait(milliseconds(3000));
        }
    }
}

std::optional<int> Process::wait(milliseconds timeout) {
    const auto until = Clock::now() + timeout;
    // Once a code is stored, later calls return it without asking the system again. The deadline
    // is looked at only after wait4, so a timeout of 0 still polls once.
    while (!exit_code_ && pid_ > 0) {
        int status = 0;
        rusage usage{};
        // wait4 is used for the resource usage it returns with the status, the source of the peak
        // memory.
        const pid_t r = ::wait4(pid_, &status, WNOHANG, &usage);
        if (r == pid_) {
            exit_code_ = decode_status(status);
            peak_rss_kib_ = usage.ru_maxrss;
        } else if (r < 0 && errno != EINTR) {
            // Stored like a real exit code, so a child that cannot be waited for counts as ended.
            exit_code_ = -1;
        } else if (Clock::now() >= until) {
            break;
        } else {
            std::this_thread::sleep_for(milliseconds(5));
        }
    }
    return exit_code_;
}

bool Process::running() {
    // Without a valid process number wait returns nothing and this says true, which is why the
    // destructor tests pid_ first.
    return !wait(milliseconds(0)).has_value();
}

CommandResult run_command(const std::vector<std::string>& argv, const RunOptions& options) {
    const std::filesystem::path files =
        options.dir.empty() ? std::filesystem::temp_directory_path() : options.dir;
    const auto in = unique_file(files, "in");
    const auto out = unique_file(files, "out");
    const auto err = unique_file(files, "err");
    // The temporary stream closes at the end of this statement, so the input is written out before
    // the child opens the file.
    std::ofstream(in, std::ios::binary) << options.input;
    CommandResult result;
    {
        // The inner block matters: a command that ran out of time is stopped as the block ends,
        // and the output it had written by then is still returned, with exit code -1.
        Process process(argv,
                        {.env = options.env, .dir = options.dir, .in = in, .out = out, .err = err});
        result.exit_code = process.wait(options.timeout).value_or(-1);
    }
    result.out = contents(out);
    result.err = contents(err);
    for (const auto& file : {in, out, err}) {
        std::filesystem::remove(file);
    }
    return result;
}

} // namespace test_support
