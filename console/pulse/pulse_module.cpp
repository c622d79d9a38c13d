// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
// The sound server module's entry point (see console/backend_module.hpp).
#include "console/backend_module.hpp"
#include "console/pulse/pulse_sound.hpp"

extern "C" console::SoundDevice* parvonite_open_pulse_sound(const char* client_name) {
    return console::open_pulse_sound(client_name).release();
}

static_assert(
    std::is_same_v<decltype(&parvonite_open_pulse_sound), console::backend_module::OpenPulse>);
