// Renders the converter's screen after a sequence of keys on the headless console and writes it
// as a PNG: for the documentation, and as the reference that the window is compared with.

#include "app/converter.hpp"
#include "app/version.hpp"
#include "console/headless_console.hpp"
#include "console/png.hpp"

#include <charconv>
#include <iostream>
#include <string_view>

namespace {

constexpr std::string_view usage =
    "Usage: parvonite-screenshot OUT.png [KEYS...]\n"
    "Starts the converter on a headless console, types KEYS and writes the screen to OUT.png.\n"
    "Each KEYS argument is typed character by character; the words {enter}, {esc}, {up} (an\n"
    "extended key) and {idle:N} (N polls with no key, 2000 of them step the message line)\n"
    "stand for themselves.\n";

bool push_word(console::HeadlessConsole& con, std::string_view word) {
    if (word == "{enter}") {
        con.push_keys("\r");
    } else if (word == "{esc}") {
        con.push_esc();
    } else if (word == "{up}") {
        con.push_extended(0x48);
    } else if (word.starts_with("{idle:") && word.ends_with("}")) {
        const std::string_view digits = word.substr(6, word.size() - 7);
        int polls = 0;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), polls);
        if (ec != std::errc{} || end != digits.data() + digits.size() || polls < 0) {
            return false;
        }
        con.push_idle(polls);
    } else {
        con.push_keys(word);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || std::string_view(argv[1]) == "--help") {
        std::cerr << usage;
        return argc < 2 ? 2 : 0;
    }
    console::HeadlessConsole con;
    app::Converter converter(con, app::version);
    converter.start();
    for (int i = 2; i < argc; ++i) {
        if (!push_word(con, argv[i])) {
            std::cerr << "parvonite-screenshot: bad key word '" << argv[i] << "'\n" << usage;
            return 2;
        }
        while (!con.script_done()) {
            converter.poll_once();
        }
    }
    try {
        con.write_png(argv[1]);
    } catch (const console::png::PngError& e) {
        std::cerr << "parvonite-screenshot: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
