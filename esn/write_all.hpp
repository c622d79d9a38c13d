// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Writing a whole buffer to a file descriptor: the one loop that the programs, esnconv's output
// and the terminal backend share.

#include <cerrno>
#include <cstddef>
#include <string_view>
#include <sys/types.h>

namespace esn {

// Writes all of bytes through write(data, size), which returns what ::write returns: again after
// an interruption (EINTR) and after a short write. False, with errno set, when a write fails; a
// write that takes nothing of what is left fails too (EIO), where trying again could go on
// forever. It touches nothing but write and errno, so a signal handler may call it.
template <class Write>
[[nodiscard]] bool write_all(std::string_view bytes, Write write) {
    while (!bytes.empty()) {
        const ssize_t written = write(bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            if (written == 0) {
                errno = EIO;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// The same through ::write on fd.
[[nodiscard]] bool write_all(int fd, std::string_view bytes);

} // namespace esn
