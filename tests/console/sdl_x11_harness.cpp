// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/sdl_x11_harness.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <png.h>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace console::testing {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

std::uint32_t big_endian_u32(const std::string& bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    }
    return v;
}

int lowest_bit(std::uint32_t mask) {
    int shift = 0;
    while (mask != 0 && (mask & 1U) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

} // namespace

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Xvfb::Xvfb(int width_px, int height_px, const std::filesystem::path& dir) : dir_(dir) {
    int fds[2];
    if (::pipe(fds) != 0) {
        return;
    }
    // -displayfd: the server picks a free display itself and writes its number on the pipe.
    const std::string screen = std::to_string(width_px) + "x" + std::to_string(height_px) + "x24";
    server_ = std::make_unique<Process>(
        std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                 screen, "-nolisten", "tcp", "-noreset"},
        test_support::Launch{
            .dir = dir, .out = dir / "xvfb.out", .err = dir / "xvfb.err", .keep_fd = fds[1]});
    ::close(fds[1]);
    std::string number;
    const auto until = Clock::now() + milliseconds(15000);
    while (Clock::now() < until) {
        pollfd p{fds[0], POLLIN, 0};
        if (::poll(&p, 1, 100) > 0) {
            char buf[32];
            const ssize_t n = ::read(fds[0], buf, sizeof buf);
            if (n <= 0) {
                break;
            }
            number.append(buf, static_cast<std::size_t>(n));
            if (number.find('\n') != std::string::npos) {
                break;
            }
        }
    }
    ::close(fds[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) {
        number.pop_back();
    }
    if (!number.empty()) {
        display_ = ":" + number;
    }
}

Xvfb::~Xvfb() {
    window_manager_.reset();
    server_.reset();
}

bool Xvfb::start_window_manager(milliseconds timeout) {
    // Xvfb has no fonts on disk; the built-in cursor font serves for the frames' labels.
    window_manager_ = std::make_unique<Process>(
        std::vector<std::string>{"evilwm", "-fn", "cursor"},
        test_support::Launch{
            .env = env(), .dir = dir_, .out = dir_ / "wm.out", .err = dir_ / "wm.err"});
    Display* d = XOpenDisplay(display_.c_str());
    if (d == nullptr) {
        return false;
    }
    // A window manager that has taken over the screen says so on the root window.
    bool managed = false;
    const auto until = Clock::now() + timeout;
    while (!managed && Clock::now() < until && window_manager_->running()) {
        const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", True);
        if (check != None) {
            Atom type = None;
            int format = 0;
            unsigned long items = 0;
            unsigned long left = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, AnyPropertyType,
                                   &type, &format, &items, &left, &data) == Success) {
                managed = type != None;
            }
            if (data != nullptr) {
                XFree(data);
            }
        }
        if (!managed) {
            std::this_thread::sleep_for(milliseconds(20));
        }
    }
    XCloseDisplay(d);
    return managed;
}

std::optional<std::string> Xvfb::clipboard() {
    const CommandResult r = run_command({"xclip", "-selection", "clipboard", "-o"},
                                        {.env = env(), .dir = dir_, .timeout = milliseconds(5000)});
    if (r.exit_code != 0) {
        return std::nullopt;
    }
    return r.out;
}

bool Xvfb::set_clipboard(const std::string& text) {
    const auto file = dir_ / "clipboard.txt";
    {
        std::ofstream out(file, std::ios::binary);
        out << text;
    }
    // xclip leaves a child behind that holds the text; the parent returns at once.
    return run_command({"xclip", "-selection", "clipboard", "-i", file.string()},
                       {.env = env(), .dir = dir_})
               .exit_code == 0;
}

Env Xvfb::env() const {
    Env env{{"DISPLAY", display_}, {"WAYLAND_DISPLAY", ""}};
#ifdef PARVONITE_SANITIZED
    // Mesa's drivers, which SDL unloads at exit, leave memory behind that LeakSanitizer can then
    // no longer trace to them (and so cannot be told to ignore): sanitized runs draw without GL.
    env["SDL_RENDER_DRIVER"] = "software";
    env["SDL_FRAMEBUFFER_ACCELERATION"] = "0";
#endif
    return env;
}

std::optional<std::string> Xvfb::find_window(const std::string& title, milliseconds timeout) {
    const auto until = Clock::now() + timeout;
    do {
        const CommandResult r =
            run_command({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"},
                        {.env = env(), .dir = dir_});
        if (r.exit_code == 0 && !r.out.empty()) {
            return r.out.substr(0, r.out.find('\n'));
        }
        std::this_thread::sleep_for(milliseconds(50));
    } while (Clock::now() < until);
    return std::nullopt;
}

bool Xvfb::xdotool(const std::string& window, const std::vector<std::string>& args) {
    // Without a window manager the focus is set directly; the keys then go to that window.
    if (run_command({"xdotool", "windowfocus", window}, {.env = env(), .dir = dir_}).exit_code !=
        0) {
        return false;
    }
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_command(argv, {.env = env(), .dir = dir_}).exit_code == 0;
}

std::optional<png::RgbImage> Xvfb::screenshot(const std::string& window) {
    const auto file = dir_ / "shot.xwd";
    if (run_command({"xwd", "-silent", "-id", window, "-out", file.string()},
                    {.env = env(), .dir = dir_})
            .exit_code != 0) {
        return std::nullopt;
    }
    return parse_xwd(read_file(file));
}

std::optional<std::vector<WindowIcon>> Xvfb::window_icons(const std::string& window) {
    Display* d = XOpenDisplay(display_.c_str());
    if (d == nullptr) {
        return std::nullopt;
    }
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long bytes_after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(d, std::stoul(window),
                                          XInternAtom(d, "_NET_WM_ICON", False), 0, 1L << 24, False,
                                          XA_CARDINAL, &type, &format, &count, &bytes_after, &data);
    std::optional<std::vector<WindowIcon>> icons;
    if (status == Success && (type == None || (type == XA_CARDINAL && format == 32))) {
        // Format 32 items are longs in Xlib.
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        icons.emplace();
        unsigned long at = 0;
        while (icons && at < count) {
            if (count - at < 2) {
                icons.reset();
                break;
            }
            WindowIcon icon{static_cast<int>(values[at]), static_cast<int>(values[at + 1]), {}};
            const unsigned long pixels = values[at] * values[at + 1];
            at += 2;
            if (pixels > count - at) {
                icons.reset();
                break;
            }
            for (unsigned long i = 0; i < pixels; ++i) {
                icon.argb.push_back(static_cast<std::uint32_t>(values[at + i]));
            }
            at += pixels;
            icons->push_back(std::move(icon));
        }
    }
    if (data != nullptr) {
        XFree(data);
    }
    XCloseDisplay(d);
    return icons;
}

bool Xvfb::request_close(const std::string& window) {
    Display* d = XOpenDisplay(display_.c_str());
    if (d == nullptr) {
        return false;
    }
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = std::stoul(window);
    event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const Status sent = XSendEvent(d, event.xclient.window, False, NoEventMask, &event);
    XFlush(d);
    XCloseDisplay(d);
    return sent != 0;
}

std::optional<png::RgbImage> parse_xwd(const std::string& bytes) {
    constexpr std::size_t fixed_header = 25 * 4;
    if (bytes.size() < fixed_header) {
        return std::nullopt;
    }
    const auto field = [&](int i) {
        return big_endian_u32(bytes, static_cast<std::size_t>(i) * 4);
    };
    const std::uint32_t header_size = field(0);
    const std::uint32_t version = field(1);
    const std::uint32_t format = field(2); // 2: ZPixmap
    const auto width = static_cast<int>(field(4));
    const auto height = static_cast<int>(field(5));
    const std::uint32_t byte_order = field(7); // 0: least significant byte first
    const std::uint32_t bits_per_pixel = field(11);
    const std::uint32_t bytes_per_line = field(12);
    const std::uint32_t masks[3] = {field(14), field(15), field(16)};
    const std::uint32_t ncolors = field(19);
    if (version != 7 || format != 2 || (bits_per_pixel != 32 && bits_per_pixel != 24)) {
        return std::nullopt;
    }
    const std::size_t data = header_size + std::size_t{ncolors} * 12;
    if (bytes.size() < data + std::size_t{bytes_per_line} * static_cast<std::size_t>(height)) {
        return std::nullopt;
    }
    png::RgbImage image;
    image.width_px = width;
    image.height_px = height;
    image.pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    const std::size_t pixel_bytes = bits_per_pixel / 8;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::size_t at = data + static_cast<std::size_t>(y) * bytes_per_line +
                                   static_cast<std::size_t>(x) * pixel_bytes;
            std::uint32_t v = 0;
            for (std::size_t i = 0; i < pixel_bytes; ++i) {
                const auto b = static_cast<unsigned char>(bytes[at + i]);
                v |= byte_order == 0 ? std::uint32_t{b} << (8 * i)
                                     : std::uint32_t{b} << (8 * (pixel_bytes - 1 - i));
            }
            std::uint8_t c[3];
            for (int k = 0; k < 3; ++k) {
                c[k] = static_cast<std::uint8_t>((v & masks[k]) >> lowest_bit(masks[k]));
            }
            image.pixels.push_back(Rgb{c[0], c[1], c[2]});
        }
    }
    return image;
}

png::RgbImage letterboxed(const png::RgbImage& screen, int scale, int width_px, int height_px) {
    png::RgbImage out;
    out.width_px = width_px;
    out.height_px = height_px;
    out.pixels.assign(static_cast<std::size_t>(width_px) * static_cast<std::size_t>(height_px),
                      Rgb{0, 0, 0});
    const int left = (width_px - screen.width_px * scale) / 2;
    const int top = (height_px - screen.height_px * scale) / 2;
    for (int y = 0; y < screen.height_px * scale; ++y) {
        for (int x = 0; x < screen.width_px * scale; ++x) {
            const int ox = left + x;
            const int oy = top + y;
            if (ox >= 0 && oy >= 0 && ox < width_px && oy < height_px) {
                out.pixels[static_cast<std::size_t>(oy * width_px + ox)] =
                    screen.at({x / scale, y / scale});
            }
        }
    }
    return out;
}

long differing_pixels(const png::RgbImage& a, const png::RgbImage& b) {
    if (a.width_px != b.width_px || a.height_px != b.height_px) {
        return static_cast<long>(std::max(a.pixels.size(), b.pixels.size()));
    }
    long n = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        n += a.pixels[i] == b.pixels[i] ? 0 : 1;
    }
    return n;
}

void write_rgb_png(const std::filesystem::path& path, const png::RgbImage& image) {
    png_image info;
    std::memset(&info, 0, sizeof info);
    info.version = PNG_IMAGE_VERSION;
    info.width = static_cast<png_uint_32>(image.width_px);
    info.height = static_cast<png_uint_32>(image.height_px);
    info.format = PNG_FORMAT_RGB;
    std::vector<png_byte> bytes;
    bytes.reserve(image.pixels.size() * 3);
    for (const Rgb& p : image.pixels) {
        bytes.insert(bytes.end(), {p.r, p.g, p.b});
    }
    png_image_write_to_file(&info, path.c_str(), 0, bytes.data(), 0, nullptr);
    png_image_free(&info);
}

} // namespace console::testing
