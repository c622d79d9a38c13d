// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The file of -o. A regular file (or one that does not exist yet) is written where nobody sees it
// and put in place only when all of it is written, so that a failed or interrupted run leaves the
// file as it was and nothing beside it; anything else that opens for writing (a FIFO, a device, a
// terminal) is written into directly, as the shell's ">" would.

#include <string>

namespace esnconv {

class OutputFile {
  public:
    // Opens what path names. For a regular file (a symlink's target for a symlink) or a new one:
    // a file in its folder, an unnamed one where the file system allows it (it vanishes with the
    // process however that ends), a hidden named one beside it otherwise (removed on the signals
    // that end the program). A folder, or a path that cannot be written, is refused: fd() is -1
    // and error_number() tells why.
    explicit OutputFile(const std::string& path);
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile(); // discards what was not committed

    [[nodiscard]] int fd() const { return fd_; }
    [[nodiscard]] int error_number() const { return error_number_; }
    // Whether the file is put in place at the end (false: what was written is already there).
    [[nodiscard]] bool replaces() const { return replaces_; }

    // Closes the file and, when it replaces one, puts it in place; false, with error_number(),
    // when that fails, and then nothing is left behind.
    bool commit();

  private:
    void open_direct(const std::string& path);
    void open_replacement(const std::string& path, unsigned mode);
    void discard();

    std::string path_;      // where the file is put: a symlink's target, not the link
    std::string temporary_; // the named file's path, or empty for an unnamed one
    int fd_ = -1;
    int error_number_ = 0;
    bool replaces_ = false;
};

} // namespace esnconv
