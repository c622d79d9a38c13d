// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#include "run_process.hpp"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace esnconv_test {

namespace {

// A file in the temporary directory, removed with the object.
class TempFile {
  public:
    TempFile() {
        const char* dir = std::getenv("TMPDIR");
        // An unset or empty TMPDIR falls back to /tmp. mkstemp overwrites the six X's in place, so
        // path_ then holds the name of the file it created.
        path_ = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/esnconv-test-XXXXXX";
        const int fd = ::mkstemp(path_.data());
        if (fd < 0) {
            throw std::runtime_error("cannot create a temporary file in " + path_);
        }
        ::close(fd);
    }
    // The destructor unlinks path_, so a copy would remove the file while the other object still
    // uses it.
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile() { ::unlink(path_.c_str()); }

    [[nodiscard]] const std::string& path() const { return path_; }
    [[nodiscard]] std::string read() const {
        std::ifstream file(path_, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }

  private:
    std::string path_;
};

} // namespace

// Files rather than pipes carry the three streams, so the child cannot block on a full pipe while
// the parent only waits. argv[0] must be a path, as execv does not search PATH.
ProcessResult run_process(const std::vector<std::string>& argv, const std::string& input) {
    TempFile in;
    TempFile out;
    TempFile err;
    // The unnamed stream closes at the end of this statement, so the whole input is on disk before
    // the fork.
    std::ofstream(in.path(), std::ios::binary) << input;

    std::vector<char*> args;
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);

    const pid_t child = ::fork();
    if (child < 0) {
        throw std::runtime_error("fork failed");
    }
    // The child leaves only through execv or _exit, which skips destructors; otherwise it would
    // unlink the parent's files.
    if (child == 0) {
        const int in_fd = ::open(in.path().c_str(), O_RDONLY);
        const int out_fd = ::open(out.path().c_str(), O_WRONLY | O_TRUNC);
        const int err_fd = ::open(err.path().c_str(), O_WRONLY | O_TRUNC);
        if (in_fd < 0 || out_fd < 0 || err_fd < 0 || ::dup2(in_fd, 0) < 0 ||
            ::dup2(out_fd, 1) < 0 || ::dup2(err_fd, 2) < 0) {
            ::_exit(126);
        }
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
    }
    ProcessResult result;
    // A child ended by a signal has no exit code and gives -1.
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = out.read();
    result.err = err.read();
    return result;
}

} // namespace esnconv_test
