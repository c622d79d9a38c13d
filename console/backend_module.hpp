// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What each backend module exports for the program that loads it: one C function per backend,
// found by name, which returns a new backend (owned by the caller, deleted through its virtual
// destructor) or null with the reason in error. The module and the program are built together,
// so C++ types cross the boundary; the names are C names only so that they can be looked up.

#include "console/detail/model_console.hpp"
#include "console/tones.hpp"

#include <string>

namespace console::backend_module {

// The window (SDL2 and X11) and SDL's sound device, in one module.
inline constexpr const char* window_file = "libparvonite-window.so";
inline constexpr const char* open_window_name = "parvonite_open_window_console";
using OpenWindow = ModelConsole* (*)(Clock& clock, AudioSink& sink, std::string& error);
// SDL's sound device, opened on a thread that is not the window's.
inline constexpr const char* open_sdl_audio_name = "parvonite_open_sdl_audio_from_worker";
using OpenSdlAudio = SoundDevice* (*)();

// A sound server's stream (libpulse).
inline constexpr const char* pulse_file = "libparvonite-pulse.so";
inline constexpr const char* open_pulse_name = "parvonite_open_pulse_sound";
using OpenPulse = SoundDevice* (*)(const char* client_name);

// An ALSA PCM (libasound).
inline constexpr const char* alsa_file = "libparvonite-alsa.so";
inline constexpr const char* open_alsa_name = "parvonite_open_alsa_sound";
using OpenAlsa = SoundDevice* (*)(const char* device);

} // namespace console::backend_module
