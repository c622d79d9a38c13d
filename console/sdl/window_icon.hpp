// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The program's icon as PNG files built into it at the hicolor sizes, smallest first: the same
// pictures that are installed for the desktop.

#include <cstdint>
#include <span>

namespace console::window_icon {

[[nodiscard]] std::span<const std::span<const std::uint8_t>> pngs();

} // namespace console::window_icon
