// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The file of -o: written where nobody sees it and put in place only when all of it is written,
// so that a failed or interrupted run leaves the file as it was and nothing beside it.

#include <string>

namespace esnconv {

class OutputFile {
  public:
    // Opens a file in the folder of path: an unnamed one where the file system allows it (it
    // vanishes with the process however that ends), a hidden named one beside path otherwise.
    // On failure fd() is -1 and error_number() tells why.
    explicit OutputFile(std::string path);
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile(); // discards what was not committed

    [[nodiscard]] int fd() const { return fd_; }
    [[nodiscard]] int error_number() const { return error_number_; }

    // Closes the file and puts it in place of path; false, with error_number(), when that fails,
    // and then nothing is left behind.
    bool commit();

  private:
    void discard();

    std::string path_;
    std::string temporary_; // the named file's path, or empty for an unnamed one
    int fd_ = -1;
    int error_number_ = 0;
};

} // namespace esnconv
