// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
// The window module's entry points (see console/backend_module.hpp).
#include "console/backend_module.hpp"
#include "console/sdl/sdl_audio.hpp"
#include "console/sdl/sdl_window.hpp"

namespace module = console::backend_module;

extern "C" {

console::ModelConsole* parvonite_open_window_console(console::Clock& clock,
                                                     console::AudioSink& sink, std::string& error) {
    return console::open_window_console(clock, sink, error).release();
}

console::SoundDevice* parvonite_open_sdl_audio_from_worker() {
    return console::open_sdl_audio_from_worker().release();
}
}

// The types the program looks them up as.
static_assert(std::is_same_v<decltype(&parvonite_open_window_console), module::OpenWindow>);
static_assert(
    std::is_same_v<decltype(&parvonite_open_sdl_audio_from_worker), module::OpenSdlAudio>);
