// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
// Fuzz target for the terminal backend's key decoder: any run of the terminal library's reads
// (characters, keys it decoded by any name, resize events, waits that brought nothing) decoded
// key after key as the console does, a read given back being the next key's first. Checks that
// every read is used by exactly one key, that each key has poll_key's form, that Esc comes only
// for an Esc that nothing joins, and that a control character which no Esc comes before is a
// key of its own.
//
// The bytes: 0xFF is a wait that brought nothing, 0xFE a resize, 0xFD n a key code named by
// entry n of a table, 0xFC n and n bytes a key code of that name, 0xFB and three bytes any code
// point; anything else a character, from its UTF-8 sequence where it begins one, else the byte.

#include "console/terminal/terminal_mapping.hpp"
#include "esn/text.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace td = console::detail;
using Kind = td::KeyInput::Kind;

void require(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "fuzz_keys: %s\n", what);
        std::abort();
    }
}

constexpr std::array<std::string_view, 24> key_names{
    "KEY_UP",    "KEY_DOWN",  "KEY_F(1)", "KEY_F(12)",
    "KEY_F(60)", "KEY_F(61)", "KEY_F(0)", "KEY_F(",
    "KEY_F()",   "KEY_F(-1)", "kUP5",     "kDN",
    "kRIT8",     "k",         "k9",       "kX3",
    "KEY_ENTER", "",          "KEY_BTAB", "KEY_BACKSPACE",
    "KEY_SDC",   "KEY_C3",    "kLFT2",    "KEY_F(99999999999)"};

std::vector<td::KeyInput> reads_of(std::string_view bytes) {
    std::vector<td::KeyInput> reads;
    while (!bytes.empty()) {
        const auto lead = static_cast<unsigned char>(bytes[0]);
        std::size_t used = 1;
        if (lead == 0xFF) {
            reads.push_back({Kind::nothing, 0, {}});
        } else if (lead == 0xFE) {
            reads.push_back({Kind::event, 0, {}});
        } else if (lead == 0xFD && bytes.size() >= 2) {
            reads.push_back({Kind::key_code, 0,
                             key_names[static_cast<unsigned char>(bytes[1]) % key_names.size()]});
            used = 2;
        } else if (lead == 0xFC && bytes.size() >= 2) {
            const std::size_t length =
                std::min<std::size_t>(static_cast<unsigned char>(bytes[1]), bytes.size() - 2);
            reads.push_back({Kind::key_code, 0, bytes.substr(2, length)});
            used = 2 + length;
        } else if (lead == 0xFB && bytes.size() >= 4) {
            const auto b = [&](std::size_t i) {
                return static_cast<char32_t>(static_cast<unsigned char>(bytes[i]));
            };
            reads.push_back({Kind::character, (b(1) << 16) | (b(2) << 8) | b(3), {}});
            used = 4;
        } else if (const auto [ch, length] = esn::decode_utf8(bytes); length > 0) {
            reads.push_back({Kind::character, ch, {}});
            used = length;
        } else {
            reads.push_back({Kind::character, lead, {}});
        }
        bytes.remove_prefix(used);
    }
    return reads;
}

bool is_char(const td::KeyInput& read, char32_t ch) {
    return read.kind == Kind::character && read.ch == ch;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<td::KeyInput> reads =
        reads_of(std::string_view(reinterpret_cast<const char*>(data), size));
    const td::KeyInput nothing{};
    // The longest key: Esc, "[" and the sequence, and the read that ends it.
    constexpr std::size_t max_reads_per_key = 3 + td::max_escape_sequence;

    std::size_t next = 0;
    while (next < reads.size()) {
        const std::size_t first = next;
        td::KeyDecoder decoder;
        std::size_t fed = 0;
        bool gave_back = false;
        do {
            // Past the last read, the terminal has nothing more.
            const td::KeyInput& read = next < reads.size() ? reads[next] : nothing;
            decoder.feed(read);
            ++fed;
            require(fed <= max_reads_per_key, "a key took more reads than its longest form");
            gave_back = decoder.gave_back();
            require(!(gave_back && fed == 1), "the first read of a key was given back");
            if (!gave_back && next < reads.size()) {
                ++next;
            }
        } while (!decoder.done());
        const std::size_t used = next - first; // reads of the script this key took
        require(used >= 1, "a key took no read: the decoder would loop");

        const std::string& key = decoder.key();
        const td::KeyInput& start = reads[first];
        if (decoder.paste_started()) {
            // Esc and "[200~", each a character, and nothing else.
            constexpr std::string_view paste_start = "\x1b[200~";
            require(key.empty() && used == paste_start.size(), "a paste's start with a key");
            for (std::size_t i = 0; i < used; ++i) {
                require(is_char(reads[first + i], static_cast<unsigned char>(paste_start[i])),
                        "a paste's start from other reads");
            }
        } else if (key.empty()) {
            require(used == 1 && start.kind != Kind::character && start.kind != Kind::key_code,
                    "a character or a key code gave no key");
        } else {
            require(key.size() <= 2, "a key longer than an extended key");
            require(key.size() == 1 ? key[0] != '\0' : key[0] == '\0',
                    "a key that is neither ordinary nor extended");
        }

        // Esc exactly for an Esc that nothing joins: the next read brought nothing, another
        // Esc or an event.
        const td::KeyInput& after = first + 1 < reads.size() ? reads[first + 1] : nothing;
        const bool lone_esc =
            is_char(start, 27) &&
            (after.kind == Kind::nothing || after.kind == Kind::event || is_char(after, 27));
        require((key == "\x1b") == lone_esc, "Esc for a key that is no lone Esc, or none for one");
        if (lone_esc) {
            require(used == (after.kind == Kind::nothing && first + 1 < reads.size() ? 2 : 1),
                    "a lone Esc took more than itself and the wait after it");
        }
        // Whatever follows a key is the next key's first read: an Esc always begins a key, and a
        // control character that no Esc comes right before is a key of its own.
        for (std::size_t i = first + 1; i < next; ++i) {
            require(!is_char(reads[i], 27), "an Esc inside another key");
            const bool control = reads[i].kind == Kind::character && reads[i].ch < 0x20;
            require(!control || is_char(reads[i - 1], 27),
                    "a control character taken into a key it does not belong to");
        }
        if (start.kind == Kind::character && start.ch != 27) {
            require(used == 1 && key == td::key_for_char(start.ch),
                    "a character without Esc took more than itself");
        }
    }
    require(next == reads.size(), "reads left over");
    return 0;
}
