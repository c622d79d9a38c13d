// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The message line below the form: the entries of the message file, shown one after the other in
// row 23 each time the entry loop calls advance_ticker, starting again after the wrap mark "0".

#include "console/console.hpp"

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ticker {

// The message file's name, in each of the places it is looked for.
inline constexpr std::string_view message_file_name = "kesmit";
// The folder under a configuration or data folder that holds it.
inline constexpr std::string_view message_folder_name = "parvonite";

// An environment variable's value; nothing when it is not set.
using Environment = std::function<const char*(const char*)>;

// Where the message file is looked for, in this order: ./kesmit; kesmit in parvonite/ of the
// user's configuration folder ($XDG_CONFIG_HOME, or ~/.config when that is unset or empty);
// then parvonite/kesmit in each folder of $XDG_DATA_DIRS (/usr/local/share:/usr/share when
// that is unset or empty), where a package may install a sample. Relative folders in these
// variables are passed over, as the XDG base directory rules ask; without a home folder the
// user's configuration folder is left out.
[[nodiscard]] std::vector<std::string> message_file_places(const Environment& env);
// The entry that sends the ticker back to the first one.
inline constexpr std::string_view wrap_mark = "0";

// Where and how a message shows.
inline constexpr console::Cell message_cell{23, 23};
inline constexpr int message_color = console::color::light_magenta;
inline constexpr int color_after_message = console::color::yellow;
// Every entry is lengthened with spaces to this width, which wipes an earlier message as wide.
inline constexpr std::size_t message_width = 50;
// Columns 23 to 80: what is shown of an entry, so that the line never leaves its row.
inline constexpr auto message_line_cols =
    static_cast<std::size_t>(console::text_cols - message_cell.col + 1);

// The cells the message line may take: row 23 from column 23 to the row's end.
inline constexpr console::CellArea message_line_area{
    message_cell, console::Cell{message_cell.row, console::text_cols}};

// Entries at indices 0 to 255, filled from 1; those not filled hold the empty text.
class MessageList {
  public:
    static constexpr int first_index = 1;
    static constexpr int last_index = 255;

    // Puts entry at the next free index; ignored when the list is full.
    void add(std::string entry);
    [[nodiscard]] bool full() const { return count_ == last_index; }
    // How many entries were added.
    [[nodiscard]] int count() const { return count_; }
    // index 0-255.
    [[nodiscard]] const std::string& at(int index) const;
    [[nodiscard]] std::string& at(int index);

  private:
    std::array<std::string, last_index + 1> entries_{};
    int count_ = 0;
};

// The messages shown when there is no message file, or one without any entry: how to use the
// form, and how to replace these messages. They end in the wrap mark.
[[nodiscard]] const std::vector<std::string_view>& builtin_messages();

// What print_text is given for an entry: as much as fits the 58 columns left in row 23, with
// every control code that would move the cursor or clear the screen (10-13, 28-31) shown as a
// space and a tab as the spaces up to its tab stop, so that each character takes exactly one
// cell of the row.
[[nodiscard]] std::string message_line_text(std::string_view entry);

// The message list and the index of the entry to show next, for the whole run.
class Ticker {
  public:
    // Reads the message file into the list, through the console's file reading. When the file
    // cannot be opened (also when it is a folder, FIFO or device) or holds no entry at all (it is
    // empty, holds only NUL bytes, or nothing before a Ctrl-Z), the list gets builtin_messages().
    // A file of empty entries (blank lines, commas) keeps them: each shows as a blank line.
    void load_messages(console::Console& con,
                       const std::string& file_name = std::string(message_file_name));
    // The same for the first of the places that opens as a regular file; the places after it
    // are not looked at, even when it holds no entry.
    void load_messages(console::Console& con, const std::vector<std::string>& places);
    // Tells the console where the line will show, before its first step.
    static void reserve_line(console::Console& con) { con.reserve_area(message_line_area); }
    // Shows the entry at the index in row 23 from column 23 and moves the index on.
    void advance_ticker(console::Console& con);
    // The index back to the first entry, as at start-up.
    void reset_index() { index_ = MessageList::first_index; }

    [[nodiscard]] const MessageList& messages() const { return messages_; }
    [[nodiscard]] int index() const { return index_; }
    // True when the list holds the built-in messages instead of the file's.
    [[nodiscard]] bool using_builtin() const { return using_builtin_; }
    // The file that was read, empty when none opened.
    [[nodiscard]] const std::string& source() const { return source_; }

  private:
    MessageList messages_;
    int index_ = MessageList::first_index;
    bool using_builtin_ = false;
    std::string source_;
};

} // namespace ticker
