// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Readable failure messages for the ESN types in the tests.

#include "esn/notations.hpp"

#include <ostream>

namespace esn {

inline void PrintTo(const EsnFields& f, std::ostream* os) {
    *os << "{m=" << f.m << " s=" << f.s << " x=" << f.x << " w=" << f.w << " u=" << f.u
        << " t=" << f.t << "}";
}

} // namespace esn
