// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The backends that bring large libraries along, loaded from their modules when first used (see
// console/backend_module.hpp). A module is looked for where the program is, at the place it is
// installed at relative to it, and never on a path that the environment names.

#include "console/detail/model_console.hpp"
#include "console/tones.hpp"

#include <memory>
#include <string>

namespace app {

// The window, or null with the reason in error (a module that cannot be loaded included).
[[nodiscard]] std::unique_ptr<console::ModelConsole>
load_window_console(console::Clock& clock, console::AudioSink& sink, std::string& error);

// Sound devices, null when the device or its module is not there. Safe on any thread.
[[nodiscard]] std::unique_ptr<console::SoundDevice> load_pulse_sound(const char* client_name);
[[nodiscard]] std::unique_ptr<console::SoundDevice> load_alsa_sound(const char* device);
[[nodiscard]] std::unique_ptr<console::SoundDevice> load_sdl_audio_from_worker();

// The file a module is loaded from.
[[nodiscard]] std::string module_path(const char* file);

} // namespace app
