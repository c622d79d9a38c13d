// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Drives the converter on the headless console: keys in, screen and tones out.

#include "app/form.hpp"
#include "console/headless_console.hpp"

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace app::testing {

class FormDriver {
  public:
    // Starts in an empty folder, so that no message file is found and the built-in list serves.
    FormDriver() : form_(console_, "1.0.0") { form_.start(); }

    // Types each character as one key and polls until the script is used up.
    void type(std::string_view keys) {
        console_.push_keys(keys);
        run_script();
    }
    // Keys typed with Shift held: letters come as upper case, as they do without it.
    void type_shifted(std::string_view keys) {
        console_.push_keys(keys, true);
        run_script();
    }
    void press_extended(unsigned char scan_code) {
        console_.push_extended(scan_code);
        run_script();
    }
    void idle(int polls) {
        console_.push_idle(polls);
        run_script();
    }
    void run_script() {
        while (!console_.script_done()) {
            form_.poll_once();
        }
    }

    // The text of a row (from 1), trailing spaces cut; characters beyond ASCII, the marker
    // among them, show as '?'.
    [[nodiscard]] std::string row_text(int row) const {
        std::istringstream lines(console::dump_text(console_.screen(), false));
        std::string line;
        for (int r = 1; std::getline(lines, line); ++r) {
            if (r == row) {
                return line;
            }
        }
        return {};
    }
    [[nodiscard]] console::CellContent cell(int row, int col) const {
        return console_.screen().cell({row, col});
    }
    [[nodiscard]] std::vector<int> tone_freqs() const {
        std::vector<int> freqs;
        for (const console::Tone& tone : console_.tones()) {
            freqs.push_back(tone.freq_hz);
        }
        return freqs;
    }

    console::HeadlessConsole& console() { return console_; }
    Form& form() { return form_; }
    [[nodiscard]] const EntryState& state() const { return form_.state(); }

  private:
    console::HeadlessConsole console_;
    Form form_;
};

} // namespace app::testing
