// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
// Renders the converter's screen after a sequence of keys on the headless console and writes it
// as a PNG: for the documentation, and as the reference that the window and the web page are
// compared with. It can also write the screen as a PPM and the tones that the keys queued.

#include "app/form.hpp"
#include "app/version.hpp"
#include "console/headless_console.hpp"
#include "console/png.hpp"

#include <charconv>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view usage =
    "Usage: parvonite-screenshot [--ppm FILE] [--tones FILE] OUT.png [KEYS...]\n"
    "Starts the converter on a headless console, types KEYS and writes the screen to OUT.png.\n"
    "--ppm also writes the screen as a binary PPM (8-bit RGB); --tones writes the tones that\n"
    "were queued, one a line: frequency in Hz, start and end in nanoseconds on the console's\n"
    "clock, which begins at 0 and moves 1 ms a poll.\n"
    "Each KEYS argument is typed character by character; the words {enter}, {esc}, {up} (an\n"
    "extended key) and {idle:N} (N polls with no key, 2000 of them step the message line)\n"
    "stand for themselves.\n";

bool push_word(console::HeadlessConsole& con, std::string_view word) {
    if (word == "{enter}") {
        con.push_keys("\r");
    } else if (word == "{esc}") {
        con.push_esc();
    } else if (word == "{up}") {
        con.push_extended(0x48);
    } else if (word.starts_with("{idle:") && word.ends_with("}")) {
        const std::string_view digits = word.substr(6, word.size() - 7);
        int polls = 0;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), polls);
        if (ec != std::errc{} || end != digits.data() + digits.size() || polls < 0) {
            return false;
        }
        con.push_idle(polls);
    } else {
        con.push_keys(word);
    }
    return true;
}

bool write_ppm(const std::string& path, const console::ScreenModel& screen) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << screen.width_px() << ' ' << screen.height_px() << "\n255\n";
    const auto& colors = console::palette();
    for (const std::uint8_t index : screen.pixels()) {
        const console::Rgb c = colors[index & 0x0f];
        out.put(static_cast<char>(c.r)).put(static_cast<char>(c.g)).put(static_cast<char>(c.b));
    }
    out.close();
    return !out.fail();
}

bool write_tones(const std::string& path, const std::vector<console::Tone>& tones) {
    std::ofstream out(path);
    for (const console::Tone& tone : tones) {
        out << tone.freq_hz << ' ' << tone.start.count() << ' ' << tone.end().count() << '\n';
    }
    out.close();
    return !out.fail();
}

} // namespace

int main(int argc, char** argv) {
    std::string ppm_path;
    std::string tones_path;
    int first = 1;
    while (first + 1 < argc) {
        const std::string_view option = argv[first];
        if (option == "--ppm") {
            ppm_path = argv[first + 1];
        } else if (option == "--tones") {
            tones_path = argv[first + 1];
        } else {
            break;
        }
        first += 2;
    }
    if (first >= argc || std::string_view(argv[first]) == "--help" ||
        std::string_view(argv[first]).starts_with("--")) {
        std::cerr << usage;
        return first < argc && std::string_view(argv[first]) == "--help" ? 0 : 2;
    }
    console::HeadlessConsole con;
    app::Form form(con, app::version);
    form.start();
    for (int i = first + 1; i < argc; ++i) {
        if (!push_word(con, argv[i])) {
            std::cerr << "parvonite-screenshot: bad key word '" << argv[i] << "'\n" << usage;
            return 2;
        }
        // Keys after Esc find the program ended, and stay unread.
        while (!con.script_done() && form.poll_once()) {
        }
    }
    try {
        con.write_png(argv[first]);
    } catch (const console::png::PngError& e) {
        std::cerr << "parvonite-screenshot: " << e.what() << '\n';
        return 1;
    }
    if (!ppm_path.empty() && !write_ppm(ppm_path, con.screen())) {
        std::cerr << "parvonite-screenshot: cannot write " << ppm_path << '\n';
        return 1;
    }
    if (!tones_path.empty() && !write_tones(tones_path, con.tones())) {
        std::cerr << "parvonite-screenshot: cannot write " << tones_path << '\n';
        return 1;
    }
    return 0;
}
