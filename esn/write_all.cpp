// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#include "esn/write_all.hpp"

#include <unistd.h>

namespace esn {

bool write_all(int fd, std::string_view bytes) {
    return write_all(bytes,
                     [fd](const char* data, std::size_t size) { return ::write(fd, data, size); });
}

} // namespace esn
