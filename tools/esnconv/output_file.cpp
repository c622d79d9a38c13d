// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#include "output_file.hpp"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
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

// The mode a new file gets, or that of the file it replaces.
mode_t mode_for(const std::string& path) {
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0) {
        return existing.st_mode & 07777;
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {
    const mode_t mode = mode_for(path_);
    // An unnamed file is named at the end through /proc: without it, a named one from the start.
    if (::access("/proc/self/fd", X_OK) == 0) {
        fd_ = ::open(folder_of(path_).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    }
    if (fd_ >= 0) {
        ::fchmod(fd_, mode); // as umask left it, or as the file replaced had it
        return;
    }
    std::string name = hidden_template(path_);
    fd_ = ::mkstemp(name.data());
    if (fd_ < 0) {
        error_number_ = errno;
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
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
}

bool OutputFile::commit() {
    if (fd_ < 0) {
        return false;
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
    temporary_.clear();
    return true;
}

} // namespace esnconv
