#include "app/cli.hpp"
#include "app/converter.hpp"
#include "app/version.hpp"
#include "console/sdl/sdl_audio.hpp"
#include "console/sdl/sdl_window.hpp"
#include "console/terminal/terminal_console.hpp"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

// The tone queue's clock and sink. The sound device is opened only once a backend shows the
// form, so that a program that cannot run touches nothing; until then, and without a device,
// tones keep their timing on the steady clock, silently.
class Sound final : public console::Clock, public console::AudioSink {
  public:
    void use_device(std::unique_ptr<console::SdlAudio> device) { device_ = std::move(device); }

    [[nodiscard]] console::Duration now() override {
        return device_ ? device_->now() : steady_.now();
    }
    void sleep_for(console::Duration d) override {
        if (device_) {
            device_->sleep_for(d);
        } else {
            steady_.sleep_for(d);
        }
    }
    void tone_queued(const console::Tone& tone) override {
        if (device_) {
            device_->tone_queued(tone);
        }
    }
    void stop() override {
        if (device_) {
            device_->stop();
        }
    }

  private:
    console::SteadyClock steady_;
    std::unique_ptr<console::SdlAudio> device_;
};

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
        return console::open_window_console(clock, sink, error);
    }
    if (backend == Backend::terminal) {
        return console::open_terminal_console(clock, sink, error);
    }
    std::string window_error;
    if (display_available()) {
        if (auto window = console::open_window_console(clock, sink, window_error)) {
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

} // namespace

int main(int argc, char** argv) {
    const std::string_view program = "parvonite";
    const std::vector<std::string_view> args(argv + std::min(argc, 1), argv + argc);
    const app::Options options = app::parse_options(args);
    switch (options.action) {
    case app::Options::Action::help:
        std::cout << app::help_text(program);
        return 0;
    case app::Options::Action::version:
        std::cout << program << ' ' << app::version << '\n';
        return 0;
    case app::Options::Action::usage_error:
        std::cerr << program << ": " << options.error << "\nTry '" << program
                  << " --help' for more information.\n";
        return 2;
    case app::Options::Action::run:
        break;
    }

    // Said at once, before any backend is tried.
    if (options.backend == app::Backend::automatic && !display_available() &&
        !terminal_available()) {
        std::cerr << program
                  << ": no display and no terminal to show the form on (DISPLAY and "
                     "WAYLAND_DISPLAY are not set, and standard input or output is not a "
                     "terminal)\n";
        return 1;
    }

    Sound sound;
    std::string error;
    std::unique_ptr<console::ModelConsole> con = open_console(options.backend, sound, sound, error);
    if (!con) {
        std::cerr << program << ": " << error << '\n';
        return 1;
    }
    // No tone has been queued yet, so the clock may change here.
    sound.use_device(console::open_sdl_audio());
    app::Converter converter(*con, app::version);
    return converter.run();
}
