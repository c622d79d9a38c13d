// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
// The converter in a web page: the same entry loop on the web console, with the message file that
// the page fetches from its own folder while the program starts, and the screen's text kept in
// the page for screen readers.

#include "app/form.hpp"
#include "app/version.hpp"
#include "console/font.hpp"
#include "console/screen.hpp"
#include "console/web/web_console.hpp"
#include "esn/text.hpp"
#include "ticker/entry_reader.hpp"
#include "ticker/ticker.hpp"

#include <cstdint>
#include <cstdlib>
#include <emscripten/emscripten.h>
#include <memory>
#include <optional>
#include <string>
#include <utility>

// The page's side, in page_library.js.
extern "C" {
// Fetches name from the page's folder, at most limit bytes and for at most wait_ms: its size,
// with the bytes in *data (malloc'd), or -1 when the server has none or none came in time.
// Yields to the browser meanwhile.
int page_fetch_file(const char* name, double limit, void** data, int wait_ms);
// The screen's text for screen readers, each line ending in '\n' (UTF-8).
void page_show_text(const char* text);
// Said once by the page's polite live region.
void page_announce(const char* text);
// The form's three rows as the page's copy puts them on the clipboard; empty after the end.
void page_form_rows(const char* rows);
// Lets the page's copy and paste (the events, Ctrl+C and Ctrl+V, and its Copy and Paste
// controls) reach the form; pastes go to page_paste with this console.
void page_clipboard(console::web::WebConsole* con);

// Wires the page's pause control to the form's message line (page_pause); whether the line
// starts paused, as it does where the user prefers reduced motion.
int page_pause_control(app::Form* form);

// The page's pause control, pressed.
EMSCRIPTEN_KEEPALIVE void page_pause(app::Form* form, int paused) {
    form->pause_message_line(paused != 0);
}

// Text pasted into the page (UTF-8), for the form to type.
EMSCRIPTEN_KEEPALIVE void page_paste(console::web::WebConsole* con, const char* utf8) {
    con->paste(utf8);
}
}

namespace {

// The form waits no longer than this for the message file (a weak signal, a stalled proxy): past
// it, the built-in messages. The service worker answers from its copy well before.
constexpr int message_file_wait_ms = 2000;

std::optional<std::string> fetch_message_file(const std::string& name) {
    void* data = nullptr;
    const int size = page_fetch_file(name.c_str(), static_cast<double>(ticker::max_file_bytes),
                                     &data, message_file_wait_ms);
    std::optional<std::string> bytes;
    if (size >= 0) {
        bytes.emplace(static_cast<const char*>(data), static_cast<std::size_t>(size));
    }
    std::free(data);
    return bytes;
}

// The screen's text for screen readers: in graphics mode the form's three rows as they read (the
// marker as the digit it stands on) and the message line; after the end, the text screen.
std::string readable_text(const app::Form& form, const console::web::WebConsole& con) {
    if (!con.screen().graphics()) {
        return console::dump_text(con.screen());
    }
    std::string text = form.form_text();
    std::string message =
        con.screen_text(ticker::message_cell, static_cast<int>(ticker::message_line_cols));
    message.erase(message.find_last_not_of(' ') + 1); // all of it when only spaces
    if (!message.empty()) {
        for (const char code : message) {
            esn::append_utf8(text, console::font::unicode(static_cast<unsigned char>(code)));
        }
        text += '\n';
    }
    return text;
}

// Keeps the page's text version of the screen and the rows it copies up to date, and announces
// each result once.
class ScreenReaderText {
  public:
    void follow(const app::Form& form, const console::web::WebConsole& con) {
        if (shown_version_ != con.screen().version()) {
            shown_version_ = con.screen().version();
            std::string text = readable_text(form, con);
            if (text != shown_) {
                shown_ = std::move(text);
                page_show_text(shown_.c_str());
            }
            // What the window copies: the rows as form_text() gives them, one per line.
            std::string rows = con.screen().graphics() ? form.form_text() : std::string();
            if (rows != rows_) {
                rows_ = std::move(rows);
                page_form_rows(rows_.c_str());
            }
        }
        if (form.results_shown() != announced_) {
            announced_ = form.results_shown();
            page_announce(form.last_result().c_str());
        }
    }

  private:
    std::optional<std::uint64_t> shown_version_;
    std::string shown_;
    std::string rows_;
    int announced_ = 0;
};

} // namespace

int main() {
    // On the heap: the page's handlers hold its address while the program waits.
    auto con = std::make_unique<console::web::WebConsole>();
    app::Form form(*con, app::version);
    ScreenReaderText text;
    // The form is on the canvas before the message file is waited for, which a slow host may
    // hold back for seconds, and before the page's controls are wired; the message line's first
    // step comes only after the file.
    form.start();
    con->present();
    page_clipboard(con.get());
    form.pause_message_line(page_pause_control(&form) != 0);
    text.follow(form, *con);
    const std::string name(ticker::message_file_name);
    con->provide_file(name, fetch_message_file(name));
    form.reload_messages();
    do {
        text.follow(form, *con);
    } while (form.poll_once());
    text.follow(form, *con);
    return 0;
}
