// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Runs programs on a private X server (Xvfb) for tests: starts the server on a display number of
// its own choosing (so that tests can run in parallel), starts programs with their output in
// files, types with xdotool, takes screenshots with xwd and asks windows to close. Every wait
// is bounded.

#include "console/png.hpp"
#include "support/process.hpp"

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace console::testing {

using test_support::CommandResult;
using test_support::Env;
using test_support::Process;
using test_support::run_command;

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
