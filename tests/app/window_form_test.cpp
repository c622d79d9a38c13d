// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
// The converter program in its window on a private X server: typed with xdotool, compared pixel
// for pixel with the headless console's rendering of the same keys, closed with Esc or the
// window's close button; and its tones as SDL's disk driver records them.

#include "app/form.hpp"
#include "app/version.hpp"
#include "console/detail/square_wave.hpp"
#include "console/headless_console.hpp"
#include "console/pulse_server.hpp"
#include "console/sdl/sdl_audio.hpp"
#include "console/sdl/sdl_window.hpp"
#include "console/sdl_tone_analysis.hpp"
#include "console/sdl_x11_harness.hpp"
#include "support/temp_dir.hpp"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <thread>
#include <unistd.h>

namespace {

using console::testing::differing_pixels;
using console::testing::Env;
using console::testing::letterboxed;
using console::testing::Process;
using console::testing::PulseServer;
using console::testing::read_file;
using console::testing::Xvfb;
using std::chrono::milliseconds;
using test_support::TempDir;

constexpr milliseconds wait_limit{15000};
constexpr const char* farewell = "Chippety do dah!\n";
// The program prefers a sound server to SDL's drivers: tests of SDL's sound keep the user's
// server out of reach.
constexpr const char* no_sound_server = "unix:/nonexistent/parvonite-no-sound-server";
// And ALSA's PCMs, which come next: an ALSA configuration that does not exist defines none.
constexpr const char* no_alsa_config = "/nonexistent/parvonite-no-alsa.conf";

// The environment with SDL's dummy device as the program's only sound.
Env with_sdl_dummy_sound(Env env) {
    env["SDL_AUDIODRIVER"] = "dummy";
    env["PULSE_SERVER"] = no_sound_server;
    env["ALSA_CONFIG_PATH"] = no_alsa_config;
    return env;
}

// One step of typing: xdotool's arguments and the same keys for the headless console.
struct Typed {
    std::vector<std::string> xdotool;
    std::string keys;
};

// An ESN on each row: HEX first (where the program starts), then AMPS and TACS after Enter.
const std::vector<Typed> esn_on_each_row{
    {{"type", "--delay", "30", "82bc614e"}, "82bc614e"},       {{"key", "Return"}, "\r"},
    {{"type", "--delay", "30", "13012345678"}, "13012345678"}, {{"key", "Return"}, "\r"},
    {{"type", "--delay", "30", "14050633468"}, "14050633468"},
};

class ProgramWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        // One message and the wrap mark: the message line shows nothing until the first step
        // of the ticker and the same message after every step.
        std::ofstream(dir_ / "kesmit") << "Window test\n0\n";
    }
    void TearDown() override {
        program_.reset();
        xvfb_.reset();
    }

    void start(Env extra = {}) {
        xvfb_ = std::make_unique<Xvfb>(1600, 1200, dir_.path());
        ASSERT_TRUE(xvfb_->ok()) << "Xvfb did not start: " << read_file(dir_ / "xvfb.err");
        Env env = with_sdl_dummy_sound(xvfb_->env());
        for (const auto& [name, value] : extra) {
            env[name] = value;
        }
        program_ = std::make_unique<Process>(
            std::vector<std::string>{PARVONITE_PROGRAM, "--window"},
            test_support::Launch{
                .env = env, .dir = dir_.path(), .out = dir_ / "out.txt", .err = dir_ / "err.txt"});
        const auto found = xvfb_->find_window(console::WindowConsole::title, wait_limit);
        ASSERT_TRUE(found.has_value())
            << "no window; the program said: " << read_file(dir_ / "err.txt");
        window_ = *found;
    }

    void type(const std::vector<Typed>& steps) {
        for (const Typed& step : steps) {
            ASSERT_TRUE(xvfb_->xdotool(window_, step.xdotool));
        }
    }

    void expect_exit_with_farewell() {
        const auto code = program_->wait(wait_limit);
        ASSERT_TRUE(code.has_value()) << "the program did not end";
        EXPECT_EQ(*code, 0) << read_file(dir_ / "err.txt");
        EXPECT_EQ(read_file(dir_ / "out.txt"), farewell);
    }

    TempDir dir_;
    std::unique_ptr<Xvfb> xvfb_;
    std::unique_ptr<Process> program_;
    std::string window_;
};

// The headless console's picture after the keys, with the message line's ticker moved on
// `ticks` times (the window's ticker runs on its own pace while the test types).
console::png::RgbImage headless_screen(const std::filesystem::path& dir, const std::string& keys,
                                       int ticks) {
    console::HeadlessConsole con;
    app::Form form(con, app::version);
    const auto here = std::filesystem::current_path();
    std::filesystem::current_path(dir); // the message file is read from there
    form.start();
    std::filesystem::current_path(here);
    con.push_keys(keys);
    con.push_idle(app::polls_per_ticker_step * ticks);
    while (!con.script_done()) {
        form.poll_once();
    }
    return console::png::to_rgb(con.screen());
}

TEST_F(ProgramWindow, ShowsWhatTheHeadlessConsoleShowsForTheSameKeys) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(type(esn_on_each_row));
    std::string keys;
    for (const Typed& step : esn_on_each_row) {
        keys += step.keys;
    }
    std::vector<console::png::RgbImage> expected;
    for (int ticks = 0; ticks <= 2; ++ticks) {
        expected.push_back(letterboxed(headless_screen(dir_.path(), keys, ticks), 2, 1280, 960));
    }

    std::optional<console::png::RgbImage> shot;
    long fewest = -1;
    const auto until = std::chrono::steady_clock::now() + wait_limit;
    while (fewest != 0 && std::chrono::steady_clock::now() < until) {
        shot = xvfb_->screenshot(window_);
        for (const auto& e : expected) {
            const long d = shot ? differing_pixels(*shot, e) : -1;
            if (d >= 0 && (fewest < 0 || d < fewest)) {
                fewest = d;
            }
        }
        std::this_thread::sleep_for(milliseconds(50));
    }
    if (fewest != 0 && shot) {
        const std::string stem = std::string(PARVONITE_TEST_OUTPUT) + "/program-window";
        console::testing::write_rgb_png(stem + ".actual.png", *shot);
        console::testing::write_rgb_png(stem + ".expected.png", expected.back());
    }
    EXPECT_EQ(fewest, 0) << "pixels differing from the headless rendering; see "
                         << PARVONITE_TEST_OUTPUT << "/program-window.actual.png";

    ASSERT_TRUE(xvfb_->xdotool(window_, {"key", "Escape"}));
    expect_exit_with_farewell();
}

TEST_F(ProgramWindow, ClosingTheWindowEndsLikeEsc) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(xvfb_->xdotool(window_, {"type", "12"}));
    ASSERT_TRUE(xvfb_->request_close(window_));
    expect_exit_with_farewell();
}

TEST_F(ProgramWindow, SoundsKeyAndResultTonesOnTheDevice) {
    const auto audio_file = dir_ / "audio.raw";
    ASSERT_NO_FATAL_FAILURE(
        start({{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", audio_file.string()}}));
    // "5" on the HEX row, Enter, then AMPS 256/00000000, whose maker code does not fit: each
    // key tone apart, then the low tone of "BAD ESN!" and the two result tones in one go.
    ASSERT_NO_FATAL_FAILURE(type({{{"type", "5"}, ""},
                                  {{"key", "Return"}, ""},
                                  {{"type", "--delay", "120", "25600000000"}, ""}}));
    struct Expected {
        int freq_hz;
        double ms;
    };
    std::vector<Expected> expected{
        {875, 27.5}, {1750, 27.5}, {350, 27.5}, {875, 27.5}, {1050, 27.5}};
    for (int zero = 0; zero < 8; ++zero) {
        expected.push_back({1750, 27.5});
    }
    expected.insert(expected.end(), {{100, 283.2}, {1000, 113.3}, {2000, 169.9}});

    // Esc stops any tone: wait until the device has played every tone and a little silence
    // after them (the file grows in real time).
    const int rate = console::SdlAudio::rate_hz;
    std::vector<console::testing::MeasuredTone> found;
    const auto until = std::chrono::steady_clock::now() + wait_limit;
    for (;;) {
        const auto samples = console::testing::read_samples(audio_file);
        found = console::testing::find_tones(samples, rate);
        const bool all_played = found.size() >= expected.size() &&
                                found.back().start + found.back().length + rate / 20 <
                                    static_cast<std::int64_t>(samples.size());
        if (all_played || std::chrono::steady_clock::now() > until) {
            break;
        }
        std::this_thread::sleep_for(milliseconds(100));
    }
    ASSERT_TRUE(xvfb_->xdotool(window_, {"key", "Escape"}));
    expect_exit_with_farewell();
    found = console::testing::find_tones(console::testing::read_samples(audio_file), rate);
    const std::string all = console::testing::describe(found, rate);
    ASSERT_EQ(found.size(), expected.size()) << all;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const double ms = 1000.0 * static_cast<double>(found[i].length) / rate;
        EXPECT_NEAR(found[i].freq_hz, expected[i].freq_hz, 0.01 * expected[i].freq_hz)
            << "tone " << i << "\n"
            << all;
        EXPECT_NEAR(ms, expected[i].ms, 1.0) << "tone " << i << "\n" << all;
    }
    // The low tone follows the last key tone at once, and the result tones follow it.
    for (std::size_t i = expected.size() - 3; i < expected.size(); ++i) {
        EXPECT_EQ(found[i].start, found[i - 1].start + found[i - 1].length) << "tone " << i;
    }
}

// The program with standard input, output and error on a pseudo-terminal of 80 x 30, as started
// from a terminal emulator; what it writes there is collected while a test waits.
class ProgramOnTerminal {
  public:
    ProgramOnTerminal(const std::string& program, const Env& changes,
                      const std::filesystem::path& dir) {
        // Everything the child needs is made before the fork.
        Env env;
        for (char** var = environ; *var != nullptr; ++var) {
            const std::string entry(*var);
            const auto eq = entry.find('=');
            env[entry.substr(0, eq)] = eq == std::string::npos ? "" : entry.substr(eq + 1);
        }
        env["TERM"] = "xterm-256color";
        for (const auto& [name, value] : changes) {
            env[name] = value;
        }
        std::vector<std::string> entries;
        for (const auto& [name, value] : env) {
            if (!value.empty()) {
                entries.push_back(name + "=" + value);
            }
        }
        std::vector<char*> envp;
        for (auto& entry : entries) {
            envp.push_back(entry.data());
        }
        envp.push_back(nullptr);
        std::string path = program;
        std::string folder = dir.string();
        std::vector<char*> argv{path.data(), nullptr};

        winsize size{};
        size.ws_row = 30;
        size.ws_col = 80;
        const pid_t pid = ::forkpty(&master_, nullptr, nullptr, &size);
        if (pid == 0) {
            if (::chdir(folder.c_str()) == 0) {
                ::execve(path.c_str(), argv.data(), envp.data());
            }
            ::_exit(127);
        }
        if (pid > 0) {
            process_ = std::make_unique<Process>(pid);
            ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
        }
    }
    ProgramOnTerminal(const ProgramOnTerminal&) = delete;
    ProgramOnTerminal& operator=(const ProgramOnTerminal&) = delete;
    ~ProgramOnTerminal() {
        process_.reset();
        if (master_ >= 0) {
            ::close(master_);
        }
    }

    [[nodiscard]] bool started() const { return process_ != nullptr; }
    // Reads what the program wrote until text is among it or the time is up; reading also keeps
    // the program from blocking on a full terminal.
    bool wait_for(const std::string& text, milliseconds timeout) {
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (output_.find(text) == std::string::npos) {
            if (!read_some(50) && std::chrono::steady_clock::now() > until) {
                return false;
            }
        }
        return true;
    }
    void type(std::string_view bytes) const {
        EXPECT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    std::optional<int> wait(milliseconds timeout) {
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < until) {
            read_some(0);
            if (const auto code = process_->wait(milliseconds(50))) {
                while (read_some(0)) {
                }
                return code;
            }
        }
        return std::nullopt;
    }
    [[nodiscard]] const std::string& output() const { return output_; }

  private:
    // Reads what is there, waiting up to wait_ms for something; false when nothing came.
    bool read_some(int wait_ms) {
        pollfd ready{master_, POLLIN, 0};
        if (::poll(&ready, 1, wait_ms) <= 0) {
            return false;
        }
        char buffer[4096];
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0) {
            // EIO once the program has closed the terminal; the time of a wait still passes.
            std::this_thread::sleep_for(milliseconds(wait_ms));
            return false;
        }
        output_.append(buffer, static_cast<std::size_t>(n));
        return true;
    }

    int master_ = -1;
    std::unique_ptr<Process> process_;
    std::string output_;
};

// Without a backend asked for, a usable display gives the window, even with a terminal there.
TEST_F(ProgramWindow, ChosenOverATerminalWhenTheDisplayWorks) {
    xvfb_ = std::make_unique<Xvfb>(1600, 1200, dir_.path());
    ASSERT_TRUE(xvfb_->ok()) << "Xvfb did not start: " << read_file(dir_ / "xvfb.err");
    ProgramOnTerminal program(PARVONITE_PROGRAM, with_sdl_dummy_sound(xvfb_->env()), dir_.path());
    ASSERT_TRUE(program.started());
    const auto window = xvfb_->find_window(console::WindowConsole::title, wait_limit);
    ASSERT_TRUE(window.has_value()) << "no window; on the terminal: " << program.output();
    EXPECT_EQ(program.output().find("Parvonite"), std::string::npos)
        << "the form was drawn on the terminal too";
    ASSERT_TRUE(xvfb_->xdotool(*window, {"key", "Escape"}));
    EXPECT_EQ(program.wait(wait_limit), 0) << program.output();
    EXPECT_NE(program.output().find("Chippety do dah!"), std::string::npos) << program.output();
}

// A display that cannot be used: the program falls back to the terminal it runs in.
TEST(ProgramWithoutDisplay, UnusableDisplayFallsBackToTheTerminal) {
    const TempDir dir;
    // A display number with no server behind it.
    ProgramOnTerminal program(
        PARVONITE_PROGRAM, with_sdl_dummy_sound({{"DISPLAY", ":64999"}, {"WAYLAND_DISPLAY", ""}}),
        dir.path());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.wait_for("Parvonite", wait_limit))
        << "no form on the terminal: " << program.output();
    program.type("\x1b");
    EXPECT_EQ(program.wait(wait_limit), 0) << program.output();
    EXPECT_NE(program.output().find("Chippety do dah!"), std::string::npos) << program.output();
}

// With a sound server, the program's tones go to a stream of its own there, which is corked
// again once they have played, so that an idle program keeps no sound thread awake.
TEST(ProgramWithSoundServer, SoundsOnTheServerAndCorksTheStreamWhileIdle) {
    const TempDir dir;
    PulseServer server(dir.path());
    ASSERT_TRUE(server.ok()) << "the sound server did not start: " << server.log();
    ProgramOnTerminal program(PARVONITE_PROGRAM,
                              {{"DISPLAY", ""},
                               {"WAYLAND_DISPLAY", ""},
                               {"SDL_AUDIODRIVER", "disk"}, // so that SDL's sound would be seen
                               {"SDL_DISKAUDIOFILE", (dir / "sdl.raw").string()},
                               {"PULSE_SERVER", server.address()}},
                              dir.path());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.wait_for("Parvonite", wait_limit)) << program.output();
    // The stream opens beside the drawing of the form.
    const auto stream_is = [&](const std::string& state) {
        const auto until = std::chrono::steady_clock::now() + wait_limit;
        for (;;) {
            const std::string inputs = server.pactl({"list", "sink-inputs"}).out;
            if (inputs.find("application.name = \"parvonite\"") != std::string::npos &&
                inputs.find("Corked: " + state) != std::string::npos) {
                return true;
            }
            if (std::chrono::steady_clock::now() > until) {
                ADD_FAILURE() << "sink inputs:\n" << inputs;
                return false;
            }
            std::this_thread::sleep_for(milliseconds(20));
        }
    };
    EXPECT_TRUE(stream_is("yes")) << "not corked before any key";
    program.type("5");
    const auto found = server.wait_for_tones(1, wait_limit);
    ASSERT_EQ(found.size(), 1U) << console::testing::describe(found, PulseServer::rate_hz);
    EXPECT_NEAR(found[0].freq_hz, 875, 9);
    EXPECT_NEAR(1000.0 * static_cast<double>(found[0].length) / PulseServer::rate_hz, 27.5, 0.1);
    EXPECT_TRUE(stream_is("yes")) << "still playing after the tone";
    program.type("\x1b");
    EXPECT_EQ(program.wait(wait_limit), 0) << program.output();
    EXPECT_FALSE(std::filesystem::exists(dir / "sdl.raw")) << "SDL's device was opened too";
}

// Without a sound server, the tones go straight to ALSA's default PCM; SDL's device is not
// opened. Here that PCM is the tests' recording PCM, a card that records what it plays (named
// by an ALSA configuration of the test's own), while libpulse itself finds no server. Its clock
// waits for a writer that the machine holds up, as a real-time sink's does not: what it records
// is what the program wrote, on a loaded machine too.
TEST(ProgramWithAlsa, SoundsOnTheDefaultPcmWithoutASoundServer) {
    const TempDir dir;
    const auto played = dir / "played";
    const auto events = dir / "events";
    const auto config = dir / "asound.conf";
    std::ofstream(config) << "pcm_type.recording { lib \"" PARVONITE_RECORDING_PCM "\" }\n"
                          << "pcm.!default { type recording played \"" << played.string()
                          << "\" events \"" << events.string() << "\" }\n";
    ProgramOnTerminal program(PARVONITE_PROGRAM,
                              {{"DISPLAY", ""},
                               {"WAYLAND_DISPLAY", ""},
                               {"SDL_AUDIODRIVER", "disk"}, // so that SDL's sound would be seen
                               {"SDL_DISKAUDIOFILE", (dir / "sdl.raw").string()},
                               {"PULSE_SERVER", no_sound_server},
                               {"ALSA_CONFIG_PATH", config.string()}},
                              dir.path());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.wait_for("Parvonite", wait_limit)) << program.output();
    // The last line of the PCM's events once it has started and stopped again: the tone has
    // played whole, or been cut.
    const auto stopped_after_a_start = [&] {
        std::ifstream in(events);
        bool started = false;
        std::string stop;
        for (std::string line; std::getline(in, line);) {
            if (line.starts_with("start ")) {
                started = true;
                stop.clear();
            } else if (started && line.starts_with("stop ")) {
                stop = line;
            }
        }
        return stop;
    };
    // The PCM opens beside the drawing of the form, and a key before that sounds nowhere: keys
    // until one is heard.
    std::string stop;
    const auto until = std::chrono::steady_clock::now() + wait_limit;
    while (stop.empty() && std::chrono::steady_clock::now() < until) {
        program.type("5");
        const auto key_until = std::chrono::steady_clock::now() + milliseconds(1000);
        while ((stop = stopped_after_a_start()).empty() &&
               std::chrono::steady_clock::now() < key_until) {
            std::this_thread::sleep_for(milliseconds(20));
        }
    }
    ASSERT_FALSE(stop.empty()) << "the PCM never played and stopped";
    EXPECT_TRUE(stop.ends_with(" 0")) << "the stop discarded frames still to play: " << stop;
    const int rate_hz = console::RestingDevice::rate_hz; // the PCM is opened at it
    const auto found =
        console::testing::find_tones(console::testing::read_samples(played), rate_hz);
    ASSERT_EQ(found.size(), 1U) << console::testing::describe(found, rate_hz);
    EXPECT_NEAR(found[0].freq_hz, 875, 9);
    EXPECT_NEAR(1000.0 * static_cast<double>(found[0].length) / rate_hz, 27.5, 0.1);
    program.type("\x1b");
    EXPECT_EQ(program.wait(wait_limit), 0) << program.output();
    EXPECT_FALSE(std::filesystem::exists(dir / "sdl.raw")) << "SDL's device was opened too";
}

// The form's rows as the headless console shows them after the keys and a paste of the text.
std::string headless_form_text(const std::string& keys, const std::string& pasted) {
    console::HeadlessConsole con;
    app::Form form(con, app::version);
    form.start();
    con.push_keys(keys);
    con.copy_to_clipboard(pasted);
    con.push_keys("\x16"); // Ctrl+V
    con.push_idle(static_cast<int>(pasted.size()));
    while (!con.script_done()) {
        form.poll_once();
    }
    return form.form_text();
}

TEST_F(ProgramWindow, CtrlCCopiesTheRowsAndCtrlVTypesTheClipboard) {
    ASSERT_NO_FATAL_FAILURE(start());
    // Reads the clipboard until it holds the text, or gives what it last held.
    const auto clipboard_becomes = [&](const std::string& text) {
        std::optional<std::string> got;
        const auto until = std::chrono::steady_clock::now() + wait_limit;
        do {
            got = xvfb_->clipboard();
            if (got == text) {
                break;
            }
            std::this_thread::sleep_for(milliseconds(50));
        } while (std::chrono::steady_clock::now() < until);
        return got.value_or("(no clipboard)");
    };

    ASSERT_NO_FATAL_FAILURE(
        type({{{"type", "--delay", "30", "82bc614e"}, ""}, {{"key", "ctrl+c"}, ""}}));
    const std::string copied = "TACS ESN:14/05/06/33468\nHEX ESN:82BC614E\nAMPS ESN:130/12345678\n";
    EXPECT_EQ(clipboard_becomes(copied), copied);

    // An AMPS notation with its blanks and line end, pasted on the AMPS row.
    const std::string pasted = " 025/00000001\r\n";
    ASSERT_TRUE(xvfb_->set_clipboard(pasted));
    ASSERT_NO_FATAL_FAILURE(type({{{"key", "Return"}, ""}, {{"key", "ctrl+v"}, ""}}));
    const std::string expected = headless_form_text("82bc614e\r", pasted);
    ASSERT_NE(expected, copied);
    // Copied again once the paste has converted: until then the copy shows the rows half typed.
    std::string last;
    const auto until = std::chrono::steady_clock::now() + wait_limit;
    while (last != expected && std::chrono::steady_clock::now() < until) {
        ASSERT_TRUE(xvfb_->xdotool(window_, {"key", "ctrl+c"}));
        std::this_thread::sleep_for(milliseconds(100));
        last = xvfb_->clipboard().value_or("(no clipboard)");
    }
    EXPECT_EQ(last, expected);

    ASSERT_TRUE(xvfb_->xdotool(window_, {"key", "Escape"}));
    expect_exit_with_farewell();
}

// 64 KiB of digits pasted type 64 keys, eight HEX rows, and no more: the 65th would begin a
// ninth row over the last result. (SDL reads a clipboard that X hands over in pieces, as xclip
// does with a megabyte, as empty.)
TEST_F(ProgramWindow, ALargePasteTypesOnly64Keys) {
    ASSERT_NO_FATAL_FAILURE(start());
    std::string pasted(56, '1');
    pasted.append("82BC614E");
    pasted.append(std::size_t{1} << 16, '9');
    ASSERT_TRUE(xvfb_->set_clipboard(pasted));
    ASSERT_NO_FATAL_FAILURE(type({{{"key", "ctrl+v"}, ""}}));
    const std::string expected =
        "TACS ESN:14/05/06/33468\nHEX ESN:82BC614E\nAMPS ESN:130/12345678\n";
    const auto copied = [&] {
        EXPECT_TRUE(xvfb_->xdotool(window_, {"key", "ctrl+c"}));
        std::this_thread::sleep_for(milliseconds(100));
        return xvfb_->clipboard().value_or("(no clipboard)");
    };
    std::string last;
    const auto until = std::chrono::steady_clock::now() + wait_limit;
    while (last != expected && std::chrono::steady_clock::now() < until) {
        last = copied();
    }
    ASSERT_EQ(last, expected);
    // Long enough for dozens of further keys at a tone each, were they typed.
    std::this_thread::sleep_for(milliseconds(1500));
    EXPECT_EQ(copied(), expected);

    ASSERT_TRUE(xvfb_->xdotool(window_, {"key", "Escape"}));
    expect_exit_with_farewell();
}

TEST(ProgramWithoutDisplay, WindowAskedForFailsClearly) {
    const TempDir dir;
    const auto r = console::testing::run_command(
        {PARVONITE_PROGRAM, "--window"},
        {.env = with_sdl_dummy_sound({{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}),
         .dir = dir.path()});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("DISPLAY"), std::string::npos) << r.err;
}

} // namespace
