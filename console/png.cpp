// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/png.hpp"

#include <cstring>
#include <png.h>
#include <string>

namespace console::png {

// Converts between the screen's palette indices, PNG data and plain pixel arrays through libpng's
// simplified API. Each call starts from a zeroed png_image with its version set; reading then
// parses the header, chooses an output format, sizes a buffer by it and decodes. A libpng call
// that fails ends in a PngError carrying libpng's message. The screen is written as indices plus
// colour map, while to_rgb expands the same indices through the same palette, so its result can be
// compared with the file read back.
void write_indexed(const std::filesystem::path& path, int width_px, int height_px,
                   std::span<const std::uint8_t> indices, const std::array<Rgb, 16>& colors) {
    // The signs are tested before the casts, which would wrap: -2 by -3 would otherwise match 6
    // indices.
    if (width_px <= 0 || height_px <= 0 ||
        indices.size() !=
            static_cast<std::size_t>(width_px) * static_cast<std::size_t>(height_px)) {
        throw PngError("PNG " + path.string() + ": pixel count does not match the size");
    }
    std::array<png_byte, 16 * 3> colormap{};
    for (std::size_t i = 0; i < colors.size(); ++i) {
        colormap[i * 3] = colors[i].r;
        colormap[i * 3 + 1] = colors[i].g;
        colormap[i * 3 + 2] = colors[i].b;
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width_px);
    image.height = static_cast<png_uint_32>(height_px);
    image.format = PNG_FORMAT_RGB_COLORMAP;
    image.colormap_entries = static_cast<png_uint_32>(colors.size());
    // The stride counts one-byte indices, so width_px means rows without padding.
    const int ok =
        png_image_write_to_file(&image, path.c_str(), 0, indices.data(), width_px, colormap.data());
    if (ok == 0) {
        const std::string message = image.message;
        png_image_free(&image);
        throw PngError("cannot write PNG " + path.string() + ": " + message);
    }
}

void write_screen(const std::filesystem::path& path, const ScreenModel& screen) {
    write_indexed(path, screen.width_px(), screen.height_px(), screen.pixels(), palette());
}

RgbImage read_rgb(const std::filesystem::path& path) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        const std::string message = image.message;
        png_image_free(&image);
        throw PngError("cannot read PNG " + path.string() + ": " + message);
    }
    // Must stand between the two read calls: the first fills in the file's own format, and both
    // PNG_IMAGE_SIZE and the second go by the one set here.
    image.format = PNG_FORMAT_RGB;
    RgbImage result;
    result.width_px = static_cast<int>(image.width);
    result.height_px = static_cast<int>(image.height);
    std::vector<png_byte> bytes(PNG_IMAGE_SIZE(image));
    // Stride 0 means packed rows. With a null background libpng blends transparent pixels onto
    // what the buffer holds, here the vector's zeros, so they come out over black.
    if (png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr) == 0) {
        const std::string message = image.message;
        png_image_free(&image);
        throw PngError("cannot read PNG " + path.string() + ": " + message);
    }
    result.pixels.resize(bytes.size() / 3);
    for (std::size_t i = 0; i < result.pixels.size(); ++i) {
        result.pixels[i] = Rgb{bytes[i * 3], bytes[i * 3 + 1], bytes[i * 3 + 2]};
    }
    return result;
}

ArgbImage read_argb(std::span<const std::uint8_t> bytes) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0) {
        const std::string message = image.message;
        png_image_free(&image);
        throw PngError("cannot read PNG from memory: " + message);
    }
    image.format = PNG_FORMAT_ARGB; // 8-bit sRGB with alpha: not premultiplied
    std::vector<png_byte> argb(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, argb.data(), 0, nullptr) == 0) {
        const std::string message = image.message;
        png_image_free(&image);
        throw PngError("cannot read PNG from memory: " + message);
    }
    ArgbImage result;
    result.width_px = static_cast<int>(image.width);
    result.height_px = static_cast<int>(image.height);
    result.pixels.resize(argb.size() / 4);
    for (std::size_t i = 0; i < result.pixels.size(); ++i) {
        const png_byte* p = &argb[i * 4];
        // The bytes come in the order A, R, G, B; shifting makes the value independent of the
        // machine's byte order: 80 FF 00 10 gives 0x80FF0010.
        result.pixels[i] = std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 |
                           std::uint32_t{p[2]} << 8 | std::uint32_t{p[3]};
    }
    return result;
}

RgbImage to_rgb(const ScreenModel& screen) {
    RgbImage result;
    result.width_px = screen.width_px();
    result.height_px = screen.height_px();
    result.pixels.reserve(screen.pixels().size());
    for (const std::uint8_t index : screen.pixels()) {
        // The mask keeps the lookup within the palette's 16 entries.
        result.pixels.push_back(palette()[index & 0xF]);
    }
    return result;
}

} // namespace console::png
