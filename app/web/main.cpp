// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
// The converter in a web page: the same entry loop on the web console, with the message file that
// the page fetches from its own folder before the program starts.

#include "app/converter.hpp"
#include "app/version.hpp"
#include "console/web/web_console.hpp"
#include "ticker/entry_reader.hpp"
#include "ticker/ticker.hpp"

#include <cstdlib>
#include <emscripten/emscripten.h>
#include <memory>
#include <optional>
#include <string>

namespace {

// The JavaScript below is kept as written.
// clang-format off
// Fetches name from the page's folder, at most limit bytes of it (the reader stops there too):
// its size, with the bytes in *data (malloc'd), or -1 when the server has no such file.
EM_ASYNC_JS(int, fetch_file, (const char* name, double limit, void** data), {
    try {
        const response = await fetch(UTF8ToString(name), {cache : 'no-cache'});
        if (!response.ok || !response.body) {
            return -1;
        }
        const reader = response.body.getReader();
        const chunks = [];
        let size = 0;
        while (size < limit) {
            const part = await reader.read();
            if (part.done) {
                break;
            }
            chunks.push(part.value);
            size += part.value.length;
        }
        if (size >= limit) {
            reader.cancel().catch(function(){});
            size = limit;
        }
        const bytes = _malloc(Math.max(size, 1));
        let at = 0;
        for (const chunk of chunks) {
            const n = Math.min(chunk.length, size - at);
            HEAPU8.set(chunk.subarray(0, n), bytes + at);
            at += n;
        }
        HEAPU32[data >> 2] = bytes;
        return size;
    } catch (e) {
        return -1; // offline, or refused: the built-in messages
    }
});

// clang-format on

std::optional<std::string> fetch_message_file(const std::string& name) {
    void* data = nullptr;
    const int size = fetch_file(name.c_str(), static_cast<double>(ticker::max_file_bytes), &data);
    std::optional<std::string> bytes;
    if (size >= 0) {
        bytes.emplace(static_cast<const char*>(data), static_cast<std::size_t>(size));
    }
    std::free(data);
    return bytes;
}

} // namespace

int main() {
    // On the heap: the page's handlers hold its address while the program waits.
    auto con = std::make_unique<console::web::WebConsole>();
    const std::string name(ticker::message_file_name);
    con->provide_file(name, fetch_message_file(name));
    app::Converter converter(*con, app::version);
    return converter.run();
}
