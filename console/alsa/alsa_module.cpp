// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
// The ALSA module's entry point (see console/backend_module.hpp).
#include "console/alsa/alsa_sound.hpp"
#include "console/backend_module.hpp"

extern "C" console::SoundDevice* parvonite_open_alsa_sound(const char* device) {
    return console::open_alsa_sound(device).release();
}

static_assert(
    std::is_same_v<decltype(&parvonite_open_alsa_sound), console::backend_module::OpenAlsa>);
