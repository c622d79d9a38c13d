// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/sdl/sdl_window.hpp"

#include "console/font.hpp"
#include "console/png.hpp"
#include "console/sdl/sdl_keys.hpp"
#include "console/sdl/window_icon.hpp"
#include "console/sdl/window_placement.hpp"
#include "esn/text.hpp"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iostream>
#include <optional>
#include <poll.h>
#include <vector>

namespace console {

namespace detail {

namespace {

constexpr Uint16 ctrl_alt_gui = KMOD_CTRL | KMOD_ALT | KMOD_GUI;

std::string extended(unsigned char scan_code) {
    return std::string{'\0', static_cast<char>(scan_code)};
}

// The PC's scan codes of the keys that type no character.
std::optional<unsigned char> scan_code_of(SDL_Keycode key) {
    if (key >= SDLK_F1 && key <= SDLK_F10) {
        return static_cast<unsigned char>(59 + (key - SDLK_F1));
    }
    switch (key) {
    case SDLK_F11:
        return 133;
    case SDLK_F12:
        return 134;
    case SDLK_HOME:
    case SDLK_KP_7:
        return 71;
    case SDLK_UP:
    case SDLK_KP_8:
        return 72;
    case SDLK_PAGEUP:
    case SDLK_KP_9:
        return 73;
    case SDLK_LEFT:
    case SDLK_KP_4:
        return 75;
    case SDLK_KP_5:
        return 76;
    case SDLK_RIGHT:
    case SDLK_KP_6:
        return 77;
    case SDLK_END:
    case SDLK_KP_1:
        return 79;
    case SDLK_DOWN:
    case SDLK_KP_2:
        return 80;
    case SDLK_PAGEDOWN:
    case SDLK_KP_3:
        return 81;
    case SDLK_INSERT:
    case SDLK_KP_0:
        return 82;
    case SDLK_DELETE:
    case SDLK_KP_PERIOD:
        return 83;
    default:
        return std::nullopt;
    }
}

// Alt with a letter or digit: the scan code of that key (Alt+digits 120-129, 1 to 0).
std::optional<unsigned char> alt_scan_code(SDL_Keycode key) {
    static constexpr std::array<std::string_view, 3> letter_rows{"qwertyuiop", "asdfghjkl",
                                                                 "zxcvbnm"};
    static constexpr std::array<unsigned char, 3> first_code{16, 30, 44};
    for (std::size_t r = 0; r < letter_rows.size(); ++r) {
        const auto at = letter_rows[r].find(static_cast<char>(key));
        if (key < 128 && at != std::string_view::npos) {
            return static_cast<unsigned char>(first_code[r] + at);
        }
    }
    if (key >= SDLK_1 && key <= SDLK_9) {
        return static_cast<unsigned char>(120 + (key - SDLK_1));
    }
    if (key == SDLK_0) {
        return 129;
    }
    return std::nullopt;
}

bool is_modifier(SDL_Keycode key) {
    switch (key) {
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
    case SDLK_LCTRL:
    case SDLK_RCTRL:
    case SDLK_LALT:
    case SDLK_RALT:
    case SDLK_LGUI:
    case SDLK_RGUI:
    case SDLK_MODE:
    case SDLK_CAPSLOCK:
    case SDLK_NUMLOCKCLEAR:
    case SDLK_SCROLLLOCK:
        return true;
    default:
        return false;
    }
}

bool is_keypad_digit(SDL_Keycode key) {
    return (key >= SDLK_KP_1 && key <= SDLK_KP_0) || key == SDLK_KP_PERIOD;
}

} // namespace

std::string key_down(SDL_Keycode key, Uint16 mod, bool text_follows) {
    switch (key) {
    case SDLK_RETURN:
    case SDLK_RETURN2:
    case SDLK_KP_ENTER:
        return "\r";
    case SDLK_ESCAPE:
        return "\x1b";
    case SDLK_BACKSPACE:
        return "\b";
    case SDLK_TAB:
        return (mod & KMOD_SHIFT) != 0 ? extended(15) : "\t";
    default:
        break;
    }
    if (is_modifier(key)) {
        return "";
    }
    if ((mod & KMOD_CTRL) != 0 && key >= SDLK_a && key <= SDLK_z) {
        return std::string(1, static_cast<char>(key - SDLK_a + 1));
    }
    // Only the left Alt: the right one is AltGr on many layouts, which types characters.
    if ((mod & KMOD_LALT) != 0) {
        if (const auto code = alt_scan_code(key)) {
            return extended(*code);
        }
    }
    if (text_follows) {
        return "";
    }
    const bool printable = key >= SDLK_SPACE && key <= SDLK_z + 4; // up to '~'
    if (printable && (mod & ctrl_alt_gui) == 0) {
        return ""; // its character comes as text input
    }
    // With Num Lock on the keypad's digits type characters (text input); without it they are
    // the cursor keys.
    if (is_keypad_digit(key) && (mod & KMOD_NUM) != 0) {
        return "";
    }
    if (const auto code = scan_code_of(key)) {
        return extended(*code);
    }
    return "";
}

std::string typed_text(std::string_view utf8) {
    return font::from_utf8(utf8);
}

bool toggles_full_screen(SDL_Keycode key, Uint16 mod) {
    if (key == SDLK_F11) {
        return (mod & ctrl_alt_gui) == 0;
    }
    const bool enter = key == SDLK_RETURN || key == SDLK_KP_ENTER;
    return enter && (mod & KMOD_ALT) != 0 && (mod & (KMOD_CTRL | KMOD_GUI)) == 0;
}

} // namespace detail

struct WindowConsole::Impl {
    SDL_Window* window = nullptr;
    // The window surface as last drawn on: a new one (resized, full screen) is drawn whole.
    int surface_w = 0;
    int surface_h = 0;
    int scale = 1;
    std::optional<std::uint64_t> shown_version;
    std::deque<std::string> keys;
    // The X connection's descriptor, which the window waits on for its events; -1 elsewhere.
    int x11_fd = -1;
    std::optional<SDL_SysWMinfo> x11; // the window on X
    bool icon_set = false;
    // Until when the waits stay short after an event: text from an input method may follow a key
    // press from elsewhere than the X connection (D-Bus).
    Duration busy_until{};
    bool drop_next_text = false;
    bool close_requested = false;
    bool farewell_printed = false;
    std::vector<std::uint8_t> row;          // one scaled row in the surface's pixel format
    std::vector<std::uint8_t> shown_pixels; // the screen's colour indices as last shown

    Impl() = default;
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    ~Impl() {
        close();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    void close() {
        if (window != nullptr) {
            SDL_DestroyWindow(window);
            window = nullptr;
            SDL_PumpEvents(); // lets the window vanish from the desktop now
        }
    }

    void handle(const SDL_Event& event) {
        switch (event.type) {
        case SDL_QUIT:
            request_close();
            break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
            case SDL_WINDOWEVENT_CLOSE:
                request_close();
                break;
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_SHOWN:
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                shown_version.reset(); // draw again
                break;
            default:
                break;
            }
            break;
        case SDL_KEYDOWN: {
            SDL_Event next;
            const bool text_follows =
                SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 &&
                next.type == SDL_TEXTINPUT;
            if (detail::toggles_full_screen(event.key.keysym.sym, event.key.keysym.mod)) {
                if (event.key.repeat == 0) {
                    toggle_full_screen();
                }
                drop_next_text = text_follows; // the window's key, not the program's
                break;
            }
            std::string key =
                detail::key_down(event.key.keysym.sym, event.key.keysym.mod, text_follows);
            if (!key.empty()) {
                keys.push_back(std::move(key));
                drop_next_text = text_follows; // the key press is already delivered
            }
            break;
        }
        default:
            break;
        }
    }

    // The desktop's size, the screen at the largest whole-pixel scale centred on black (show
    // draws the new surface so); back in a window, SDL restores its size before.
    void toggle_full_screen() {
        const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
                          SDL_WINDOW_FULLSCREEN_DESKTOP;
        SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        shown_version.reset();
    }

    // Closing the window counts as Esc, once.
    void request_close() {
        if (!close_requested) {
            close_requested = true;
            keys.emplace_back("\x1b");
        }
    }
};

namespace {

bool env_set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// The display drivers that can reach the user's desktop, in SDL's order of preference.
std::string desktop_drivers() {
    std::string drivers;
    if (env_set("DISPLAY")) {
        drivers = "x11";
    }
    if (env_set("WAYLAND_DISPLAY")) {
        drivers += drivers.empty() ? "wayland" : ",wayland";
    }
    return drivers;
}

// The displays the desktop's variables name, for a message: "DISPLAY=:0,
// WAYLAND_DISPLAY=wayland-0".
std::string named_displays() {
    std::string names;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        if (env_set(name)) {
            names += names.empty() ? "" : ", ";
            names += std::string(name) + '=' + std::getenv(name);
        }
    }
    return names;
}

// Writes a pixel value of the surface's format, bytes_per_pixel wide, in the surface's order.
void store_pixel(std::uint8_t* to, Uint32 value, int bytes_per_pixel) {
    switch (bytes_per_pixel) {
    case 4:
        std::memcpy(to, &value, 4);
        break;
    case 2: {
        const auto v16 = static_cast<Uint16>(value);
        std::memcpy(to, &v16, 2);
        break;
    }
    case 3:
        for (int b = 0; b < 3; ++b) {
            const int shift = SDL_BYTEORDER == SDL_LIL_ENDIAN ? 8 * b : 8 * (2 - b);
            to[b] = static_cast<std::uint8_t>(value >> shift);
        }
        break;
    default:
        *to = static_cast<std::uint8_t>(value);
        break;
    }
}

// The program's icon. X takes every size at once (_NET_WM_ICON), and the desktop shows the one
// that fits; SDL's call takes a single picture, the one used elsewhere. A picture that does not
// read leaves the window without an icon rather than without a form.
void set_window_icon(SDL_Window* window, const SDL_SysWMinfo* x11) {
    std::vector<png::ArgbImage> pictures;
    try {
        for (const auto png_file : window_icon::pngs()) {
            pictures.push_back(png::read_argb(png_file));
        }
    } catch (const png::PngError& e) {
        std::cerr << "parvonite: the window's icon: " << e.what() << '\n';
        return;
    }
    if (pictures.empty()) {
        return;
    }
    if (x11 != nullptr) {
        // Format 32 properties are longs in Xlib, whatever their size.
        std::vector<unsigned long> data;
        for (const png::ArgbImage& p : pictures) {
            data.push_back(static_cast<unsigned long>(p.width_px));
            data.push_back(static_cast<unsigned long>(p.height_px));
            data.insert(data.end(), p.pixels.begin(), p.pixels.end());
        }
        Display* display = x11->info.x11.display;
        XChangeProperty(display, x11->info.x11.window, XInternAtom(display, "_NET_WM_ICON", False),
                        XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(data.data()),
                        static_cast<int>(data.size()));
        XFlush(display);
        return;
    }
    auto fits = std::find_if(pictures.begin(), pictures.end(),
                             [](const png::ArgbImage& p) { return p.width_px >= 64; });
    png::ArgbImage& one = fits != pictures.end() ? *fits : pictures.back();
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(one.pixels.data(), one.width_px, one.height_px, 32,
                                           one.width_px * 4, SDL_PIXELFORMAT_ARGB8888);
    if (surface != nullptr) {
        SDL_SetWindowIcon(window, surface);
        SDL_FreeSurface(surface);
    }
}

} // namespace

std::unique_ptr<ModelConsole> open_window_console(Clock& clock, AudioSink& sink,
                                                  std::string& error) {
    const std::string drivers = desktop_drivers();
    if (drivers.empty()) {
        error = "no display: DISPLAY and WAYLAND_DISPLAY are not set";
        return nullptr;
    }
    // Without this SDL would catch SIGINT and SIGTERM and turn them into a close request.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Only the desktop's display drivers: SDL would otherwise fall back to drawing on the
    // console's framebuffer (KMSDRM) when the desktop cannot be reached. SDL_VIDEODRIVER still
    // chooses when set.
    if (!env_set("SDL_VIDEODRIVER")) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = "cannot open the display (" + named_displays() + "): " + SDL_GetError();
        return nullptr;
    }
    auto impl = std::make_unique<WindowConsole::Impl>(); // quits the video subsystem on failure
    SDL_Rect desktop{};
    const bool room_for_two = SDL_GetDisplayUsableBounds(0, &desktop) == 0 &&
                              desktop.w >= 2 * screen_width_px && desktop.h >= 2 * screen_height_px;
    impl->scale = room_for_two ? 2 : 1;
    impl->window = SDL_CreateWindow(WindowConsole::title, SDL_WINDOWPOS_CENTERED,
                                    SDL_WINDOWPOS_CENTERED, impl->scale * screen_width_px,
                                    impl->scale * screen_height_px, SDL_WINDOW_RESIZABLE);
    if (impl->window == nullptr) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;
    }
    SDL_SetWindowMinimumSize(impl->window, screen_width_px, screen_height_px);
    // The window's own pixels, not a GL renderer: the program scales the rows that changed
    // and sends only those to the display (shared memory on X). A GL context would cost a step
    // of the message line a picture of the whole window, and with Mesa's software GL a thread
    // per core. On X, SDL would otherwise back the window surface with a GL texture as well;
    // SDL_FRAMEBUFFER_ACCELERATION still chooses when set. Wayland has no other way than SDL's.
    if (std::string_view(SDL_GetCurrentVideoDriver()) == "x11") {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    if (SDL_GetWindowSurface(impl->window) == nullptr) {
        error = std::string("cannot draw in the window: ") + SDL_GetError();
        return nullptr;
    }
    SDL_SysWMinfo wm{};
    SDL_VERSION(&wm.version);
    const bool on_x11 =
        SDL_GetWindowWMInfo(impl->window, &wm) == SDL_TRUE && wm.subsystem == SDL_SYSWM_X11;
    if (on_x11) {
        impl->x11_fd = ConnectionNumber(wm.info.x11.display);
        impl->x11 = wm;
    }
    SDL_StartTextInput();
    return std::unique_ptr<ModelConsole>(new WindowConsole(clock, sink, std::move(impl)));
}

WindowConsole::WindowConsole(Clock& clock, AudioSink& sink, std::unique_ptr<Impl> impl)
    : ModelConsole(clock, sink), impl_(std::move(impl)) {}

WindowConsole::~WindowConsole() = default;

int WindowConsole::scale() const {
    return impl_->scale;
}

void WindowConsole::show() {
    Impl& w = *impl_;
    if (w.window == nullptr || w.shown_version == screen().version()) {
        return;
    }
    SDL_Surface* surface = SDL_GetWindowSurface(w.window); // a new one after a resize
    if (surface == nullptr) {
        return;
    }
    const ScreenModel& s = screen();
    const auto pixels = s.pixels();
    const int width = s.width_px();
    const int height = s.height_px();
    // Whether the window needs drawing whole (shown, resized, its contents lost, a new mode).
    const bool whole = !w.shown_version.has_value() || surface->w != w.surface_w ||
                       surface->h != w.surface_h || w.shown_pixels.size() != pixels.size();
    // Only the pixel rows that changed since the last picture are drawn and sent; a change of
    // the colour or the cursor alone draws nothing.
    detail::Rows rows{0, height};
    if (!whole) {
        rows = detail::changed_rows(pixels, w.shown_pixels, width);
        if (rows.first == rows.last) {
            w.shown_version = s.version();
            return;
        }
    }
    const auto [first, last] = rows;
    const detail::Placement placed = detail::place(surface->w, surface->h, width, height);
    const int k = placed.scale;
    const int left = placed.left;
    const int top = placed.top;
    const int x_from = placed.x_from;
    const int x_to = placed.x_to;
    const int bpp = surface->format->BytesPerPixel;
    std::array<Uint32, 16> mapped{};
    const auto& colors = palette();
    for (std::size_t c = 0; c < mapped.size(); ++c) {
        mapped[c] = SDL_MapRGB(surface->format, colors[c].r, colors[c].g, colors[c].b);
    }
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
        return;
    }
    if (whole) {
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    }
    w.row.resize(static_cast<std::size_t>(std::max(0, x_to - x_from) * bpp));
    auto* const base = static_cast<std::uint8_t*>(surface->pixels);
    for (int y = first; y < last && x_to > x_from; ++y) {
        const std::uint8_t* src = pixels.data() + static_cast<std::ptrdiff_t>(y) * width;
        for (int x = x_from; x < x_to; ++x) {
            store_pixel(w.row.data() + static_cast<std::ptrdiff_t>(x - x_from) * bpp,
                        mapped[src[x / k] & 0x0F], bpp);
        }
        for (int oy = top + y * k; oy < top + (y + 1) * k; ++oy) {
            if (oy >= 0 && oy < surface->h) {
                std::memcpy(base + static_cast<std::ptrdiff_t>(oy) * surface->pitch +
                                static_cast<std::ptrdiff_t>(left + x_from) * bpp,
                            w.row.data(), w.row.size());
            }
        }
    }
    if (SDL_MUSTLOCK(surface)) {
        SDL_UnlockSurface(surface);
    }
    if (whole) {
        SDL_UpdateWindowSurface(w.window);
    } else {
        const detail::Band changed = detail::band(placed, rows, surface->h);
        const SDL_Rect band{changed.x, changed.y, changed.w, changed.h};
        if (band.w > 0 && band.h > 0) {
            SDL_UpdateWindowSurfaceRects(w.window, &band, 1);
        }
    }
    w.shown_pixels.assign(pixels.begin(), pixels.end());
    w.surface_w = surface->w;
    w.surface_h = surface->h;
    w.shown_version = s.version();
    // The icon once the form is on screen: reading its pictures (some ms) does not delay it.
    if (!w.icon_set) {
        w.icon_set = true;
        set_window_icon(w.window, w.x11 ? &*w.x11 : nullptr);
    }
}

void WindowConsole::wait_for_events(Duration time_left) {
    Impl& w = *impl_;
    const Duration now = steady_.now();
    if (now < w.busy_until) {
        time_left = std::min(time_left, busy_wait);
    }
    if (w.x11_fd >= 0) {
        // The X connection's descriptor rather than SDL_WaitEventTimeout: while SDL waits, it
        // wakes itself with an event sent to the window over a second X connection, and when the
        // window is closed just then, the X server finds it gone and that connection dies with
        // BadWindow. SDL has read everything queued before this (take_events), so whatever
        // comes now arrives on the descriptor.
        const auto s = std::chrono::duration_cast<std::chrono::seconds>(time_left);
        const timespec timeout{static_cast<time_t>(s.count()),
                               static_cast<long>((time_left - s).count())};
        pollfd x{w.x11_fd, POLLIN, 0};
        ::ppoll(&x, 1, &timeout, nullptr);
        return;
    }
    // Other display servers: SDL's own wait, in whole milliseconds, rounded up.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(time_left).count();
    SDL_WaitEventTimeout(nullptr, static_cast<int>(std::clamp<long long>(ms, 0, 60'000)));
}

Poll WindowConsole::poll_key(int max_polls) {
    Impl& w = *impl_;
    const auto read = [&] {
        // Drawing may leave events in the X library's queue, where a wait on the connection
        // would not see them: the last thing before a wait is a look at the events that finds
        // none.
        show();
        while (take_events()) {
            show();
        }
        std::string key;
        if (!w.keys.empty()) {
            key = std::move(w.keys.front());
            w.keys.pop_front();
        }
        return key;
    };
    const auto wait = [&](Duration time_left) {
        if (w.window != nullptr) {
            wait_for_events(time_left);
        }
    };
    return polls_.poll(max_polls, read, wait);
}

bool WindowConsole::take_events() {
    Impl& w = *impl_;
    bool any = false;
    SDL_Event event;
    while (SDL_PollEvent(&event) == 1) {
        any = true;
        w.busy_until = steady_.now() + busy_time;
        if (event.type == SDL_TEXTINPUT && w.drop_next_text) {
            w.drop_next_text = false;
        } else if (event.type == SDL_TEXTINPUT) {
            for (char typed : detail::typed_text(event.text.text)) {
                w.keys.emplace_back(1, apply_caps_lock(typed));
            }
        } else {
            w.handle(event);
        }
    }
    return any;
}

void WindowConsole::copy_to_clipboard(std::string_view text) {
    std::string utf8;
    for (const char ch : text) {
        const auto code = static_cast<unsigned char>(ch);
        esn::append_utf8(utf8, code == '\n' ? U'\n' : code == 0 ? U' ' : font::unicode(code));
    }
    SDL_SetClipboardText(utf8.c_str());
}

std::string WindowConsole::paste_from_clipboard() {
    char* utf8 = SDL_GetClipboardText(); // empty, never null, when there is nothing
    if (utf8 == nullptr) {
        return {};
    }
    std::string text = detail::typed_text(utf8);
    SDL_free(utf8);
    return text;
}

void WindowConsole::play_tone(int freq_hz, double length) {
    show();
    ModelConsole::play_tone(freq_hz, length);
}

void WindowConsole::end_program() {
    ModelConsole::end_program();
    impl_->close();
    if (!screen().graphics() && !impl_->farewell_printed) {
        impl_->farewell_printed = true;
        std::cout << dump_text(screen()) << std::flush;
    }
}

} // namespace console
