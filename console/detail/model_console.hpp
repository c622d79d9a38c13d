// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The part of every backend that is the same everywhere: the screen model, the tone queue, the
// console's own Caps Lock and file reading. A backend adds how keys arrive and how the screen
// and tones reach the user.

#include "console/console.hpp"
#include "console/screen.hpp"
#include "console/tones.hpp"

namespace console {

// What code 7 in printed text sounds: a short 800 Hz tone.
inline constexpr int beep_freq_hz = 800;
inline constexpr double beep_length = 4.0;

// Opens a regular file for reading; nothing for anything else, without ever blocking. Reads
// are buffered; the end is the physical end or the first Ctrl-Z (26).
std::unique_ptr<InputFile> open_regular_file(const std::string& name);
// The same, with the reason in reason when it gives nothing.
std::unique_ptr<InputFile> open_regular_file(const std::string& name, std::string& reason);

class ModelConsole : public Console {
  public:
    ModelConsole(Clock& clock, AudioSink& sink) : tones_(clock, sink) {}

    void set_mode_graphics() override;
    void set_mode_text() override;
    void clear_screen() override;
    void set_color(int color) override;
    void locate(Cell cell) override;
    void print_text(std::string_view text, bool line_end) override;
    void draw_panel(Pixel top_left, Pixel bottom_right, int fill, int border) override;
    void reserve_area(CellArea area) override;
    void play_tone(int freq_hz, double length) override;
    void set_key_rules(const KeyRules& rules) override { key_rules_ = rules; }
    void caps_lock_on() override { caps_lock_ = true; }
    void end_program() override;
    std::unique_ptr<InputFile> open_file(const std::string& name) override;
    [[nodiscard]] std::string screen_text(Cell from, int length) const override;

    [[nodiscard]] const ScreenModel& screen() const { return screen_; }
    [[nodiscard]] bool caps_lock() const { return caps_lock_; }
    [[nodiscard]] const KeyRules& key_rules() const { return key_rules_; }
    [[nodiscard]] bool ended() const { return ended_; }

  protected:
    [[nodiscard]] char apply_caps_lock(char typed) const {
        return caps_lock_ && key_rules_.caps_lock_letter != nullptr
                   ? key_rules_.caps_lock_letter(typed)
                   : typed;
    }
    // Called after every change of the screen, for the backend to show it.
    virtual void screen_changed() {}
    [[nodiscard]] ToneQueue& tone_queue() { return tones_; }

  private:
    ScreenModel screen_;
    ToneQueue tones_;
    KeyRules key_rules_;
    bool caps_lock_ = false;
    bool ended_ = false;
};

} // namespace console
