// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
// The terminal backend in a real terminal: terminal_demo runs in a tmux pane, the test types
// keys and resizes the window through tmux, and reads the screen back with capture-pane, the
// colours included. Every test has its own tmux server (socket) and folder, so that they can
// run in parallel. Waits poll the screen with a bounded timeout.

#include "console/terminal/terminal_console.hpp"
#include "support/temp_dir.hpp"

#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using test_support::TempDir;

// --- running commands ---------------------------------------------------------------------

struct CommandResult {
    int status = -1; // the exit code, or -1 when the command did not exit normally
    std::string out; // standard output
};

CommandResult run_command(const std::vector<std::string>& argv) {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) {
        return {};
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipe_fds[1], STDOUT_FILENO);
        const int null_fd = ::open("/dev/null", O_RDWR);
        ::dup2(null_fd, STDIN_FILENO);
        ::dup2(null_fd, STDERR_FILENO);
        ::close(pipe_fds[0]);
        ::close(pipe_fds[1]);
        std::vector<char*> args;
        for (const auto& arg : argv) {
            args.push_back(const_cast<char*>(arg.c_str()));
        }
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(pipe_fds[1]);
    CommandResult result;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        result.out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipe_fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::optional<std::string> read_file(const std::filesystem::path& path) {
    std::ifstream in(path);
    if (!in) {
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// --- reading tmux's screen ----------------------------------------------------------------

std::u32string decode_utf8(std::string_view bytes) {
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

std::string encode_utf8(std::u32string_view text) {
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

std::vector<std::u32string> split_lines(const std::string& text) {
    std::vector<std::u32string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(decode_utf8(line));
    }
    return lines;
}

// The text at a line and column of a captured screen, or less where the line is shorter.
std::string text_at(const std::vector<std::u32string>& lines, std::size_t line, std::size_t col,
                    std::size_t len) {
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
};
using StyledScreen = std::vector<std::vector<StyledCell>>;

void apply_sgr(const std::vector<int>& params, StyledCell& style) {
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
        if (p == 0) {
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
StyledScreen parse_styled(const std::string& bytes) {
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

std::optional<StyledCell> styled_at(const StyledScreen& screen, std::size_t line, std::size_t col) {
    if (line >= screen.size() || col >= screen[line].size()) {
        return std::nullopt;
    }
    return screen[line][col];
}

// --- a tmux server with the demo in its one pane -------------------------------------------

struct Scenario {
    std::string term = "xterm-256color";
    std::string locale = "C.UTF-8";
    int width = 100;
    int height = 35;
    bool ignore_hangup = false; // so that closing the terminal ends the input instead
    std::string demo_argument;  // given to the demo when not empty
    // A sanitizer's report goes to the file "sanitizer.*" in the test's folder, not over the
    // screen that the test reads.
    bool sanitizer_report_to_file = false;
};

constexpr auto wait_limit = 20s; // generous for the sanitizer build

class DemoInTmux {
  public:
    explicit DemoInTmux(const Scenario& scenario) {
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

        // The pane's shell records the terminal's mode before and after the demo and the
        // demo's exit status, then stays so that the screen can be read. Ctrl-C interrupts the
        // whole pane: the trap keeps the shell alive to report.
        const auto script = dir_ / "run.sh";
        std::ofstream(script) << (scenario.ignore_hangup ? "trap '' HUP\n" : "") << "d='"
                              << dir_.path().string() << "'\n"
                              << "demo='" << PARVONITE_TERMINAL_DEMO << "'\n"
                              << "arg='" << scenario.demo_argument << "'\n"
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
sh -c 'echo $$ > "$0/pid"; exec "$1" ${2:+"$2"}' "$d" "$demo" "$arg"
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
    DemoInTmux(const DemoInTmux&) = delete;
    DemoInTmux& operator=(const DemoInTmux&) = delete;
    ~DemoInTmux() {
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
        args.insert(args.begin(), {PARVONITE_TMUX, "-L", socket_, "-f", config_});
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

  private:
    TempDir dir_;
    std::string socket_;
    std::string socket_path_;
    std::string pane_pid_;
    std::string config_;
};

// Where a cell of the 80 x 30 screen appears in the pane: centred.
struct Origin {
    std::size_t line;
    std::size_t col;
};
Origin cell_position(int width, int height, int row, int col) {
    return {static_cast<std::size_t>((height - 30) / 2 + row - 1),
            static_cast<std::size_t>((width - 80) / 2 + col - 1)};
}

// The PC colour index's ANSI colour, as the terminal is expected to show it.
constexpr int ansi_of_pc[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

// After the demo has ended: the normal screen is back with its modes reset, the shell's mode
// is as before, and the text written after the demo has no leftover colour.
void expect_terminal_restored(const DemoInTmux& demo) {
    EXPECT_TRUE(demo.wait_for_text("after the demo"));
    EXPECT_EQ(demo.format("#{alternate_on} #{cursor_flag} #{keypad_cursor_flag} #{keypad_flag}"),
              "0 1 0 0")
        << "alternate screen, cursor visible, cursor keys and keypad in application mode";
    const auto before = demo.file("stty-before");
    const auto after = demo.file("stty-after");
    ASSERT_TRUE(before && after);
    EXPECT_EQ(*after, *before) << "terminal mode (stty -g) before and after the demo";

    const auto lines = demo.lines();
    EXPECT_EQ(text_at(lines, 0, 0, 15), "before the demo") << demo.capture();
    const StyledScreen styled = demo.styled();
    for (std::size_t line = 0; line < lines.size(); ++line) {
        if (encode_utf8(lines[line]).starts_with("after the demo")) {
            for (std::size_t col = 0; col < 14; ++col) {
                const auto cell = styled_at(styled, line, col);
                ASSERT_TRUE(cell);
                EXPECT_EQ(cell->fg, -1) << "column " << col;
                EXPECT_EQ(cell->bg, -1) << "column " << col;
                EXPECT_FALSE(cell->bold) << "column " << col;
            }
        }
    }
}

class TerminalInTmux : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::string_view(PARVONITE_TMUX).empty()) {
            GTEST_SKIP() << "tmux was not found when the build was configured";
        }
    }
};

TEST_F(TerminalInTmux, ShowsTheScreenReadsKeysAndRestoresTheTerminal) {
    const Scenario scenario;
    DemoInTmux demo(scenario);
    ASSERT_TRUE(demo.wait_for_text("Ready")) << demo.capture();

    const auto at = [&](int row, int col) {
        return cell_position(scenario.width, scenario.height, row, col);
    };
    auto lines = demo.lines();
    const auto hello = at(6, 13);
    EXPECT_EQ(text_at(lines, hello.line, hello.col, 5), "Hello") << demo.capture();
    const auto smiley = at(8, 40);
    EXPECT_EQ(text_at(lines, smiley.line, smiley.col, 1), "\u263a") << demo.capture();
    const auto hostile = at(14, 1);
    EXPECT_EQ(text_at(lines, hostile.line, hostile.col, 23),
              "\u2190[?1049l\u2190]2;pwned\u2190\\\u00a231m")
        << demo.capture();
    EXPECT_EQ(demo.format("#{alternate_on}"), "1") << "the escape text left the screen";
    EXPECT_NE(demo.format("#{pane_title}"), "pwned") << "the escape text set the title";

    const StyledScreen styled = demo.styled();
    for (int i = 0; i < 5; ++i) {
        const auto cell = styled_at(styled, hello.line, hello.col + static_cast<std::size_t>(i));
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->fg, 11) << "yellow text, character " << i;
        EXPECT_EQ(cell->bg, 0) << "text fills its cell with black, character " << i;
    }
    // The panel covers columns 11-30 of rows 5-7; its border is too thin to colour a cell.
    for (int row = 5; row <= 7; ++row) {
        for (int col = 10; col <= 31; ++col) {
            const auto pos = at(row, col);
            const bool on_panel = col >= 11 && col <= 30;
            const bool text = row == 6 && col >= 13 && col <= 17;
            const auto cell = styled_at(styled, pos.line, pos.col);
            if (!cell) {
                ADD_FAILURE() << "no cell at row " << row << ", column " << col;
                continue;
            }
            EXPECT_EQ(cell->bg, on_panel && !text ? 8 : 0) << "row " << row << ", column " << col;
        }
    }
    const auto palette_row = at(12, 1);
    for (int c = 0; c < 16; ++c) {
        const auto cell =
            styled_at(styled, palette_row.line, palette_row.col + static_cast<std::size_t>(c));
        ASSERT_TRUE(cell) << "PC colour " << c;
        EXPECT_EQ(cell->fg, ansi_of_pc[c]) << "PC colour " << c;
        EXPECT_EQ(cell->bg, 0) << "PC colour " << c;
        EXPECT_FALSE(cell->bold) << "PC colour " << c;
    }

    // Keys as tmux sends them for this terminal type; the demo shows each key's codes.
    const struct {
        std::string key;
        bool literal;
        std::string codes;
    } keys[] = {
        {"Up", false, "0 72"},       {"Left", false, "0 75"},   {"Home", false, "0 71"},
        {"End", false, "0 79"},      {"PPage", false, "0 73"},  {"DC", false, "0 83"},
        {"F1", false, "0 59"},       {"F5", false, "0 63"},     {"F12", false, "0 134"},
        {"C-Right", false, "0 116"}, {"M-x", false, "0 45"},    {"Enter", false, "13"},
        {"C-j", false, "13"},        {"BSpace", false, "8"},    {"Tab", false, "9"},
        {"a", false, "65"}, // Caps Lock is on
        {"Z", false, "90"},          {"7", false, "55"},        {"+", false, "43"},
        {"\u00e9", true, "130"},     {"\x1b[99~", true, "0 0"}, // a sequence no terminal
                                                                // description knows
    };
    int count = 0;
    const auto key_line = at(20, 1);
    for (const auto& k : keys) {
        ++count;
        if (k.literal) {
            demo.send_literal(k.key);
        } else {
            demo.send_keys(k.key);
        }
        const std::string expected = "Key " + std::to_string(count) + ": " + k.codes + ".";
        EXPECT_TRUE(demo.wait_for([&] {
            return text_at(demo.lines(), key_line.line, key_line.col, expected.size()) == expected;
        })) << "key "
            << k.key << ": expected " << expected << "\n"
            << demo.capture();
    }

    demo.resize(60, 20);
    EXPECT_TRUE(demo.wait_for_text("It needs 80 x 30 and has 60 x 20")) << demo.capture();
    demo.send_keys("5"); // not for a form the user cannot see
    ASSERT_TRUE(demo.wait_until_input_read());
    demo.resize(scenario.width, scenario.height);
    EXPECT_TRUE(demo.wait_for([&] {
        return text_at(demo.lines(), hello.line, hello.col, 5) == "Hello";
    })) << demo.capture();
    const std::string last_key = "Key " + std::to_string(count) + ": 0 0.";
    EXPECT_EQ(text_at(demo.lines(), key_line.line, key_line.col, last_key.size()), last_key)
        << "a key typed while the terminal was too small reached the program";

    demo.send_keys("Escape");
    EXPECT_EQ(demo.wait_for_status(), 0);
    expect_terminal_restored(demo);
    lines = demo.lines();
    EXPECT_EQ(text_at(lines, 1, 0, 31), "Goodbye from the terminal demo.") << demo.capture();
    EXPECT_EQ(text_at(lines, 2, 0, 14), "after the demo") << demo.capture();
}

// A key that ends an escape sequence the library does not know, by not belonging to it, is
// read again as a key of its own: Enter after "Esc [ 1" is the second key, Enter.
TEST_F(TerminalInTmux, AKeyThatCutsAnUnknownSequenceShortStillArrives) {
    const Scenario scenario;
    DemoInTmux demo(scenario);
    ASSERT_TRUE(demo.wait_for_text("Ready")) << demo.capture();
    demo.send_literal("\x1b[1\r");
    const auto key_line = cell_position(scenario.width, scenario.height, 20, 1);
    const std::string expected = "Key 2: 13.";
    EXPECT_TRUE(demo.wait_for([&] {
        return text_at(demo.lines(), key_line.line, key_line.col, expected.size()) == expected;
    })) << demo.capture();
    demo.send_keys("Escape");
    EXPECT_EQ(demo.wait_for_status(), 0);
}

TEST_F(TerminalInTmux, WithoutUtf8AndWithEightColoursShowsStandInsAndBold) {
    Scenario scenario;
    scenario.term = "xterm";
    scenario.locale = "C";
    DemoInTmux demo(scenario);
    ASSERT_TRUE(demo.wait_for_text("Ready")) << demo.capture();
    const auto at = [&](int row, int col) {
        return cell_position(scenario.width, scenario.height, row, col);
    };
    const auto lines = demo.lines();
    const auto smiley = at(8, 40);
    EXPECT_EQ(text_at(lines, smiley.line, smiley.col, 1), "o") << demo.capture();
    const auto hostile = at(14, 1);
    EXPECT_EQ(text_at(lines, hostile.line, hostile.col, 23), "<[?1049l<]2;pwned<\\c31m")
        << demo.capture();

    const StyledScreen styled = demo.styled();
    const auto hello = at(6, 13);
    const auto cell = styled_at(styled, hello.line, hello.col);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->ch, U'H');
    EXPECT_EQ(cell->fg, 3) << "yellow is bold brown";
    EXPECT_TRUE(cell->bold);
    const auto palette_row = at(12, 1);
    for (int c = 0; c < 16; ++c) {
        const auto pc =
            styled_at(styled, palette_row.line, palette_row.col + static_cast<std::size_t>(c));
        ASSERT_TRUE(pc) << "PC colour " << c;
        EXPECT_EQ(pc->fg, ansi_of_pc[c] & 7) << "PC colour " << c;
        EXPECT_EQ(pc->bold, c >= 8) << "PC colour " << c;
    }

    demo.send_keys("Escape");
    EXPECT_EQ(demo.wait_for_status(), 0);
    expect_terminal_restored(demo);
    EXPECT_EQ(text_at(demo.lines(), 1, 0, 31), "Goodbye from the terminal demo.");
}

TEST_F(TerminalInTmux, TooSmallAtStartShowsTheSizesAndEscStillLeaves) {
    Scenario scenario;
    scenario.width = 60;
    scenario.height = 20;
    DemoInTmux demo(scenario);
    EXPECT_TRUE(demo.wait_for_text("It needs 80 x 30 and has 60 x 20")) << demo.capture();
    EXPECT_EQ(demo.capture().find("Hello"), std::string::npos) << demo.capture();
    demo.send_keys("Escape");
    EXPECT_EQ(demo.wait_for_status(), 0);
    expect_terminal_restored(demo);
}

TEST_F(TerminalInTmux, EndOfInputEndsTheProgramLikeEsc) {
    Scenario scenario;
    scenario.ignore_hangup = true; // the demo then sees the closed terminal as end of input
    DemoInTmux demo(scenario);
    ASSERT_TRUE(demo.wait_for_text("Ready")) << demo.capture();
    demo.tmux({"kill-pane", "-t", "demo"});
    EXPECT_EQ(demo.wait_for_status(), 0) << "the demo ended through its Esc path";
}

// CPU time that a process has used so far, from /proc.
std::optional<std::chrono::duration<double>> cpu_time(pid_t pid) {
    const auto stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    if (!stat) {
        return std::nullopt;
    }
    // The command name in parentheses may hold spaces; the fields after it are plain.
    std::istringstream fields(stat->substr(stat->rfind(')') + 2));
    std::string field;
    long ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14 || i == 15) { // utime, stime
            ticks += std::stol(field);
        }
    }
    return std::chrono::duration<double>(static_cast<double>(ticks) /
                                         static_cast<double>(::sysconf(_SC_CLK_TCK)));
}

TEST_F(TerminalInTmux, WaitingForKeysLeavesTheCpuIdle) {
    DemoInTmux demo(Scenario{});
    ASSERT_TRUE(demo.wait_for_text("Ready")) << demo.capture();
    const auto pid = demo.demo_pid();
    ASSERT_TRUE(pid);
    const auto cpu_before = cpu_time(*pid);
    const auto wall_before = std::chrono::steady_clock::now();
    // Real time has to pass here: what is measured is how the demo waits for the terminal.
    std::this_thread::sleep_for(1s);
    const auto cpu_after = cpu_time(*pid);
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wall_before;
    ASSERT_TRUE(cpu_before && cpu_after);
    // A poll that spins would take all of it; waiting for the terminal takes a few percent.
    EXPECT_LT((*cpu_after - *cpu_before).count(), 0.3 * wall.count());
    demo.send_keys("Escape");
    EXPECT_EQ(demo.wait_for_status(), 0);
}

struct SignalCase {
    const char* name;
    int signal;          // sent with kill, or 0 when typed
    const char* key;     // typed instead, for the terminal to turn into a signal
    int expected_status; // as the shell reports it; -1: any failure
};

void PrintTo(const SignalCase& c, std::ostream* out) {
    *out << c.name;
}

class TerminalSignals : public TerminalInTmux, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(TerminalSignals, RestoreTheTerminalAndEndWithTheSignal) {
    const SignalCase& c = GetParam();
    DemoInTmux demo(Scenario{});
    ASSERT_TRUE(demo.wait_for_text("Ready")) << demo.capture();
    if (c.signal != 0) {
        const auto pid = demo.demo_pid();
        ASSERT_TRUE(pid);
        ASSERT_EQ(::kill(*pid, c.signal), 0);
    } else {
        demo.send_keys(c.key);
    }
    const auto status = demo.wait_for_status();
    ASSERT_TRUE(status) << demo.capture();
    if (c.expected_status >= 0) {
        EXPECT_EQ(*status, c.expected_status);
    } else {
        EXPECT_NE(*status, 0);
    }
    expect_terminal_restored(demo);
    EXPECT_EQ(demo.capture().find("Hello"), std::string::npos) << demo.capture();
}

#ifdef PARVONITE_TEST_SANITIZED
// The sanitizer's own handler reports the crash and ends the program its way.
constexpr int segv_status = -1;
#else
constexpr int segv_status = 128 + SIGSEGV;
#endif

INSTANTIATE_TEST_SUITE_P(Signals, TerminalSignals,
                         ::testing::Values(SignalCase{"SIGINT", SIGINT, "", 128 + SIGINT},
                                           SignalCase{"CtrlC", 0, "C-c", 128 + SIGINT},
                                           SignalCase{"SIGTERM", SIGTERM, "", 128 + SIGTERM},
                                           SignalCase{"SIGHUP", SIGHUP, "", 128 + SIGHUP},
                                           SignalCase{"SIGQUIT", SIGQUIT, "", 128 + SIGQUIT},
                                           SignalCase{"SIGABRT", SIGABRT, "", 128 + SIGABRT},
                                           SignalCase{"SIGSEGV", SIGSEGV, "", segv_status}),
                         [](const ::testing::TestParamInfo<SignalCase>& info) {
                             return info.param.name;
                         });

// A stack overflow leaves no stack to run a handler on but the alternate one.
TEST_F(TerminalInTmux, AStackOverflowStillRestoresTheTerminal) {
    Scenario scenario;
    scenario.demo_argument = "--overflow-on-bang";
    scenario.sanitizer_report_to_file = true; // the report of a deep stack is long
    DemoInTmux demo(scenario);
    ASSERT_TRUE(demo.wait_for_text("Ready")) << demo.capture();
    demo.send_literal("!");
    const auto status = demo.wait_for_status();
    ASSERT_TRUE(status) << demo.capture();
    if (segv_status >= 0) {
        EXPECT_EQ(*status, segv_status);
    } else {
        // The sanitizer's handler, which the terminal's handed the signal on to, reports it.
        EXPECT_NE(*status, 0);
        const auto pid = demo.demo_pid();
        ASSERT_TRUE(pid);
        const auto report = demo.file("sanitizer." + std::to_string(*pid));
        ASSERT_TRUE(report) << "no sanitizer report";
        EXPECT_NE(report->find("stack-overflow"), std::string::npos) << *report;
    }
    expect_terminal_restored(demo);
    EXPECT_EQ(demo.capture().find("Hello"), std::string::npos) << demo.capture();
}

// Not a terminal: the factory says so and leaves the process as it was.
TEST(TerminalConsoleOpen, RefusesWhenNotATerminalAndTouchesNothing) {
    const int saved_in = ::dup(STDIN_FILENO);
    const int saved_out = ::dup(STDOUT_FILENO);
    std::fflush(stdout);
    const int null_fd = ::open("/dev/null", O_RDWR);
    ::dup2(null_fd, STDIN_FILENO);
    ::dup2(null_fd, STDOUT_FILENO);
    ::close(null_fd);

    const std::string locale_before = std::setlocale(LC_CTYPE, nullptr);
    struct sigaction int_before {};
    ::sigaction(SIGINT, nullptr, &int_before);

    console::SteadyClock clock;
    console::SilentSink sink;
    std::string error;
    const auto con = console::open_terminal_console(clock, sink, error);

    struct sigaction int_after {};
    ::sigaction(SIGINT, nullptr, &int_after);
    const std::string locale_after = std::setlocale(LC_CTYPE, nullptr);
    ::dup2(saved_in, STDIN_FILENO);
    ::dup2(saved_out, STDOUT_FILENO);
    ::close(saved_in);
    ::close(saved_out);

    EXPECT_EQ(con, nullptr);
    EXPECT_EQ(error, "standard input and output are not a terminal");
    EXPECT_EQ(locale_after, locale_before);
    EXPECT_EQ(int_after.sa_handler, int_before.sa_handler);
}

} // namespace
