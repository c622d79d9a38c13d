// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#include "ticker/ticker.hpp"

#include "ticker/entry_reader.hpp"

#include <algorithm>
#include <cassert>
#include <utility>

namespace ticker {

void MessageList::add(std::string entry) {
    if (!full()) {
        entries_[static_cast<std::size_t>(++count_)] = std::move(entry);
    }
}

const std::string& MessageList::at(int index) const {
    assert(index >= 0 && index <= last_index);
    return entries_[static_cast<std::size_t>(index)];
}

std::string& MessageList::at(int index) {
    assert(index >= 0 && index <= last_index);
    return entries_[static_cast<std::size_t>(index)];
}

const std::vector<std::string_view>& builtin_messages() {
    // Each at most message_width characters, so that every one wipes out the one before.
    static const std::vector<std::string_view> messages{
        "Type an ESN on the HEX, AMPS or TACS row.",
        "HEX row: type 8 hex digits, 0-9 and A-F.",
        "AMPS row: 3 digits maker code, 8 digits serial.",
        "TACS row: 11 digits, XX WW UU and TTTTT.",
        "The \"/\" separators appear by themselves.",
        "A full row converts at once into all three.",
        "\"+\" moves up a row, Enter moves down.",
        "\"-\" deletes the last digit typed.",
        "Esc leaves the program.",
        "A file kesmit here or in ~/.config/parvonite/",
        "replaces these messages with its own.",
        wrap_mark,
    };
    return messages;
}

std::string message_line_text(std::string_view entry) {
    std::string text;
    text.reserve(message_line_cols);
    for (const char c : entry) {
        if (text.size() >= message_line_cols) {
            break;
        }
        const auto code = static_cast<unsigned char>(c);
        if (code == 9) {
            // A tab still reaches the next tab stop (columns 9, 17, ...), but as spaces, so that
            // the cut below counts what the row really shows.
            const std::size_t col = message_cell.col + text.size();
            for (std::size_t n = 8 - (col - 1) % 8; n > 0; --n) {
                text.push_back(' ');
            }
        } else if ((code >= 10 && code <= 13) || (code >= 28 && code <= 31)) {
            text.push_back(' ');
        } else {
            text.push_back(c);
        }
    }
    if (text.size() > message_line_cols) {
        text.resize(message_line_cols);
    }
    return text;
}

std::vector<std::string> message_file_places(const Environment& env) {
    const auto value = [&env](const char* name) {
        const char* v = env(name);
        return std::string(v != nullptr ? v : "");
    };
    const auto in_folder = [](std::string folder) {
        if (!folder.ends_with('/')) {
            folder += '/';
        }
        return folder + std::string(message_folder_name) + '/' + std::string(message_file_name);
    };
    std::vector<std::string> places{"./" + std::string(message_file_name)};
    std::string config = value("XDG_CONFIG_HOME");
    if (config.empty() || config.front() != '/') {
        const std::string home = value("HOME");
        config = home.empty() || home.front() != '/' ? std::string() : home + "/.config";
    }
    if (!config.empty()) {
        places.push_back(in_folder(config));
    }
    std::string data_dirs = value("XDG_DATA_DIRS");
    if (data_dirs.empty()) {
        data_dirs = "/usr/local/share:/usr/share";
    }
    for (std::size_t start = 0; start <= data_dirs.size();) {
        const std::size_t end = std::min(data_dirs.find(':', start), data_dirs.size());
        const std::string folder = data_dirs.substr(start, end - start);
        if (!folder.empty() && folder.front() == '/') {
            places.push_back(in_folder(folder));
        }
        start = end + 1;
    }
    return places;
}

void Ticker::load_messages(console::Console& con, const std::string& file_name) {
    load_messages(con, std::vector<std::string>{file_name});
}

void Ticker::load_messages(console::Console& con, const std::vector<std::string>& places) {
    messages_ = MessageList{};
    source_.clear();
    bool held_entry = false;
    for (const std::string& place : places) {
        if (auto file = con.open_file(place)) {
            source_ = place;
            held_entry = read_messages(*file, messages_);
            break;
        } // the file is closed here
    }
    // Empty entries are the file's own: each shows as a blank line. Only a file without any
    // entry has nothing to show.
    using_builtin_ = !held_entry;
    if (using_builtin_) {
        messages_ = MessageList{};
        for (const std::string_view message : builtin_messages()) {
            messages_.add(std::string(message));
        }
    }
}

void Ticker::advance_ticker(console::Console& con) {
    // Tested before padding, so a "0" first entry is itself shown once padded, and is no longer
    // a wrap mark after that.
    if (messages_.at(index_) == wrap_mark) {
        index_ = MessageList::first_index;
    }
    std::string& entry = messages_.at(index_);
    if (entry.size() < message_width) {
        entry.resize(message_width, ' ');
    }
    con.set_color(message_color);
    con.locate(message_cell);
    con.print_text(message_line_text(entry), true);
    // Without a wrap mark the index runs on over empty entries, and starts again after the last.
    index_ = index_ == MessageList::last_index ? MessageList::first_index : index_ + 1;
    con.set_color(color_after_message);
}

} // namespace ticker
