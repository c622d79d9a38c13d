// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
// Fuzz target for the message file reader and the message line: any bytes as the message file.
// Beyond not crashing, leaking or growing without bound, it checks what must hold for every file:
// the limits, that NUL bytes change nothing, that a lower entry limit only shortens entries, and
// that every message goes to row 23, column 23, as at most 58 one-cell characters.

#include "ticker/entry_reader.hpp"
#include "ticker/ticker.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

namespace {

void require(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "fuzz_reader: %s\n", what);
        std::abort();
    }
}

class BytesFile final : public console::InputFile {
  public:
    explicit BytesFile(std::string_view bytes) : bytes_(bytes) {}
    std::optional<unsigned char> read_char() override {
        if (pos_ == bytes_.size()) {
            return std::nullopt;
        }
        return static_cast<unsigned char>(bytes_[pos_++]);
    }

  private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
};

// A console whose only file is the fuzz input and which checks how the message line is printed.
class CheckingConsole final : public console::Console {
  public:
    explicit CheckingConsole(std::string_view bytes) : bytes_(bytes) {}

    void set_mode_graphics() override {}
    void set_mode_text() override {}
    void clear_screen() override {}
    void set_color(int color) override { color_ = color; }
    void locate(console::Cell cell) override { cell_ = cell; }
    void print_text(std::string_view text, bool line_end) override {
        require(cell_ == ticker::message_cell, "message printed away from row 23, column 23");
        require(color_ == ticker::message_color, "message not in light magenta");
        require(line_end, "message without a line end");
        require(text.size() <= ticker::message_line_cols, "message longer than its row");
        require(text.size() >= ticker::message_width, "message narrower than 50 columns");
        require(std::none_of(text.begin(), text.end(),
                             [](char c) {
                                 const auto code = static_cast<unsigned char>(c);
                                 return (code >= 9 && code <= 13) || (code >= 28 && code <= 31);
                             }),
                "message holds a cursor control");
        ++prints;
    }
    void draw_panel(console::Pixel, console::Pixel, int, int) override {}
    void reserve_area(console::CellArea) override {}
    console::Poll poll_key(int) override { return {}; }
    void play_tone(int, double) override {}
    void set_key_rules(const console::KeyRules&) override {}
    void caps_lock_on() override {}
    void end_program() override {}
    std::unique_ptr<console::InputFile> open_file(const std::string&) override {
        return std::make_unique<BytesFile>(bytes_);
    }
    [[nodiscard]] std::string screen_text(console::Cell, int) const override { return {}; }
    void copy_to_clipboard(std::string_view) override {}
    [[nodiscard]] std::string paste_from_clipboard() override { return {}; }

    [[nodiscard]] int color() const { return color_; }
    int prints = 0;

  private:
    std::string_view bytes_;
    int color_ = 0;
    console::Cell cell_{};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const auto entries = ticker::read_entries(bytes);
    require(!entries.empty() && entries.size() <= 255, "entry count out of range");
    for (const auto& entry : entries) {
        require(entry.size() <= ticker::max_entry_chars, "entry over the limit");
    }

    std::string without_nul(bytes);
    std::erase(without_nul, '\0');
    require(ticker::read_entries(without_nul) == entries, "a NUL byte changed the entries");

    constexpr std::size_t small_limit = 5;
    const auto limited = ticker::read_entries(bytes, 255, small_limit);
    require(limited.size() == entries.size(), "the entry limit changed the entry count");
    for (std::size_t i = 0; i < entries.size(); ++i) {
        require(limited[i] == entries[i].substr(0, small_limit), "limited entry is no prefix");
    }

    CheckingConsole con(bytes);
    ticker::Ticker ticker;
    ticker.load_messages(con);
    // One more than the list holds, so the index always comes round again.
    for (int i = 0; i <= ticker::MessageList::last_index; ++i) {
        ticker.advance_ticker(con);
        require(con.color() == ticker::color_after_message, "colour after the message");
        require(ticker.index() >= ticker::MessageList::first_index &&
                    ticker.index() <= ticker::MessageList::last_index,
                "ticker index out of range");
    }
    require(con.prints == ticker::MessageList::last_index + 1, "an advance printed nothing");
    return 0;
}
