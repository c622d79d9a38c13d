// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A console that passes every call on to a headless console and keeps, in the order of the
// calls, what was printed where and when, the tones, and every other change of the screen: for
// tests of the order in which the converter draws and sounds.

#include "console/headless_console.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace app::testing {

class RecordingConsole final : public console::Console {
  public:
    struct Event {
        enum class Kind { print, tone, panel, mode, clear, end };
        Kind kind = Kind::print;
        console::Cell at{}; // print: where the text begins
        std::string text;   // print
        bool line_end = false;
        int color = 0;            // print: the colour it is printed in
        int freq_hz = 0;          // tone
        console::Duration time{}; // on the console's clock, when the call was made
    };

    explicit RecordingConsole(console::HeadlessConsole& target) : target_(target) {}

    void set_mode_graphics() override {
        record(Event::Kind::mode);
        target_.set_mode_graphics();
    }
    void set_mode_text() override {
        record(Event::Kind::mode);
        target_.set_mode_text();
    }
    void clear_screen() override {
        record(Event::Kind::clear);
        target_.clear_screen();
    }
    void set_color(int color) override { target_.set_color(color); }
    void locate(console::Cell cell) override { target_.locate(cell); }
    void print_text(std::string_view text, bool line_end) override {
        Event event = make(Event::Kind::print);
        event.at = target_.screen().cursor();
        event.text = std::string(text);
        event.line_end = line_end;
        event.color = target_.screen().color();
        events.push_back(std::move(event));
        target_.print_text(text, line_end);
    }
    void draw_panel(console::Pixel top_left, console::Pixel bottom_right, int fill,
                    int border) override {
        record(Event::Kind::panel);
        target_.draw_panel(top_left, bottom_right, fill, border);
    }
    console::Poll poll_key(int max_polls) override { return target_.poll_key(max_polls); }
    void play_tone(int freq_hz, double length) override {
        Event event = make(Event::Kind::tone);
        event.freq_hz = freq_hz;
        events.push_back(std::move(event));
        target_.play_tone(freq_hz, length);
    }
    void reserve_area(console::CellArea area) override { target_.reserve_area(area); }
    void set_key_rules(const console::KeyRules& rules) override { target_.set_key_rules(rules); }
    void caps_lock_on() override { target_.caps_lock_on(); }
    void end_program() override {
        record(Event::Kind::end);
        target_.end_program();
    }
    std::unique_ptr<console::InputFile> open_file(const std::string& name) override {
        return target_.open_file(name);
    }
    [[nodiscard]] std::string screen_text(console::Cell from, int length) const override {
        return target_.screen_text(from, length);
    }
    void copy_to_clipboard(std::string_view text) override { target_.copy_to_clipboard(text); }
    [[nodiscard]] std::string paste_from_clipboard() override {
        return target_.paste_from_clipboard();
    }

    std::vector<Event> events;

  private:
    Event make(Event::Kind kind) {
        Event event;
        event.kind = kind;
        event.time = target_.fake_clock().now();
        return event;
    }
    void record(Event::Kind kind) { events.push_back(make(kind)); }

    console::HeadlessConsole& target_;
};

} // namespace app::testing
