// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/cli.hpp"

#include "app/version.hpp"
#include "esn/text.hpp"

namespace app {

Options parse_options(std::span<const std::string_view> args) {
    Options options;
    constexpr std::string_view messages_option = "--messages";
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == messages_option || arg.starts_with("--messages=")) {
            std::string_view file;
            if (arg == messages_option) {
                if (i + 1 == args.size()) {
                    options.action = Options::Action::usage_error;
                    options.error = "--messages needs a file";
                    return options;
                }
                file = args[++i];
            } else {
                file = arg.substr(messages_option.size() + 1);
            }
            if (file.empty()) {
                options.action = Options::Action::usage_error;
                options.error = "--messages needs a file";
                return options;
            }
            options.messages = std::string(file);
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            options.action = Options::Action::help;
            return options;
        }
        if (arg == "--version") {
            options.action = Options::Action::version;
            return options;
        }
        Backend wanted = Backend::automatic;
        if (arg == "--window") {
            wanted = Backend::window;
        } else if (arg == "--terminal") {
            wanted = Backend::terminal;
        } else {
            options.action = Options::Action::usage_error;
            options.error = arg.starts_with("-") ? "unknown option '" : "unexpected argument '";
            esn::append_shown(options.error, arg); // as the terminal can show it
            options.error += "'";
            return options;
        }
        if (options.backend != Backend::automatic && options.backend != wanted) {
            options.action = Options::Action::usage_error;
            options.error = "--window and --terminal cannot be given together";
            return options;
        }
        options.backend = wanted;
    }
    return options;
}

std::string help_text(std::string_view program) {
    std::string text = "Usage: ";
    text += program;
    text += R"( [--window | --terminal] [--messages FILE]

Converts the Electronic Serial Number (ESN) of a cellular handset between its
three notations: 8 hex digits, AMPS MMM/SSSSSSSS and TACS XX/WW/UU/TTTTT. Type
an ESN on any row of the form; when the row is full, all three rows show it.

Keys:
  0-9, A-F   type on the current row (the program keeps its own Caps Lock on)
  Enter      move down a row        +   move up a row
  -          delete the last character
  Esc        leave

The line below the form shows the messages of the first message file found:
./kesmit, then $XDG_CONFIG_HOME/parvonite/kesmit (~/.config/parvonite/kesmit),
then parvonite/kesmit in each folder of $XDG_DATA_DIRS
(/usr/local/share:/usr/share); built-in hints when there is none.

Options:
      --window          show the form in a window (needs a display: DISPLAY
                        or WAYLAND_DISPLAY)
      --terminal        show the form in this terminal (at least 80 x 16;
                        80 x 24 does)
      --messages FILE   read the messages from FILE, which must be readable
  -h, --help            show this help and exit
      --version         show the version and exit

Without an option the window is used when a display is available, else the
terminal when standard input and output are terminals. The terminal draws
without colours when NO_COLOR is set and not empty.
)";
    return text;
}

} // namespace app
