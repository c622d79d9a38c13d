// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Lines of a file descriptor, read in large blocks into one buffer that is allocated once, and of
// a text held in memory. A line ends at "\n", "\r\n" or a lone "\r" (older Mac exports, some
// serial-terminal logs). A line is handed out as a view into the buffer, valid until the next call.

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

namespace esnconv {

// The first "\n" or "\r" in [from, to), or nullptr: eight bytes at a time, as lines of identifiers
// are short and a call of memchr for each costs more than the search.
[[nodiscard]] const char* find_line_end(const char* from, const char* to);

// The lines of a text in memory. The text may come in pieces that follow each other (blocks of a
// file): a "\r" that ends one piece and a "\n" that begins the next are one line end.
class LineSplitter {
  public:
    // after_cr: the text follows a "\r" that ended a line.
    explicit LineSplitter(bool after_cr = false) : after_cr_(after_cr) {}

    // The next line, taken off the front of text with its line end; false when text holds no more.
    // What follows the last line end is a line too.
    bool next(std::string_view& text, std::string_view& line);

  private:
    bool after_cr_;
};

// How many line ends text holds; after_cr as for LineSplitter.
[[nodiscard]] std::size_t count_line_ends(std::string_view text, bool after_cr);

struct Line {
    std::string_view text; // without its line end
    std::size_t number = 0;
    bool too_long = false; // longer than the capacity: text is its beginning, the rest is skipped
};

class LineReader {
  public:
    // before_read runs before every read that may wait, so that output produced so far can be
    // flushed: a person typing lines sees each result at once, a file costs one call per block.
    LineReader(int fd, std::size_t capacity, std::function<void()> before_read);

    // Another input from its start, in the same buffer: many small files cost one buffer.
    void restart(int fd);

    // False at the end of the input or on a read error (then error_number() is non-zero).
    bool next(Line& line);
    [[nodiscard]] int error_number() const { return error_number_; }

  private:
    bool fill();

    int fd_;
    std::size_t capacity_;           // the longest line, without its line end
    std::unique_ptr<char[]> buffer_; // one more than the capacity: room for the line end; not
    std::size_t buffer_size_;        // zeroed, as only what is read is looked at
    std::function<void()> before_read_;
    std::size_t begin_ = 0; // first unread character
    std::size_t end_ = 0;   // end of the characters read
    std::size_t number_ = 0;
    bool eof_ = false;
    bool skipping_ = false; // inside the rest of a line that was too long
    bool after_cr_ = false; // the last line ended in "\r": a "\n" next belongs to it
    int error_number_ = 0;
};

} // namespace esnconv
