// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The program's command line: it takes no arguments for its work, only the usual ones, the
// choice of backend and the message file.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace app {

enum class Backend { automatic, window, terminal };

struct Options {
    enum class Action { run, help, version, usage_error } action = Action::run;
    Backend backend = Backend::automatic;
    // --messages FILE: the message file, in place of the places it is looked for.
    std::optional<std::string> messages;
    std::string error; // for a usage error
};

[[nodiscard]] Options parse_options(std::span<const std::string_view> args);
[[nodiscard]] std::string help_text(std::string_view program);

} // namespace app
