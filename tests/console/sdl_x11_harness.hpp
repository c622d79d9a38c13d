// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Runs programs on a private X server (Xvfb) for tests: starts the server on a display number of
// its own choosing (so that tests can run in parallel), starts programs with their output in
// files, types with xdotool, takes screenshots with xwd and asks windows to close. Every wait
// is bounded.

#include "console/png.hpp"

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace console::testing {

using Env = std::map<std::string, std::string>;

// A child process, killed when destroyed if it still runs.
class Process {
  public:
    // Starts argv[0] (a path, or a name looked up in PATH) in dir with the environment changed by
    // env (an empty value removes a variable); standard output and error go to the files.
    Process(const std::vector<std::string>& argv, const Env& env, const std::filesystem::path& dir,
            const std::filesystem::path& stdout_file, const std::filesystem::path& stderr_file);
    // Takes over a child started elsewhere.
    explicit Process(pid_t child) : pid_(child) {}
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    ~Process();

    // The exit code once the process has ended within the timeout (128 + signal when killed by
    // one); nothing when it still runs.
    std::optional<int> wait(std::chrono::milliseconds timeout);
    [[nodiscard]] bool running();
    [[nodiscard]] pid_t pid() const { return pid_; }

  private:
    pid_t pid_ = -1;
    std::optional<int> exit_code_;
};

struct CommandResult {
    int exit_code = -1; // -1 when it did not end in time
    std::string out;
    std::string err;
};

// Runs a command to its end (at most timeout), with output captured through files in dir.
CommandResult run_command(const std::vector<std::string>& argv, const Env& env,
                          const std::filesystem::path& dir,
                          std::chrono::milliseconds timeout = std::chrono::seconds(20));

[[nodiscard]] std::string read_file(const std::filesystem::path& path);

// One picture of a window's icon as X holds it (_NET_WM_ICON): 0xAARRGGBB a pixel, row-major.
struct WindowIcon {
    int width_px = 0;
    int height_px = 0;
    std::vector<std::uint32_t> argb;
};

class Xvfb {
  public:
    // Starts a server with one screen of the given size at 24-bit colour. Check ok() after.
    Xvfb(int width_px, int height_px, const std::filesystem::path& dir);
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;
    ~Xvfb();

    [[nodiscard]] bool ok() const { return !display_.empty(); }
    // ":N"
    [[nodiscard]] const std::string& display() const { return display_; }
    // The environment for a program on this server: DISPLAY set, WAYLAND_DISPLAY removed.
    [[nodiscard]] Env env() const;

    // The first window with exactly this title, waiting up to timeout for it to appear.
    [[nodiscard]] std::optional<std::string> find_window(const std::string& title,
                                                         std::chrono::milliseconds timeout);
    // Gives the window the keyboard focus, then runs xdotool with the arguments (type, key...).
    bool xdotool(const std::string& window, const std::vector<std::string>& args);
    // The window's contents, through xwd.
    [[nodiscard]] std::optional<png::RgbImage> screenshot(const std::string& window);
    // The pictures of the window's _NET_WM_ICON in their order: none when it has no such
    // property, nothing when the property is not a list of sizes and pixels.
    [[nodiscard]] std::optional<std::vector<WindowIcon>> window_icons(const std::string& window);
    // Asks the window to close, as a window manager's close button does (WM_DELETE_WINDOW).
    bool request_close(const std::string& window);

    // Starts a small window manager (evilwm), which full screen needs: without one a window
    // keeps its size whatever the program asks. Waits until it manages the screen.
    bool start_window_manager(std::chrono::milliseconds timeout);

    // The clipboard's text, through xclip; nothing when no one holds it.
    [[nodiscard]] std::optional<std::string> clipboard();
    // Puts the text on the clipboard, held by xclip until another program takes it over.
    bool set_clipboard(const std::string& text);

  private:
    std::filesystem::path dir_;
    std::unique_ptr<Process> server_;
    std::unique_ptr<Process> window_manager_; // ends before the server
    std::string display_;
};

// Reads an X window dump (xwd's output) of a TrueColor window. Nothing when it is not one.
[[nodiscard]] std::optional<png::RgbImage> parse_xwd(const std::string& bytes);

// The screen's framebuffer scaled by a whole factor and centred in a black image of the given
// size, as a window shows it.
[[nodiscard]] png::RgbImage letterboxed(const png::RgbImage& screen, int scale, int width_px,
                                        int height_px);

// How many pixels differ; images of different sizes differ everywhere.
[[nodiscard]] long differing_pixels(const png::RgbImage& a, const png::RgbImage& b);

// Writes an RGB image as a PNG, for looking at a failure.
void write_rgb_png(const std::filesystem::path& path, const png::RgbImage& image);

} // namespace console::testing
