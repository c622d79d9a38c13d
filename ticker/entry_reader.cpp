// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#include "ticker/entry_reader.hpp"

#include "ticker/ticker.hpp"

#include <algorithm>
#include <optional>
#include <utility>

namespace ticker {

namespace {

// Turns a stream of bytes into entries. read_all() pulls bytes from a string or a console file and
// gives them to feed(), which passes all but NULs to process(); that moves state_ along, gathers
// text in current_ and calls complete() to put it in done_. An entry has to be taken before the
// next one completes, since done_ holds only one. finish() closes what is still open after the
// last byte, unless the receiver stopped the loop earlier.
constexpr unsigned char nul = 0;
constexpr unsigned char line_feed = 10;
constexpr unsigned char carriage_return = 13;
constexpr unsigned char space = ' ';
constexpr unsigned char tab = 9;
constexpr unsigned char comma = ',';
constexpr unsigned char quote = '"';

// The reading loop shared by strings and files: next() gives the next byte or nothing at the end,
// add() takes an entry and returns false when no more are wanted. Returns whether any byte but NUL
// was read.
template <class Next, class Add>
bool read_all(Next&& next, Add&& add, std::size_t byte_limit, std::size_t entry_limit) {
    EntryReader reader(entry_limit);
    // The count is tested before next() is called, so a limit of 3 reads bytes 0, 1 and 2 and
    // leaves the rest unread. NUL bytes count as well.
    for (std::size_t bytes = 0;; ++bytes) {
        const auto byte = bytes < byte_limit ? next() : std::nullopt;
        if (!byte) {
            if (reader.finish()) {
                add(reader.take());
            }
            return reader.saw_bytes();
        }
        if (reader.feed(*byte) && !add(reader.take())) {
            return true;
        }
    }
}

} // namespace

// A NUL leaves state_ and after_lf_ as they are, so a line feed still pairs with its carriage
// return when NULs stand between them.
bool EntryReader::feed(unsigned char byte) {
    completed_ = false;
    if (byte != nul) {
        saw_bytes_ = true;
        process(byte);
    }
    return completed_;
}

bool EntryReader::finish() {
    completed_ = false;
    switch (state_) {
    case State::between:
        // "a," ends here with one entry counted and gives no second one, but "a,\n" ends in start
        // and gives an empty second entry.
        if (entries_ == 0) {
            complete();
        }
        break;
    case State::after_cr:
        break;
    case State::start:
    case State::unquoted:
    case State::quoted:
    case State::after_quote:
        complete();
        break;
    }
    state_ = State::between;
    return completed_;
}

void EntryReader::process(unsigned char byte) {
    // Read and cleared in one step, so that only the byte directly before counts: "ab\n\rcd" gives
    // "abcd", while "ab\nc\rd" is split into "abc" and "d".
    const bool after_lf = std::exchange(after_lf_, false);
    // Outside quotes these two behave the same in every state.
    if (state_ != State::quoted && state_ != State::after_cr) {
        if (byte == line_feed) {
            if (state_ == State::between) {
                state_ = State::start;
            }
            after_lf_ = true;
            return;
        }
        if (byte == carriage_return && after_lf) {
            return;
        }
    }
    switch (state_) {
    case State::after_cr:
        // Changed before the byte is passed on, so the nested call cannot land here again. The
        // line feed does not set after_lf_, so the last byte of "a\r\n\r" closes an empty entry.
        state_ = State::between;
        if (byte == line_feed) {
            return; // the line feed of a CR LF, which is not a skipped one
        }
        process(byte);
        return;
    case State::between:
        state_ = State::start;
        [[fallthrough]];
    case State::start:
        if (byte == space || byte == tab) {
            return;
        }
        if (byte == quote) {
            state_ = State::quoted;
            return;
        }
        if (byte == carriage_return || byte == comma) {
            break;
        }
        state_ = State::unquoted;
        append(byte);
        return;
    case State::unquoted:
        if (byte == carriage_return || byte == comma) {
            break;
        }
        // A tab takes the other branch and counts as text, so "a \t" keeps both its space and its
        // tab.
        if (byte == space) {
            ++pending_spaces_;
        } else {
            flush_spaces();
            append(byte);
        }
        return;
    case State::quoted:
        if (byte == quote) {
            state_ = State::after_quote;
        } else {
            // Spaces bypass pending_spaces_ here, so those before the closing quote are kept.
            append(byte);
        }
        return;
    case State::after_quote:
        if (byte == space) {
            return;
        }
        if (byte == carriage_return || byte == comma) {
            break;
        }
        // Any other byte begins the next entry.
        complete();
        // The byte cannot be a comma or carriage return here, so the nested call opens an entry
        // but cannot complete a second one.
        state_ = State::between;
        process(byte);
        return;
    }
    // A comma or a carriage return closes the open entry.
    complete();
    state_ = byte == carriage_return ? State::after_cr : State::between;
}

void EntryReader::append(unsigned char byte) {
    if (current_.size() < entry_limit_) {
        current_.push_back(static_cast<char>(byte));
    }
}

void EntryReader::flush_spaces() {
    // With a limit of 5, "ab", ten spaces and "c" leave room for 3: three spaces are added and the
    // "c" is dropped.
    const std::size_t room = entry_limit_ - std::min(entry_limit_, current_.size());
    current_.append(std::min(pending_spaces_, room), ' ');
    pending_spaces_ = 0;
}

void EntryReader::complete() {
    done_ = std::move(current_);
    // A moved-from string has no specified content, so it is emptied before the next entry is
    // gathered.
    current_.clear();
    pending_spaces_ = 0; // trailing spaces are cut
    ++entries_;
    completed_ = true;
}

std::vector<std::string> read_entries(std::string_view bytes, std::size_t max_entries,
                                      std::size_t entry_limit) {
    std::vector<std::string> entries;
    // The receiver below adds before it compares, so without this test a maximum of 0 would still
    // give one entry.
    if (max_entries == 0) {
        return entries;
    }
    std::size_t pos = 0;
    read_all(
        [&]() -> std::optional<unsigned char> {
            if (pos == bytes.size()) {
                return std::nullopt;
            }
            return static_cast<unsigned char>(bytes[pos++]);
        },
        [&](std::string entry) {
            entries.push_back(std::move(entry));
            return entries.size() < max_entries;
        },
        bytes.size(), entry_limit);
    return entries;
}

bool read_messages(console::InputFile& file, MessageList& list, std::size_t byte_limit,
                   std::size_t entry_limit) {
    // True keeps the caller from taking an unread file for one without entries.
    if (list.full()) {
        return true;
    }
    return read_all([&] { return file.read_char(); },
                    [&](std::string entry) {
                        list.add(std::move(entry));
                        return !list.full();
                    },
                    byte_limit, entry_limit);
}

} // namespace ticker
