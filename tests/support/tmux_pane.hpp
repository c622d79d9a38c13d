// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A program in a real terminal for tests: a tmux server of the test's own (socket) runs it in
// its one pane, the test types keys and resizes the window through tmux, and reads the screen
// back with capture-pane, the colours included. Waits poll the screen with a bounded timeout.

#include "support/process.hpp"
#include "support/temp_dir.hpp"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace test_support {

using namespace std::chrono_literals;

inline std::optional<std::string> read_file(const std::filesystem::path& path) {
    std::ifstream in(path);
    if (!in) {
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// --- reading tmux's screen ----------------------------------------------------------------

inline std::u32string decode_utf8(std::string_view bytes) {
    std::u32string out;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        const int len = b < 0x80 ? 1 : b < 0xe0 ? 2 : b < 0xf0 ? 3 : 4;
        char32_t ch = len == 1 ? b : len == 2 ? (b & 0x1f) : len == 3 ? (b & 0x0f) : (b & 0x07);
        for (int k = 1; k < len && i + static_cast<std::size_t>(k) < bytes.size(); ++k) {
            ch = (ch << 6) |
                 (static_cast<unsigned char>(bytes[i + static_cast<std::size_t>(k)]) & 0x3f);
        }
        out += ch;
        i += static_cast<std::size_t>(len);
    }
    return out;
}

inline std::string encode_utf8(std::u32string_view text) {
    std::string out;
    for (const char32_t ch : text) {
        if (ch < 0x80) {
            out += static_cast<char>(ch);
        } else if (ch < 0x800) {
            out += static_cast<char>(0xc0 | (ch >> 6));
            out += static_cast<char>(0x80 | (ch & 0x3f));
        } else {
            out += static_cast<char>(0xe0 | (ch >> 12));
            out += static_cast<char>(0x80 | ((ch >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (ch & 0x3f));
        }
    }
    return out;
}

inline std::vector<std::u32string> split_lines(const std::string& text) {
    std::vector<std::u32string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(decode_utf8(line));
    }
    return lines;
}

// The text at a line and column of a captured screen, or less where the line is shorter.
inline std::string text_at(const std::vector<std::u32string>& lines, std::size_t line,
                           std::size_t col, std::size_t len) {
    if (line >= lines.size() || col >= lines[line].size()) {
        return {};
    }
    return encode_utf8(std::u32string_view(lines[line]).substr(col, len));
}

// A cell of a screen captured with its attributes: colours as terminal colour indices, -1 for
// the terminal's default.
struct StyledCell {
    char32_t ch = U' ';
    int fg = -1;
    int bg = -1;
    bool bold = false;
    bool reverse = false;
};
using StyledScreen = std::vector<std::vector<StyledCell>>;

inline void apply_sgr(const std::vector<int>& params, StyledCell& style) {
    if (params.empty()) {
        style = StyledCell{};
        return;
    }
    for (std::size_t i = 0; i < params.size(); ++i) {
        const int p = params[i];
        // 38;5;n and 48;5;n name an indexed colour; 38;2;r;g;b is none of the terminal's.
        const auto extended_colour = [&]() {
            if (i + 2 < params.size() && params[i + 1] == 5) {
                i += 2;
                return params[i];
            }
            if (i + 4 < params.size() && params[i + 1] == 2) {
                i += 4;
            }
            return -2;
        };
        if (p == 7) {
            style.reverse = true;
        } else if (p == 27) {
            style.reverse = false;
        } else if (p == 0) {
            style = StyledCell{};
        } else if (p == 1) {
            style.bold = true;
        } else if (p == 22) {
            style.bold = false;
        } else if (p >= 30 && p <= 37) {
            style.fg = p - 30;
        } else if (p == 38) {
            style.fg = extended_colour();
        } else if (p == 39) {
            style.fg = -1;
        } else if (p >= 40 && p <= 47) {
            style.bg = p - 40;
        } else if (p == 48) {
            style.bg = extended_colour();
        } else if (p == 49) {
            style.bg = -1;
        } else if (p >= 90 && p <= 97) {
            style.fg = p - 90 + 8;
        } else if (p >= 100 && p <= 107) {
            style.bg = p - 100 + 8;
        }
    }
}

// Reads capture-pane -e output the way a terminal would: SGR sequences change the style of the
// characters after them, across line ends too.
inline StyledScreen parse_styled(const std::string& bytes) {
    const std::u32string text = decode_utf8(bytes);
    StyledScreen screen(1);
    StyledCell style;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t ch = text[i];
        if (ch == 0x1b && i + 1 < text.size() && text[i + 1] == U'[') {
            std::size_t j = i + 2;
            std::vector<int> params;
            int value = -1;
            for (; j < text.size() && (text[j] < 0x40 || text[j] > 0x7e); ++j) {
                if (text[j] >= U'0' && text[j] <= U'9') {
                    value = (value < 0 ? 0 : value * 10) + static_cast<int>(text[j] - U'0');
                } else if (text[j] == U';' || text[j] == U':') {
                    params.push_back(value < 0 ? 0 : value);
                    value = -1;
                }
            }
            if (value >= 0) {
                params.push_back(value);
            }
            if (j < text.size() && text[j] == U'm') {
                apply_sgr(params, style);
            }
            i = j;
        } else if (ch == U'\n') {
            screen.emplace_back();
        } else {
            StyledCell cell = style;
            cell.ch = ch;
            screen.back().push_back(cell);
        }
    }
    return screen;
}

inline std::optional<StyledCell> styled_at(const StyledScreen& screen, std::size_t line,
                                           std::size_t col) {
    if (line >= screen.size() || col >= screen[line].size()) {
        return std::nullopt;
    }
    return screen[line][col];
}

// --- a tmux server with the program in its one pane ----------------------------------------

struct Scenario {
    std::string program;           // the program the pane runs
    std::string tmux = "tmux";     // the tmux to run it under
    std::vector<std::string> args; // the program's arguments
    std::vector<std::string> env;  // NAME=value, exported for it besides TERM and LC_ALL
    std::string cwd;               // where it starts; the test's folder when empty
    std::string term = "xterm-256color";
    std::string locale = "C.UTF-8";
    int width = 100;
    int height = 35;
    bool ignore_hangup = false; // so that closing the terminal ends the input instead
    // A sanitizer's report goes to the file "sanitizer.*" in the test's folder, not over the
    // screen that the test reads.
    bool sanitizer_report_to_file = false;
};

inline constexpr auto wait_limit = 20s; // generous for the sanitizer build

class TmuxPane {
  public:
    explicit TmuxPane(const Scenario& scenario) : tmux_(scenario.tmux) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        socket_ = "parvonite-" + std::to_string(::getpid()) + "-" + info->name();
        for (char& ch : socket_) {
            if (ch == '/') {
                ch = '_';
            }
        }
        const auto config = dir_ / "tmux.conf";
        std::ofstream(config) << "set -g status off\n"
                                 "set -g default-terminal screen\n";
        config_ = config.string();

        // The pane's shell records the terminal's mode before and after the program and the
        // program's exit status, then stays so that the screen can be read. Ctrl-C interrupts the
        // whole pane: the trap keeps the shell alive to report.
        const auto script = dir_ / "run.sh";
        std::ostringstream exports;
        for (const std::string& assignment : scenario.env) {
            exports << "export " << shell_word(assignment) << "\n";
        }
        std::string args;
        for (const std::string& arg : scenario.args) {
            args += ' ' + shell_word(arg);
        }
        std::ofstream(script) << (scenario.ignore_hangup ? "trap '' HUP\n" : "") << "d='"
                              << dir_.path().string() << "'\n"
                              << "cd "
                              << shell_word(scenario.cwd.empty() ? dir_.path().string()
                                                                 : scenario.cwd)
                              << "\n"
                              // The test's own environment must not turn the colours off.
                              << "unset NO_COLOR\n"
                              << exports.str()
                              << (scenario.sanitizer_report_to_file
                                      ? "export ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}"
                                        "log_path=$d/sanitizer\"\n"
                                      : "")
                              << "export TERM='" << scenario.term << "'\n"
                              << "export LC_ALL='" << scenario.locale << "'\n"
                              << R"(trap : INT
ulimit -c 0
printf 'before the demo\n'
stty -g > "$d/stty-before"
sh -c 'echo $$ > "$0/pid"; exec "$@"' "$d" )" +
                                     shell_word(scenario.program) + args + R"(
echo $? > "$d/status.part"
stty -g > "$d/stty-after" 2>/dev/null
mv "$d/status.part" "$d/status"
printf 'after the demo\n'
exec sleep 600
)";
        tmux({"new-session", "-d", "-s", "demo", "-x", std::to_string(scenario.width), "-y",
              std::to_string(scenario.height), "sh " + script.string()});
        socket_path_ = format("#{socket_path}");
        pane_pid_ = format("#{pane_pid}");
    }
    TmuxPane(const TmuxPane&) = delete;
    TmuxPane& operator=(const TmuxPane&) = delete;
    ~TmuxPane() {
        // A shell that ignores hangups outlives the server; it has become the final sleep.
        if (const int pane = std::atoi(pane_pid_.c_str()); pane > 0) {
            ::kill(pane, SIGKILL);
        }
        tmux({"kill-server"});
        // The server leaves its socket behind.
        if (!socket_path_.empty()) {
            std::error_code ignored;
            std::filesystem::remove(socket_path_, ignored);
        }
        // A demo that outlived its terminal (a failed test) must not linger.
        if (const auto pid = demo_pid(); pid && *pid > 0) {
            ::kill(*pid, SIGKILL);
        }
    }

    CommandResult tmux(std::vector<std::string> args) const {
        args.insert(args.begin(), {tmux_, "-L", socket_, "-f", config_});
        return run_command(args);
    }

    void send_keys(const std::string& key) const { tmux({"send-keys", "-t", "demo", key}); }
    void send_literal(const std::string& text) const {
        tmux({"send-keys", "-t", "demo", "-l", text});
    }
    void resize(int width, int height) const {
        tmux({"resize-window", "-t", "demo", "-x", std::to_string(width), "-y",
              std::to_string(height)});
    }

    [[nodiscard]] std::string capture() const {
        return tmux({"capture-pane", "-p", "-t", "demo"}).out;
    }
    [[nodiscard]] std::vector<std::u32string> lines() const { return split_lines(capture()); }
    // Blanks at a line's end are left out, whatever their ground.
    [[nodiscard]] StyledScreen styled() const {
        return parse_styled(tmux({"capture-pane", "-p", "-e", "-t", "demo"}).out);
    }
    // The pane's terminal modes, as tmux keeps them.
    [[nodiscard]] std::string format(const std::string& format_string) const {
        auto out = tmux({"display-message", "-p", "-t", "demo", format_string}).out;
        while (!out.empty() && out.back() == '\n') {
            out.pop_back();
        }
        return out;
    }

    // Polls until the condition holds or the time is up; says whether it held.
    bool wait_for(const std::function<bool()>& condition) const {
        const auto deadline = std::chrono::steady_clock::now() + wait_limit;
        while (std::chrono::steady_clock::now() < deadline) {
            if (condition()) {
                return true;
            }
            std::this_thread::sleep_for(20ms);
        }
        return condition();
    }
    bool wait_for_text(const std::string& text) const {
        return wait_for([&] { return capture().find(text) != std::string::npos; });
    }

    // Waits until the program in the pane has read all that was typed: the terminal's input
    // queue is empty.
    bool wait_until_input_read() const {
        const std::string tty = format("#{pane_tty}");
        const int fd = ::open(tty.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
        if (fd < 0) {
            return false;
        }
        const bool drained = wait_for([fd] {
            int pending = 0;
            return ::ioctl(fd, FIONREAD, &pending) == 0 && pending == 0;
        });
        ::close(fd);
        return drained;
    }

    // The demo's exit status as the shell saw it (128 + n after signal n), once it has ended.
    [[nodiscard]] std::optional<int> wait_for_status() const {
        std::optional<std::string> status;
        wait_for([&] { return (status = read_file(dir_ / "status")).has_value(); });
        if (!status) {
            return std::nullopt;
        }
        return std::stoi(*status);
    }
    [[nodiscard]] std::optional<pid_t> demo_pid() const {
        const auto text = read_file(dir_ / "pid");
        if (!text || text->empty()) {
            return std::nullopt;
        }
        return static_cast<pid_t>(std::stol(*text));
    }
    [[nodiscard]] std::optional<std::string> file(const std::string& name) const {
        return read_file(dir_ / name);
    }

    [[nodiscard]] const std::filesystem::path& dir() const { return dir_.path(); }

  private:
    // A word for the shell, in single quotes.
    static std::string shell_word(const std::string& word) {
        std::string quoted = "'";
        for (const char ch : word) {
            quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
        }
        return quoted + "'";
    }

    std::string tmux_;
    TempDir dir_;
    std::string socket_;
    std::string socket_path_;
    std::string pane_pid_;
    std::string config_;
};

} // namespace test_support
