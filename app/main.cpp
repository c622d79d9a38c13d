// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/backend_loader.hpp"
#include "app/cli.hpp"
#include "app/form.hpp"
#include "app/sound.hpp"
#include "app/version.hpp"
#include "console/terminal/terminal_console.hpp"
#include "esn/text.hpp"
#include "esn/write_all.hpp"
#include "parvonite/version_notice.hpp"
#include "ticker/ticker.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// One message on standard error, in one write. (No iostreams: setting them up for the one
// message a run may have costs more than a run of --version takes.)
void complain(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (const std::string_view part : parts) {
        text += part;
    }
    (void)esn::write_all(STDERR_FILENO, text);
}

bool display_available() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

bool terminal_available() {
    return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1;
}

std::unique_ptr<console::ModelConsole> open_console(app::Backend backend, console::Clock& clock,
                                                    console::AudioSink& sink, std::string& error) {
    using app::Backend;
    if (backend == Backend::window) {
        return app::load_window_console(clock, sink, error);
    }
    if (backend == Backend::terminal) {
        return console::open_terminal_console(clock, sink, error);
    }
    std::string window_error;
    if (display_available()) {
        if (auto window = app::load_window_console(clock, sink, window_error)) {
            return window;
        }
    }
    if (terminal_available()) {
        return console::open_terminal_console(clock, sink, error);
    }
    error = "no display and no terminal to show the form on";
    if (!window_error.empty()) {
        error += " (window: " + window_error + ")";
    } else if (!display_available()) {
        error += " (DISPLAY and WAYLAND_DISPLAY are not set, and standard input or output is "
                 "not a terminal)";
    }
    return nullptr;
}

// The help or the version on standard output, or on standard error why it could not be
// written, with exit code 1: a script that reads it must not take nothing for the answer.
int print_or_fail(std::string_view program, std::string_view what, std::string_view text) {
    if (esn::write_all(STDOUT_FILENO, text)) {
        return 0;
    }
    complain({program, ": cannot write the ", what, ": ", std::strerror(errno), "\n"});
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    const std::string_view program = "parvonite";
    const std::vector<std::string_view> args(argv + std::min(argc, 1), argv + argc);
    const app::Options options = app::parse_options(args);
    switch (options.action) {
    case app::Options::Action::help:
        return print_or_fail(program, "help", app::help_text(program));
    case app::Options::Action::version:
        return print_or_fail(program, "version", parvonite::version_notice(program));
    case app::Options::Action::usage_error:
        complain(
            {program, ": ", options.error, "\nTry '", program, " --help' for more information.\n"});
        return 2;
    case app::Options::Action::run:
        break;
    }

    // A message file named on the command line must be there; the places searched otherwise
    // may all be missing.
    std::vector<std::string> message_files;
    if (options.messages) {
        std::string reason;
        if (!console::open_regular_file(*options.messages, reason)) {
            std::string name;
            esn::append_shown(name, *options.messages); // as the terminal can show it
            complain({program, ": cannot read the message file '", name, "': ", reason, "\n"});
            return 1;
        }
        message_files.push_back(*options.messages);
    } else {
        message_files = ticker::message_file_places(
            [](const char* name) -> const char* { return std::getenv(name); });
    }

    // Said at once, before any backend is tried.
    if (options.backend == app::Backend::automatic && !display_available() &&
        !terminal_available()) {
        complain({program, ": no display and no terminal to show the form on (DISPLAY and "
                           "WAYLAND_DISPLAY are not set, and standard input or output is not a "
                           "terminal)\n"});
        return 1;
    }

    // The sound device opens only once a backend can show the form, so that a program that
    // cannot run touches nothing; it opens beside the drawing of the form, never before it.
    console::SteadyClock steady;
    app::Sound sound(steady);
    std::string error;
    std::unique_ptr<console::ModelConsole> con = open_console(options.backend, sound, sound, error);
    if (!con) {
        complain({program, ": ", error, "\n"});
        return 1;
    }
    sound.start_opening([]() -> std::unique_ptr<console::SoundDevice> {
        // A sound server's stream, and else ALSA's PCM, rests while nothing sounds; SDL's device,
        // which wakes for every buffer while it is open, is for machines with neither.
        if (auto server = app::load_pulse_sound("parvonite")) {
            return server;
        }
        if (auto alsa = app::load_alsa_sound("default")) {
            return alsa;
        }
        return app::load_sdl_audio_from_worker();
    });
    app::Form form(*con, app::version, std::move(message_files));
    const int code = form.run();
    // SDL's subsystems are not to be started and stopped at once on two threads.
    sound.finish_opening();
    return code;
}
