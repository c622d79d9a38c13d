// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#include "esnconv/output_file.hpp"

#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <pthread.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace esnconv {

namespace {

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A hidden name beside path, made unique by mkstemp's letters.
std::string hidden_template(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    return folder + "." + name + ".XXXXXX";
}

mode_t new_file_mode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// The path that writing to path creates: that of a dangling symlink's target, followed link by
// link (relative targets from the link's folder); path itself when it is no link. Empty, with
// errno, for a loop.
std::string created_path(std::string path) {
    constexpr int max_links = 40; // as the kernel's ELOOP
    for (int links = 0; links < max_links; ++links) {
        std::array<char, PATH_MAX> target{};
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        if (length < 0) {
            return path; // no link (EINVAL), or nothing there at all (ENOENT)
        }
        const std::string text(target.data(), static_cast<std::size_t>(length));
        path = text.starts_with('/') ? text : folder_of(path) + "/" + text;
    }
    errno = ELOOP;
    return {};
}

// The hidden file of a run that cannot have an unnamed one, removed on the signals that end the
// program. A handler reaches only static state: a fixed buffer, set before the handlers are
// installed and emptied (armed cleared first) when the file is renamed or removed.
struct HiddenFile {
    std::array<char, PATH_MAX + 1> path{};
    volatile std::sig_atomic_t armed = 0;
    bool handlers_installed = false;
};
HiddenFile hidden_file; // NOLINT: the signal handlers' only way to it

// The signals whose default action ends the program, but SIGKILL and SIGSTOP that cannot be
// caught; the real-time ones are added at run time.
constexpr std::array fatal_signals{SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT,
                                   SIGBUS,  SIGFPE,  SIGUSR1,   SIGSEGV, SIGUSR2, SIGPIPE,
                                   SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM,
                                   SIGPROF, SIGIO,   SIGPWR,    SIGSYS};

void remove_and_pass_on(int sig) {
    if (hidden_file.armed != 0) {
        ::unlink(hidden_file.path.data());
    }
    // Ends the program as the signal would have: raised again at its default, delivered when
    // the handler returns (a fault signal recurs at its instruction).
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    ::sigemptyset(&action.sa_mask);
    ::sigaction(sig, &action, nullptr);
    ::raise(sig);
}

void install_handler(int sig) {
    struct sigaction previous {};
    // A signal that the program was started to ignore stays ignored (nohup); one that it
    // handles otherwise is left to that handler.
    if (::sigaction(sig, nullptr, &previous) != 0 || previous.sa_handler != SIG_DFL) {
        return;
    }
    struct sigaction action {};
    action.sa_handler = remove_and_pass_on;
    ::sigemptyset(&action.sa_mask);
    ::sigaction(sig, &action, nullptr);
}

void arm_removal(const std::string& path) {
    if (path.size() >= hidden_file.path.size()) {
        return;
    }
    std::memcpy(hidden_file.path.data(), path.c_str(), path.size() + 1);
    hidden_file.armed = 1;
    if (!hidden_file.handlers_installed) {
        hidden_file.handlers_installed = true;
        for (const int sig : fatal_signals) {
            install_handler(sig);
        }
        for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) {
            install_handler(sig);
        }
    }
}

void disarm_removal() {
    hidden_file.armed = 0;
}

// The signals that another process sends, held back while the hidden file is made and armed: one
// that came in between would end the program with the file left behind. Those that a fault
// raises are not held: nothing here faults, and held they would end the program unhandled.
sigset_t sent_signals() {
    sigset_t set;
    ::sigemptyset(&set);
    for (const int sig : fatal_signals) {
        if (sig != SIGILL && sig != SIGTRAP && sig != SIGABRT && sig != SIGBUS && sig != SIGFPE &&
            sig != SIGSEGV && sig != SIGSYS) {
            ::sigaddset(&set, sig);
        }
    }
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) {
        ::sigaddset(&set, sig);
    }
    return set;
}

} // namespace

OutputFile::OutputFile(const std::string& path) {
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode)) {
            error_number_ = EISDIR;
        } else if (!S_ISREG(existing.st_mode)) {
            open_direct(path);
        } else if (::access(path.c_str(), W_OK) != 0) {
            error_number_ = errno; // the shell's ">" could not write it either
        } else {
            // The target of a symlink, in the target's folder; the link is kept.
            const std::unique_ptr<char, decltype(&std::free)> real(
                ::realpath(path.c_str(), nullptr), &std::free);
            if (real == nullptr) {
                error_number_ = errno;
                return;
            }
            open_replacement(real.get(), existing.st_mode & 07777);
        }
        return;
    }
    if (errno != ENOENT) {
        error_number_ = errno;
        return;
    }
    const std::string created = created_path(path);
    if (created.empty()) {
        error_number_ = errno;
        return;
    }
    open_replacement(created, new_file_mode());
}

void OutputFile::open_direct(const std::string& path) {
    fd_ = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) {
        error_number_ = errno;
    }
    path_ = path;
}

void OutputFile::open_replacement(const std::string& path, unsigned mode) {
    path_ = path;
    replaces_ = true;
    // An unnamed file is named at the end through /proc: without it, a named one from the start.
    if (::access("/proc/self/fd", X_OK) == 0) {
        fd_ = ::open(folder_of(path_).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    }
    if (fd_ >= 0) {
        ::fchmod(fd_, mode); // as umask left it, or as the file replaced had it
        return;
    }
    std::string name = hidden_template(path_);
    const sigset_t held = sent_signals();
    sigset_t previous;
    ::pthread_sigmask(SIG_BLOCK, &held, &previous);
    fd_ = ::mkstemp(name.data());
    const int made = errno;
    if (fd_ >= 0) {
        arm_removal(name);
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr); // a signal held meanwhile comes now
    if (fd_ < 0) {
        error_number_ = made;
        return;
    }
    temporary_ = std::move(name);
    ::fchmod(fd_, mode);
}

OutputFile::~OutputFile() {
    discard();
}

void OutputFile::discard() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporary_.empty()) {
        disarm_removal();
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
}

bool OutputFile::commit() {
    if (fd_ < 0) {
        return false;
    }
    if (!replaces_) {
        if (::close(std::exchange(fd_, -1)) != 0) {
            error_number_ = errno;
            return false;
        }
        return true;
    }
    if (temporary_.empty()) {
        // An unnamed file gets a hidden name, which is then renamed over path: linkat cannot
        // replace a file.
        const std::string proc = "/proc/self/fd/" + std::to_string(fd_);
        for (int attempt = 0; attempt < 100 && temporary_.empty(); ++attempt) {
            std::string name = hidden_template(path_);
            const int probe = ::mkstemp(name.data()); // a free name, taken over by the link
            if (probe < 0) {
                error_number_ = errno;
                discard();
                return false;
            }
            ::close(probe);
            ::unlink(name.c_str());
            if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
                ::linkat(fd_, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) {
                temporary_ = std::move(name);
                arm_removal(temporary_);
            } else if (errno != EEXIST) {
                error_number_ = errno;
                discard();
                return false;
            }
        }
    }
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0) {
        error_number_ = errno;
        discard();
        return false;
    }
    if (::rename(temporary_.c_str(), path_.c_str()) != 0) {
        error_number_ = errno;
        discard();
        return false;
    }
    disarm_removal();
    temporary_.clear();
    return true;
}

} // namespace esnconv
