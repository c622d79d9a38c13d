// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/detail/model_console.hpp"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace console {

namespace {

// Carries out console calls on a screen model and a tone queue, and reads files byte by byte. Each
// call that alters the screen updates the model first and then calls screen_changed(), so a
// backend that overrides this hook finds the new state in screen(). Tones go straight to the queue
// without touching the screen. Files go through open_regular_file(), which checks the opened
// descriptor and hands it to a buffered reader that ends for good at the first Ctrl-Z, the
// physical end or a read error.
constexpr unsigned char ctrl_z = 26;

class PosixInputFile final : public InputFile {
  public:
    // Takes ownership of fd, which must be open; the destructor closes it, hence no copying.
    explicit PosixInputFile(int fd) : fd_(fd) {}
    PosixInputFile(const PosixInputFile&) = delete;
    PosixInputFile& operator=(const PosixInputFile&) = delete;
    ~PosixInputFile() override { ::close(fd_); }

    std::optional<unsigned char> read_char() override {
        // The end is sticky: later calls return nothing without reading again, even when bytes
        // after a Ctrl-Z are still in the buffer.
        if (at_end_) {
            return std::nullopt;
        }
        if (next_ == filled_ && !refill()) {
            at_end_ = true;
            return std::nullopt;
        }
        const auto ch = static_cast<unsigned char>(buffer_[next_++]);
        if (ch == ctrl_z) {
            at_end_ = true;
            return std::nullopt;
        }
        return ch;
    }

  private:
    // A read error ends the file like its physical end: the reader sees what came before.
    bool refill() {
        for (;;) {
            const ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
            // A signal came before any data was read, so the read is tried again instead of ending
            // the file.
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                return false;
            }
            next_ = 0;
            filled_ = static_cast<std::size_t>(n);
            return true;
        }
    }

    int fd_;
    std::array<char, 4096> buffer_{};
    std::size_t next_ = 0;
    std::size_t filled_ = 0;
    bool at_end_ = false;
};

} // namespace

std::unique_ptr<InputFile> open_regular_file(const std::string& name, std::string& reason) {
    // O_NONBLOCK so that opening a FIFO without a writer returns at once; fstat then refuses it.
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return nullptr;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        // Take the reason before close(), which may itself change errno.
        reason = std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    if (!S_ISREG(info.st_mode)) {
        reason = S_ISDIR(info.st_mode) ? "it is a folder" : "it is not a regular file";
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<PosixInputFile>(fd);
}

std::unique_ptr<InputFile> open_regular_file(const std::string& name) {
    std::string ignored;
    return open_regular_file(name, ignored);
}

void ModelConsole::set_mode_graphics() {
    screen_.set_mode_graphics();
    screen_changed();
}

void ModelConsole::set_mode_text() {
    screen_.set_mode_text();
    screen_changed();
}

void ModelConsole::clear_screen() {
    screen_.clear_screen();
    screen_changed();
}

void ModelConsole::set_color(int color) {
    screen_.set_color(color);
    screen_changed();
}

void ModelConsole::locate(Cell cell) {
    screen_.locate(cell);
    screen_changed();
}

// The model reports how many beeps the text held; they are queued after screen_changed(), so the
// backend learns of the text before the first tone.
void ModelConsole::print_text(std::string_view text, bool line_end) {
    const int beeps = screen_.print_text(text, line_end);
    screen_changed();
    for (int i = 0; i < beeps; ++i) {
        tones_.play_tone(beep_freq_hz, beep_length);
    }
}

void ModelConsole::draw_panel(Pixel top_left, Pixel bottom_right, int fill, int border) {
    screen_.draw_panel(top_left, bottom_right, fill, border);
    screen_changed();
}

void ModelConsole::reserve_area(CellArea area) {
    screen_.reserve_area(area);
    screen_changed();
}

void ModelConsole::play_tone(int freq_hz, double length) {
    tones_.play_tone(freq_hz, length);
}

void ModelConsole::end_program() {
    tones_.stop();
    ended_ = true;
}

std::unique_ptr<InputFile> ModelConsole::open_file(const std::string& name) {
    return open_regular_file(name);
}

std::string ModelConsole::screen_text(Cell from, int length) const {
    std::string text;
    if (from.row < 1 || from.row > screen_.rows() || from.col < 1) {
        return text;
    }
    // Stops at the right edge: with 80 columns, col 78 and length 10 give three characters,
    // columns 78 to 80. A length of zero or less gives an empty string.
    for (int col = from.col; col < from.col + length && col <= screen_.cols(); ++col) {
        text.push_back(static_cast<char>(screen_.cell({from.row, col}).code));
    }
    return text;
}

} // namespace console
