// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A screen that uses every colour, panels and code-page-437 characters, and a line that shows
// the keys poll_key delivered: drawn by the window test's program and, for the expected
// picture, on the headless console.

#include "console/console.hpp"

#include <string_view>

namespace console::testing {

inline constexpr const char* demo_farewell = "Demo over";

void draw_demo(Console& con);
// Shows the index-th key as its bytes in hex ("0D", "00 48") on the rows below the panels.
void show_key(Console& con, int index, std::string_view key);

} // namespace console::testing
