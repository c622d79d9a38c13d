#pragma once
// Lines of a file descriptor, read in large blocks into one buffer that is allocated once. A line
// is handed out as a view into the buffer, valid until the next call.

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

namespace esnconv {

struct Line {
    std::string_view text; // without its line end ("\n" or "\r\n")
    std::size_t number = 0;
    bool too_long = false; // longer than the capacity: text is its beginning, the rest is skipped
};

class LineReader {
  public:
    // before_read runs before every read that may wait, so that output produced so far can be
    // flushed: a person typing lines sees each result at once, a file costs one call per block.
    LineReader(int fd, std::size_t capacity, std::function<void()> before_read);

    // False at the end of the input or on a read error (then error_number() is non-zero).
    bool next(Line& line);
    [[nodiscard]] int error_number() const { return error_number_; }

  private:
    bool fill();

    int fd_;
    std::size_t capacity_;     // the longest line, counting a "\r" before its "\n"
    std::vector<char> buffer_; // one more than the capacity: room for the line end
    std::function<void()> before_read_;
    std::size_t begin_ = 0; // first unread character
    std::size_t end_ = 0;   // end of the characters read
    std::size_t number_ = 0;
    bool eof_ = false;
    bool skipping_ = false; // inside the rest of a line that was too long
    int error_number_ = 0;
};

} // namespace esnconv
