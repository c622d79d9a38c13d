// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
// The header in a C++ program: one conversion, through names with C linkage.
#include <cstdio>
#include <parvonite/ids.h>
#include <string_view>

int main() {
    pv_record record;
    constexpr std::string_view meid = "A10000009296F2";
    if (pv_convert(meid.data(), meid.size(), &record) != PV_OK || record.kind != PV_KIND_MEID ||
        std::string_view(record.pseudo_esn.hex) != "8075B7ED") {
        std::fprintf(stderr, "the MEID did not convert: %s\n", record.error);
        return 1;
    }
    return 0;
}
