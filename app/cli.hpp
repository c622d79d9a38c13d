// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The program's command line: it takes no arguments for its work, only the usual ones and the
// choice of backend.

#include <span>
#include <string>
#include <string_view>

namespace app {

enum class Backend { automatic, window, terminal };

struct Options {
    enum class Action { run, help, version, usage_error } action = Action::run;
    Backend backend = Backend::automatic;
    std::string error; // for a usage error
};

[[nodiscard]] Options parse_options(std::span<const std::string_view> args);
[[nodiscard]] std::string help_text(std::string_view program);

} // namespace app
