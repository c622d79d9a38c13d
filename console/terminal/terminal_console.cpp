// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
// The terminal backend. The screen model is redrawn into the terminal whenever its version
// moves on (the terminal library then sends only the cells that differ), keys are decoded by the
// library where it knows the terminal's sequences and by terminal_mapping where it does not, and
// a signal handler puts the terminal back on the ways out that skip the destructor.

#include "console/terminal/terminal_console.hpp"

#include "console/terminal/terminal_mapping.hpp"
#include "esn/text.hpp"
#include "esn/write_all.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <string_view>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <vector>
#include <wchar.h>

namespace console {

namespace td = detail;

namespace {

// Reading a key never waits: the wait for one is a single poll of standard input (see
// wait_for_input), which lets an idle program sleep until the next step of its schedule.
constexpr int poll_wait_ms = 0;

constexpr std::string_view esc_key = "\x1b";
constexpr std::string_view paste_key = "\x16"; // Ctrl+V
// Keys typed ahead of the program are kept up to this many, as a keyboard's buffer keeps them;
// more are dropped, but an Esc among them is never.
constexpr std::size_t max_keys_ahead = 64;
// Reads of keys ahead in one poll: a stream of input that never stops still lets the poll return.
constexpr std::size_t max_reads_ahead = 8192;
// How long a bracketed paste may pause before its end counts as lost.
constexpr int paste_pause_ms = 1000;

// A terminal's string capability, or nothing when it has none.
const char* capability(const char* name) {
    const char* cap = tigetstr(name);
    return cap == nullptr || cap == reinterpret_cast<char*>(-1) ? nullptr : cap;
}

// The terminal type as a message can show it: TERM comes from the environment, and may hold
// control characters that the terminal the message goes to would act on.
std::string shown(std::string_view text) {
    std::string result;
    esn::append_shown(result, text);
    return result;
}

// Signals after which the terminal is restored before the signal takes its course: every one
// whose default action ends the program (the ways to end it from outside, the crashes, the
// timers and limits, a closed pipe), but SIGKILL and SIGSTOP, which cannot be caught; the
// real-time signals, whose numbers are known only at run time, are added to them.
constexpr std::array named_signals{SIGINT,  SIGTERM,   SIGHUP,  SIGQUIT, SIGSEGV,   SIGABRT,
                                   SIGBUS,  SIGFPE,    SIGILL,  SIGUSR1, SIGUSR2,   SIGALRM,
                                   SIGXCPU, SIGXFSZ,   SIGSYS,  SIGTRAP, SIGVTALRM, SIGPROF,
                                   SIGPWR,  SIGSTKFLT, SIGPIPE, SIGIO};
constexpr std::size_t max_handled_signals = named_signals.size() + 64;

// The handlers' own stack: a stack overflow leaves no room on the thread's stack to run them.
constexpr std::size_t signal_stack_size = 64 * 1024;

// A signal handler can reach only static state, and may use only async-signal-safe calls
// (write, tcsetattr, sigaction, raise), so what it needs to restore the terminal is prepared
// here when the console starts: the terminal's mode before the program, the control string
// that leaves the program's screen, and the stack the handlers run on. This is the backend's
// only global.
struct RestoreState {
    // A console has the terminal and it needs restoring; also keeps to one console at a time.
    volatile std::sig_atomic_t armed = 0;
    int fd = -1;
    termios shell_mode{};
    std::array<char, 256> reset{};
    std::size_t reset_len = 0;
    std::array<int, max_handled_signals> signals{};
    std::size_t signal_count = 0;
    std::array<struct sigaction, max_handled_signals> previous{};
    std::array<bool, max_handled_signals> installed{};
    alignas(16) std::array<char, signal_stack_size> signal_stack{};
    bool own_signal_stack = false; // set up by the console, to be taken down by it
};
RestoreState restore_state;

void uninstall_handlers() {
    for (std::size_t i = 0; i < restore_state.signal_count; ++i) {
        if (restore_state.installed[i]) {
            ::sigaction(restore_state.signals[i], &restore_state.previous[i], nullptr);
        }
    }
}

// Restores the terminal, puts back the actions that were there before the console, and lets the
// signal take its course with them, so that it ends the program with its own status (or reaches
// a sanitizer's handler). A fault of the program's own (a bad access, a stack overflow, a bad
// instruction or division) happens again as the handler returns, now with the earlier action,
// which thus sees the real fault; any other signal is raised again, blocked until the handler
// returns.
void restore_and_pass_on(int sig, siginfo_t* info, void* /*context*/) {
    if (restore_state.armed != 0) {
        restore_state.armed = 0;
        // Nothing is left to do when the terminal takes no more.
        (void)esn::write_all(restore_state.fd,
                             std::string_view(restore_state.reset.data(), restore_state.reset_len));
        ::tcsetattr(restore_state.fd, TCSANOW, &restore_state.shell_mode);
    }
    uninstall_handlers();
    const bool fault = sig == SIGSEGV || sig == SIGBUS || sig == SIGILL || sig == SIGFPE;
    // si_code is positive only for what the kernel raised for the instruction itself.
    if (fault && info != nullptr && info->si_code > 0 && info->si_code != SI_KERNEL) {
        return;
    }
    ::raise(sig);
}

// The alternate stack of the thread that opens the console, which is the one that runs the
// program; one that is there already (a sanitizer's) is used as it is.
void install_signal_stack() {
    stack_t current{};
    if (::sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0) {
        return;
    }
    stack_t stack{};
    stack.ss_sp = restore_state.signal_stack.data();
    stack.ss_size = restore_state.signal_stack.size();
    restore_state.own_signal_stack = ::sigaltstack(&stack, nullptr) == 0;
}

void uninstall_signal_stack() {
    if (restore_state.own_signal_stack) {
        stack_t disabled{};
        disabled.ss_flags = SS_DISABLE;
        ::sigaltstack(&disabled, nullptr);
        restore_state.own_signal_stack = false;
    }
}

void install_handlers() {
    install_signal_stack();
    restore_state.signal_count = 0;
    for (const int sig : named_signals) {
        restore_state.signals[restore_state.signal_count++] = sig;
    }
    for (int sig = SIGRTMIN; sig <= SIGRTMAX && restore_state.signal_count < max_handled_signals;
         ++sig) {
        restore_state.signals[restore_state.signal_count++] = sig;
    }
    struct sigaction action {};
    action.sa_sigaction = restore_and_pass_on;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    ::sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < restore_state.signal_count; ++i) {
        ::sigaddset(&action.sa_mask, restore_state.signals[i]); // one restore at a time
    }
    for (std::size_t i = 0; i < restore_state.signal_count; ++i) {
        const int sig = restore_state.signals[i];
        restore_state.installed[i] = false;
        if (::sigaction(sig, nullptr, &restore_state.previous[i]) != 0) {
            continue;
        }
        // A signal that the program was started to ignore stays ignored (nohup).
        if (restore_state.previous[i].sa_handler == SIG_IGN) {
            continue;
        }
        restore_state.installed[i] = ::sigaction(sig, &action, nullptr) == 0;
    }
}

// The terminal's control strings that undo what the program's screen set up: colours and
// attributes off, the cursor to the bottom line and visible, the keypad back to normal, and the
// normal screen back from the alternate one.
void prepare_reset_string() {
    std::size_t len = 0;
    // A string that does not fit is left out whole: half a control sequence would do harm.
    const auto add = [&len](const char* cap) {
        if (cap == nullptr || cap == reinterpret_cast<char*>(-1)) {
            return;
        }
        const std::size_t n = std::strlen(cap);
        if (len + n <= restore_state.reset.size()) {
            std::copy_n(cap, n, restore_state.reset.data() + len);
            len += n;
        }
    };
    add(tigetstr("op"));
    add(tigetstr("sgr0"));
    if (const char* cup = tigetstr("cup"); cup != nullptr && cup != reinterpret_cast<char*>(-1)) {
        // Terminals clamp a row past the end to the last one.
        add(tiparm(cup, 999, 0));
    }
    add(tigetstr("cnorm"));
    add(tigetstr("rmkx"));
    add(tigetstr("BD")); // bracketed paste off
    add(tigetstr("rmcup"));
    restore_state.reset_len = len;
}

} // namespace

struct TerminalConsole::Terminal {
    SCREEN* screen = nullptr;
};

TerminalConsole::TerminalConsole(Clock& clock, AudioSink& sink) : ModelConsole(clock, sink) {}

TerminalConsole::~TerminalConsole() {
    finish();
}

std::unique_ptr<ModelConsole> open_terminal_console(Clock& clock, AudioSink& sink,
                                                    std::string& error) {
    if (::isatty(STDIN_FILENO) != 1 || ::isatty(STDOUT_FILENO) != 1) {
        error = "standard input and output are not a terminal";
        return nullptr;
    }
    if (restore_state.armed != 0) {
        error = "a terminal console is already open";
        return nullptr;
    }
    std::unique_ptr<TerminalConsole> console(new TerminalConsole(clock, sink));
    if (!console->start(error)) {
        return nullptr;
    }
    return console;
}

bool TerminalConsole::start(std::string& error) {
    termios shell_mode{};
    if (::tcgetattr(STDOUT_FILENO, &shell_mode) != 0) {
        error = std::string("cannot read the terminal's mode: ") + std::strerror(errno);
        return false;
    }
    // Only the character type follows the user's locale: number formats elsewhere stay "C".
    std::setlocale(LC_CTYPE, "");
    utf8_ = std::string_view(nl_langinfo(CODESET)) == "UTF-8";

    restore_state.fd = STDOUT_FILENO;
    restore_state.shell_mode = shell_mode;
    // Installed before the terminal library starts, so that it keeps its own handlers (which
    // exit with a status of their own) out of the way.
    install_handlers();

    const char* term = std::getenv("TERM");
    SCREEN* screen = newterm(nullptr, stdout, stdin);
    if (screen == nullptr) {
        uninstall_handlers();
        uninstall_signal_stack();
        error = term == nullptr || *term == '\0'
                    ? std::string("TERM is not set, so the terminal type is unknown")
                    : "unknown terminal type '" + shown(term) + "'";
        return false;
    }
    set_term(screen);
    // Without cursor addressing (a "dumb" terminal) the grid cannot be drawn.
    const char* cup = tigetstr("cup");
    if (cup == nullptr || cup == reinterpret_cast<char*>(-1)) {
        endwin();
        delscreen(screen);
        uninstall_handlers();
        uninstall_signal_stack();
        error = "the terminal '" + shown(term != nullptr ? term : "") + "' cannot move its cursor";
        return false;
    }
    terminal_ = std::make_unique<Terminal>();
    terminal_->screen = screen;
    prepare_reset_string();
    restore_state.armed = 1;
    active_ = true;
    // A resize (SIGWINCH) is let through only while the console waits for input, so that it
    // always ends that wait (see wait_for_input) and never falls between a look at the input and
    // the wait. Threads started from here on inherit the blocked signal and leave it to this one.
    sigset_t winch;
    ::sigemptyset(&winch);
    ::sigaddset(&winch, SIGWINCH);
    ::pthread_sigmask(SIG_BLOCK, &winch, &signal_mask_);

    cbreak(); // Ctrl-C still interrupts, and the terminal is restored on the way out
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    // A paste then comes apart from typed keys, to be typed as the form types pastes.
    if (const char* on = capability("BE"); on != nullptr && capability("BD") != nullptr) {
        putp(on);
        std::fflush(stdout);
        bracketed_paste_ = true;
    }
    set_escdelay(td::escape_delay_ms);
    wtimeout(stdscr, poll_wait_ms);
    curs_set(0);
    leaveok(stdscr, TRUE); // the cursor is hidden: no need to move it after every update
    // NO_COLOR (set and not empty) asks for no colours, as on a monochrome terminal.
    const char* no_color = std::getenv("NO_COLOR");
    if (has_colors() && (no_color == nullptr || *no_color == '\0')) {
        start_color();
        colors_ = COLORS;
    }

    for (int code = 0; code < 256; ++code) {
        char32_t ch = td::cell_char(static_cast<unsigned char>(code), utf8_);
        // A character that the terminal would show wider or narrower than one cell would
        // shift the rest of the row.
        if (utf8_ && ::wcwidth(static_cast<wchar_t>(ch)) != 1) {
            ch = static_cast<unsigned char>(td::ascii_stand_in(static_cast<unsigned char>(code)));
        }
        glyphs_[static_cast<std::size_t>(code)] = static_cast<wchar_t>(ch);
    }
    // Until it has once been suspended and resumed, the library writes out its output after every
    // cursor move; suspended here, it resumes in the first update, which goes out in one piece.
    endwin();
    redraw();
    return true;
}

void TerminalConsole::finish() {
    if (!active_) {
        return;
    }
    active_ = false;
    if (bracketed_paste_) {
        putp(capability("BD"));
        std::fflush(stdout);
        bracketed_paste_ = false;
    }
    endwin();
    delscreen(terminal_->screen);
    terminal_.reset();
    restore_state.armed = 0;
    uninstall_handlers();
    uninstall_signal_stack();
    ::pthread_sigmask(SIG_SETMASK, &signal_mask_, nullptr);
}

void TerminalConsole::play_tone(int freq_hz, double length) {
    // The call may wait for the tone queue: what was printed before it belongs on screen while
    // the earlier tones sound.
    if (active_ && screen().version() != drawn_version_) {
        redraw();
    }
    ModelConsole::play_tone(freq_hz, length);
}

int TerminalConsole::color_pair(int ansi_fg, int ansi_bg) {
    auto& pair = pairs_[static_cast<std::size_t>(ansi_fg * 16 + ansi_bg)];
    if (pair == 0) {
        // Out of pairs, the cell keeps the terminal's own colours.
        if (next_pair_ >= COLOR_PAIRS || next_pair_ > static_cast<short>(pairs_.size())) {
            return 0;
        }
        init_pair(next_pair_, static_cast<short>(ansi_fg), static_cast<short>(ansi_bg));
        pair = next_pair_++;
    }
    return pair;
}

void TerminalConsole::draw_too_small(int need_rows, int need_cols) {
    const std::array<std::string, 3> lines{
        "The terminal is too small.",
        "It needs " + std::to_string(need_cols) + " x " + std::to_string(need_rows) + " and has " +
            std::to_string(COLS) + " x " + std::to_string(LINES) + " (columns x rows).",
        "Make it larger, or press Esc to quit.",
    };
    const int top = std::max(0, (LINES - static_cast<int>(lines.size())) / 2);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int len = static_cast<int>(lines[i].size());
        mvaddnstr(top + static_cast<int>(i), std::max(0, (COLS - len) / 2), lines[i].c_str(),
                  std::min(len, COLS));
    }
}

void TerminalConsole::redraw() {
    const ScreenModel& model = screen();
    // Only the part of the grid that the program draws in needs the terminal's room; the rest
    // of the grid is blank. It is centred as the grid would be.
    const CellArea area = model.used_area();
    erase();
    too_small_ = LINES < area.rows() || COLS < area.cols();
    if (too_small_) {
        draw_too_small(area.rows(), area.cols());
    } else {
        const int top = (LINES - area.rows()) / 2 - area.first.row;
        const int left = (COLS - area.cols()) / 2 - area.first.col;
        for (int row = area.first.row; row <= area.last.row; ++row) {
            for (int col = area.first.col; col <= area.last.col; ++col) {
                const Cell at{row, col};
                const CellContent content = model.cell(at);
                const td::TerminalColor color =
                    td::terminal_color(content.color, model.cell_background(at), colors_);
                attr_t attrs = color.bold ? A_BOLD : A_NORMAL;
                if (color.reverse) {
                    attrs |= A_REVERSE;
                }
                const auto pair =
                    static_cast<short>(colors_ >= 8 ? color_pair(color.fg, color.bg) : 0);
                const std::array<wchar_t, 2> text{glyphs_[content.code], L'\0'};
                cchar_t cc{};
                setcchar(&cc, text.data(), attrs, pair, nullptr);
                // The bottom-right cell cannot advance the cursor and reports that; it is drawn.
                mvadd_wch(top + row, left + col, &cc);
            }
        }
    }
    wnoutrefresh(stdscr);
    doupdate();
    drawn_version_ = model.version();
}

bool TerminalConsole::input_closed() {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (::poll(&input, 1, 0) <= 0) {
        return false;
    }
    if ((input.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
        return true;
    }
    // Readable, yet the library read nothing: the end of the input, unless a key arrived just
    // after the library gave up waiting, which the next poll then reads.
    int pending = 0;
    return ::ioctl(STDIN_FILENO, FIONREAD, &pending) != 0 || pending == 0;
}

namespace {

// What one read of the library gave, for the key decoder.
td::KeyInput key_input(int got, wint_t ch) {
    using Kind = td::KeyInput::Kind;
    if (got == KEY_CODE_YES) {
        if (ch == KEY_RESIZE) {
            return {Kind::event, 0, {}};
        }
        const char* name = keyname(static_cast<int>(ch));
        return {Kind::key_code, 0, name != nullptr ? name : ""};
    }
    if (got == OK) {
        return {Kind::character, static_cast<char32_t>(ch), {}};
    }
    return {};
}

} // namespace

void TerminalConsole::read_after_escape(td::KeyDecoder& decoder) {
    while (!decoder.done()) {
        wtimeout(stdscr, decoder.wait_ms());
        wint_t next = 0;
        const int got = wget_wch(stdscr, &next);
        decoder.feed(key_input(got, next));
        if (decoder.gave_back()) {
            if (got == KEY_CODE_YES) {
                ungetch(static_cast<int>(next));
            } else {
                unget_wch(static_cast<wchar_t>(next));
            }
        }
    }
    wtimeout(stdscr, poll_wait_ms);
}

std::string TerminalConsole::read_key() {
    for (std::size_t reads = 0; reads < max_reads_ahead; ++reads) {
        std::string key = read_one_key();
        if (key.empty()) {
            break;
        }
        if (key == esc_key) {
            keys_ahead_.clear();
            return key;
        }
        if (keys_ahead_.size() < max_keys_ahead) {
            keys_ahead_.push_back(std::move(key));
        }
    }
    if (keys_ahead_.empty()) {
        return {};
    }
    std::string key = std::move(keys_ahead_.front());
    keys_ahead_.pop_front();
    return key;
}

void TerminalConsole::read_paste() {
    td::PasteText paste;
    wtimeout(stdscr, paste_pause_ms);
    while (!paste.done()) {
        wint_t ch = 0;
        const int got = wget_wch(stdscr, &ch);
        if (got == ERR) {
            break; // the end of the input, or of a paste whose end was lost
        }
        if (got == OK) {
            paste.feed(static_cast<char32_t>(ch));
        } else if (ch == KEY_RESIZE) {
            redraw();
        }
    }
    wtimeout(stdscr, poll_wait_ms);
    pasted_ = paste.text();
}

std::string TerminalConsole::read_one_key() {
    wint_t ch = 0;
    const int got = wget_wch(stdscr, &ch);
    if (got == ERR) {
        if (input_closed()) {
            input_ended_ = true;
            return std::string(esc_key);
        }
        return {};
    }
    if (got == KEY_CODE_YES && ch == KEY_RESIZE) {
        redraw();
        return {};
    }
    td::KeyDecoder decoder;
    decoder.feed(key_input(got, ch));
    if (!decoder.done()) {
        read_after_escape(decoder);
    }
    if (decoder.paste_started()) {
        read_paste();
        return std::string(paste_key);
    }
    return decoder.key();
}

void TerminalConsole::wait_for_input(Duration time_left) {
    const auto s = std::chrono::duration_cast<std::chrono::seconds>(time_left);
    const timespec timeout{static_cast<time_t>(s.count()),
                           static_cast<long>((time_left - s).count())};
    pollfd input{STDIN_FILENO, POLLIN, 0};
    // Returns on input, at the deadline, or on a signal (a resize among them) with EINTR; the
    // next read then finds what there is.
    ::ppoll(&input, 1, &timeout, &signal_mask_);
}

Poll TerminalConsole::poll_key(int max_polls) {
    if (!active_) {
        return {};
    }
    if (input_ended_) {
        return Poll{std::string(esc_key), polls_.take(max_polls)};
    }
    if (screen().version() != drawn_version_) {
        redraw();
    }
    // The terminal library may hold input it has already read (the rest of a sequence), which
    // a poll of the descriptor would not see: it is asked first.
    Poll poll = polls_.poll(
        max_polls, [this] { return read_key(); },
        [this](Duration time_left) { wait_for_input(time_left); });
    std::string& key = poll.key;
    const int polls = poll.polls;
    if (key.size() == 1) {
        key[0] = apply_caps_lock(key[0]);
    }
    if (too_small_ && key != esc_key) {
        return Poll{{}, polls};
    }
    return Poll{std::move(key), polls};
}

void TerminalConsole::write_text_screen() const {
    const ScreenModel& model = screen();
    std::vector<std::string> lines;
    for (int row = 1; row <= model.rows(); ++row) {
        std::string line;
        for (int col = 1; col <= model.cols(); ++col) {
            const wchar_t ch = glyphs_[model.cell(Cell{row, col}).code];
            if (utf8_) {
                esn::append_utf8(line, static_cast<char32_t>(ch));
            } else {
                line += static_cast<char>(ch);
            }
        }
        line.erase(line.find_last_not_of(' ') + 1);
        lines.push_back(std::move(line));
    }
    while (!lines.empty() && lines.back().empty()) {
        lines.pop_back();
    }
    std::string out;
    for (const auto& line : lines) {
        out += line;
        out += '\n';
    }
    std::fflush(stdout);                      // what the program wrote through stdio comes first
    (void)esn::write_all(STDOUT_FILENO, out); // the screen is lost with the output anyway
}

void TerminalConsole::end_program() {
    ModelConsole::end_program();
    const bool text_mode = !screen().graphics();
    const bool was_active = active_;
    finish();
    if (was_active && text_mode) {
        write_text_screen();
    }
}

} // namespace console
