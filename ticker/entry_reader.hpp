// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Splitting the bytes of the message file into entries. The reader is a state machine fed one
// byte at a time and knows nothing of files, so that every rule can be exercised on a string;
// read_messages() connects it to a console file.
//
// The rules, outside double quotes: an entry ends at a comma or a carriage return (a line feed
// right after that carriage return belongs to it); spaces, tabs and line feeds before an entry are
// dropped; a line feed is skipped wherever it stands, and so is a carriage return right after such
// a line feed; trailing spaces (not tabs) are cut. An entry that begins with a double quote runs
// to the next one (or the end of the file) and keeps commas, carriage returns and line feeds;
// after the closing quote spaces and line feeds are skipped, a comma or carriage return closes the
// entry and any other byte begins the next entry. NUL bytes are dropped everywhere, as if they
// were not there. The end of the file closes the open entry; an empty file gives one empty entry.

#include "console/console.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ticker {

class MessageList;

// Longest entry kept; the rest of a longer entry is passed over.
inline constexpr std::size_t max_entry_chars = 32767;
// Reading stops after this many bytes, as at the end of the file, so that start-up stays short.
inline constexpr std::size_t max_file_bytes = std::size_t{16} * 1024 * 1024;

class EntryReader {
  public:
    explicit EntryReader(std::size_t entry_limit = max_entry_chars) : entry_limit_(entry_limit) {}

    // Takes the next byte of the file. Returns true when this byte completed an entry, which
    // take() then hands over; no byte completes more than one.
    bool feed(unsigned char byte);
    // The end of the file. Returns true when it completed an entry: the open one, or the single
    // empty entry of a file without any byte.
    bool finish();
    // The entry completed last.
    [[nodiscard]] std::string take() { return std::move(done_); }
    // Whether any byte but NUL came before the end: only a file without one holds no entry at
    // all (its one empty entry stands for nothing).
    [[nodiscard]] bool saw_bytes() const { return saw_bytes_; }

  private:
    enum class State {
        between,    // no entry open; the next byte begins one
        after_cr,   // an entry just ended at a carriage return; a line feed now is part of it
        start,      // an entry is open and nothing of it is kept yet
        unquoted,   // inside an entry without quotes
        quoted,     // inside a quoted entry
        after_quote // after the closing quote of a quoted entry
    };

    void process(unsigned char byte);
    void append(unsigned char byte);
    void flush_spaces();
    void complete();

    std::size_t entry_limit_;
    State state_ = State::between;
    bool after_lf_ = false; // the byte before was a skipped line feed
    bool completed_ = false;
    bool saw_bytes_ = false;
    std::size_t entries_ = 0;
    std::size_t pending_spaces_ = 0; // spaces kept only if something but spaces follows
    std::string current_;
    std::string done_;
};

// The entries of a byte string, at most max_entries of them; for tests and tools.
[[nodiscard]] std::vector<std::string> read_entries(std::string_view bytes,
                                                    std::size_t max_entries = 255,
                                                    std::size_t entry_limit = max_entry_chars);

// Reads entries from file into list until its end, until byte_limit bytes have been read (taken
// as the end), or until the list is full, whichever comes first. Returns false when the file held
// no entry at all (no byte but NULs before its end); the list then has the one empty entry.
bool read_messages(console::InputFile& file, MessageList& list,
                   std::size_t byte_limit = max_file_bytes,
                   std::size_t entry_limit = max_entry_chars);

} // namespace ticker
