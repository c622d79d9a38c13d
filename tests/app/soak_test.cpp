// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
// A soak of the entry loop: seeded random keys (every code but Esc, extended keys, runs of "-",
// "+" and Enter, idle polls) on the headless console, hundreds of thousands of them, with the
// form checked after every one: where the entry stands, what was drawn where, and after each
// completion that the three rows show one ESN. A failure names its seed and key, so that it can
// be run again with PARVONITE_SOAK_SEED.

#include "app/form.hpp"
#include "app/recording_console.hpp"
#include "console/headless_console.hpp"
#include "esn/ids.hpp"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace app::testing {
namespace {

using Kind = RecordingConsole::Event::Kind;

constexpr int keys_per_seed = 200'000;
constexpr int full_check_every = 2000;

struct RowSpec {
    int row;
    int last_col;       // the last value column
    std::size_t digits; // buffer length at completion
};
constexpr std::array<RowSpec, 3> rows{{{tacs_row, 50, 11}, {hex_row, 44, 8}, {amps_row, 48, 11}}};

const RowSpec* row_spec(int row) {
    for (const auto& spec : rows) {
        if (spec.row == row) {
            return &spec;
        }
    }
    return nullptr;
}

// The cells that the entry loop may change: the rows' value columns and the message line.
bool may_change(int row, int col) {
    if (row == 23) {
        return col >= 23;
    }
    const RowSpec* spec = row_spec(row);
    return spec != nullptr && col >= first_value_col && col <= spec->last_col;
}

std::string value_text(const console::ScreenModel& screen, int row) {
    std::string text;
    for (int col = first_value_col; col <= row_spec(row)->last_col; ++col) {
        text += static_cast<char>(screen.cell({row, col}).code);
    }
    return text;
}

bool is_entry_char(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

class Soak {
  public:
    explicit Soak(std::uint32_t seed) : rng_(seed), con_(headless_), form_(con_, "1.0.0") {
        form_.start();
        con_.events.clear();
        for (int row = 1; row <= console::graphics_rows; ++row) {
            for (int col = 1; col <= console::text_cols; ++col) {
                start_cells_.push_back(headless_.screen().cell({row, col}));
                start_backgrounds_.push_back(headless_.screen().cell_background({row, col}));
            }
        }
    }

    // Runs the keys; the first broken rule, or nothing.
    std::string run(int keys) {
        for (int i = 0; i < keys; ++i) {
            const std::string key = next_key();
            recent_.push_back(key);
            if (recent_.size() > 12) {
                recent_.pop_front();
            }
            std::string error = step(key);
            if (error.empty() && i % full_check_every == 0) {
                error = check_untouched();
            }
            if (!error.empty()) {
                return "key " + std::to_string(i) + " (last keys " + recent_keys() + "): " + error;
            }
        }
        return check_untouched();
    }

    // Esc, which the random keys leave out, still ends the program with its farewell.
    std::string end_with_esc() {
        headless_.push_esc();
        if (form_.poll_once() || headless_.dump_text() != "Chippety do dah!\n") {
            return "Esc did not end the program with its farewell";
        }
        return {};
    }

    [[nodiscard]] int completions() const { return completions_; }
    [[nodiscard]] int bad_esns() const { return bad_; }

  private:
    // Mostly characters that edit the form, so that rows complete often; the rest anything.
    std::string next_key() {
        const int kind = pick(100);
        if (kind < 58) {
            return std::string(1, "0123456789ABCDEF"[pick(16)]);
        }
        if (kind < 70) {
            int code = pick(256);
            if (code == 27) {
                code = 'x'; // Esc would end the program
            }
            return std::string(1, static_cast<char>(code));
        }
        if (kind < 78) {
            return std::string{'\0', static_cast<char>(pick(256))};
        }
        if (kind < 84) {
            return std::string(static_cast<std::size_t>(1 + pick(12)), '-');
        }
        if (kind < 90) {
            return std::string(static_cast<std::size_t>(1 + pick(3)), pick(2) == 0 ? '+' : '\r');
        }
        return {}; // an idle poll
    }
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

    // One key (a run counts as one, checked after each of its characters).
    std::string step(const std::string& key) {
        if (key.empty() || key[0] == '\0') {
            if (key.empty()) {
                headless_.push_idle();
            } else {
                headless_.push_extended(static_cast<unsigned char>(key[1]));
            }
            return poll_and_check(key);
        }
        for (const char c : key) {
            headless_.push_keys(std::string(1, c));
            if (std::string error = poll_and_check(std::string(1, c)); !error.empty()) {
                return error;
            }
        }
        return {};
    }

    std::string poll_and_check(const std::string& key) {
        const EntryState before = form_.state();
        con_.events.clear();
        if (!form_.poll_once()) {
            return "the program ended";
        }
        const EntryState& state = form_.state();
        const console::ScreenModel& screen = headless_.screen();

        const RowSpec* spec = row_spec(state.row);
        if (spec == nullptr) {
            return "row " + std::to_string(state.row);
        }
        if (state.col < first_value_col || state.col > spec->last_col) {
            return "column " + std::to_string(state.col) + " outside row " +
                   std::to_string(state.row) + "'s values";
        }
        if (state.buffer.size() >= spec->digits ||
            state.col != column_of(state.row, static_cast<int>(state.buffer.size()))) {
            return "buffer \"" + state.buffer + "\" and column " + std::to_string(state.col) +
                   " disagree";
        }
        for (std::size_t i = 0; i < state.buffer.size(); ++i) {
            const int col = column_of(state.row, static_cast<int>(i));
            if (!is_entry_char(state.buffer[i]) ||
                screen.cell({state.row, col}).code != static_cast<unsigned char>(state.buffer[i])) {
                return "buffer \"" + state.buffer + "\" is not what row " +
                       std::to_string(state.row) + " shows";
            }
        }
        if (std::string error = check_drawing(); !error.empty()) {
            return error;
        }

        // The key as the form gets it: Caps Lock is on, and nothing is typed with Shift.
        char delivered = key.size() == 1 ? key[0] : '\0';
        if (delivered >= 'a' && delivered <= 'z') {
            delivered = static_cast<char>(delivered - 'a' + 'A');
        }
        // A character that emptied the buffer it made full completed the row.
        const bool completed = is_entry_char(delivered) && state.buffer.empty() &&
                               before.row == state.row && before.buffer.size() + 1 == spec->digits;
        if (completed) {
            ++completions_;
            return check_result(state.row, before.buffer + delivered);
        }
        // A typed character takes the marker's cell; the keys that move leave it at the column.
        const bool moved = delivered == '+' || delivered == '-' || delivered == '\r';
        if (moved && screen.cell({state.row, state.col}).code != 1) {
            return "no marker at the column after \"+\", \"-\" or Enter";
        }
        return {};
    }

    // Every print of the key went to a row's value columns or to the message line, within its
    // row; nothing else changed the screen.
    std::string check_drawing() const {
        for (const auto& e : con_.events) {
            if (e.kind == Kind::tone) {
                continue;
            }
            if (e.kind != Kind::print) {
                return "the screen was redrawn or cleared";
            }
            const int last = e.at.col + static_cast<int>(e.text.size()) - 1;
            const bool on_row =
                e.text.empty() || (may_change(e.at.row, e.at.col) && may_change(e.at.row, last));
            const bool message = e.at.row == 23 && e.at.col == 23;
            if (!on_row || (e.at.row == 23 && !message)) {
                return "\"" + e.text + "\" printed at row " + std::to_string(e.at.row) +
                       ", column " + std::to_string(e.at.col);
            }
        }
        return {};
    }

    // The three rows show one ESN: in all three notations, or "BAD ESN!" in red with the
    // AMPS and TACS rows showing the fields of the same first eight hex digits.
    std::string check_result(int row, const std::string& typed) const {
        const console::ScreenModel& screen = headless_.screen();
        const std::string tacs = value_text(screen, tacs_row);
        const std::string hex = value_text(screen, hex_row);
        const std::string amps = value_text(screen, amps_row);
        const std::string shown = "TACS " + tacs + ", HEX " + hex + ", AMPS " + amps;
        const auto from_amps = esn::parse_esn_amps(amps);
        if (!from_amps) {
            return "the AMPS row is no ESN: " + shown;
        }
        if (esn::parse_esn_tacs(tacs).ok() == false || from_amps->tacs() != tacs) {
            return "the TACS row is not the AMPS row's ESN: " + shown;
        }
        if (const auto expected = decimal_entry(row, typed); expected.has_value()) {
            const std::string want = *expected ? (*expected)->hex().str() : "BAD ESN!";
            if (hex != want) {
                return "typed " + typed + " should show " + want + ": " + shown;
            }
        }
        const int hex_color = screen.cell({hex_row, first_value_col}).color;
        if (hex == "BAD ESN!") {
            ++bad_;
            if (row == hex_row) {
                return "BAD ESN! for a typed hex row: " + shown;
            }
            if (hex_color != console::color::red) {
                return "BAD ESN! not in red";
            }
        } else {
            if (from_amps->hex() != hex || hex_color != console::color::white) {
                return "the HEX row is not the AMPS row's ESN in white: " + shown;
            }
            if (row == hex_row && hex != typed) {
                return "the HEX row is not what was typed (" + typed + "): " + shown;
            }
        }
        return {};
    }

    // For an AMPS or TACS row typed in decimal digits only: the ESN its fields make, or an empty
    // value when a field does not fit ("BAD ESN!"). A TACS X of 64 or more carries into W.
    static std::optional<std::optional<esn::Esn>> decimal_entry(int row, const std::string& typed) {
        if (row == hex_row || typed.find_first_not_of("0123456789") != std::string::npos) {
            return std::nullopt;
        }
        const auto field = [&](std::size_t from, std::size_t count) {
            return static_cast<std::uint32_t>(std::stoul(typed.substr(from, count)));
        };
        if (row == amps_row) {
            const std::uint32_t m = field(0, 3);
            const std::uint32_t s = field(3, 8);
            if (m > 255 || s > 0xFFFFFF) {
                return std::optional<esn::Esn>{};
            }
            return esn::Esn(m << 24 | s);
        }
        const std::uint32_t x = field(0, 2);
        const std::uint32_t w = 4 * field(2, 2) + x / 16;
        const std::uint32_t u = field(4, 2);
        const std::uint32_t t = field(6, 5);
        if (t > 0xFFFF || u > 15 || w > 255) {
            return std::optional<esn::Esn>{};
        }
        return esn::Esn(t << 16 | u << 12 | w << 4 | x % 16);
    }

    // The cells that the entry loop must never change are as start-up left them.
    std::string check_untouched() const {
        const console::ScreenModel& screen = headless_.screen();
        std::size_t i = 0;
        for (int row = 1; row <= console::graphics_rows; ++row) {
            for (int col = 1; col <= console::text_cols; ++col, ++i) {
                if (may_change(row, col)) {
                    continue;
                }
                if (screen.cell({row, col}) != start_cells_[i] ||
                    screen.cell_background({row, col}) != start_backgrounds_[i]) {
                    return "row " + std::to_string(row) + ", column " + std::to_string(col) +
                           " changed";
                }
            }
        }
        return {};
    }

    std::string recent_keys() const {
        std::ostringstream out;
        for (const auto& key : recent_) {
            out << '[';
            for (std::size_t i = 0; i < key.size(); ++i) {
                out << (i > 0 ? " " : "") << static_cast<int>(static_cast<unsigned char>(key[i]));
            }
            out << ']';
        }
        return out.str();
    }

    int completions_ = 0;
    mutable int bad_ = 0;
    std::mt19937 rng_;
    console::HeadlessConsole headless_;
    RecordingConsole con_;
    Form form_;
    std::vector<console::CellContent> start_cells_;
    std::vector<int> start_backgrounds_;
    std::deque<std::string> recent_;
};

std::vector<std::uint32_t> seeds() {
    if (const char* seed = std::getenv("PARVONITE_SOAK_SEED"); seed != nullptr && *seed != '\0') {
        return {static_cast<std::uint32_t>(std::strtoul(seed, nullptr, 10))};
    }
    return {1, 2, 3};
}

TEST(EntryLoopSoak, RandomKeysKeepTheFormConsistent) {
    for (const std::uint32_t seed : seeds()) {
        Soak soak(seed);
        const std::string error = soak.run(keys_per_seed);
        ASSERT_EQ(error, "") << "seed " << seed << " (PARVONITE_SOAK_SEED=" << seed << ")";
        EXPECT_EQ(soak.end_with_esc(), "") << "seed " << seed;
        // The soak reaches what it checks: many rows complete, some as "BAD ESN!".
        EXPECT_GT(soak.completions(), 1000) << "seed " << seed;
        EXPECT_GT(soak.bad_esns(), 10) << "seed " << seed;
        std::printf("seed %u: %d rows completed, %d of them BAD ESN!\n", seed, soak.completions(),
                    soak.bad_esns());
    }
}

} // namespace
} // namespace app::testing
