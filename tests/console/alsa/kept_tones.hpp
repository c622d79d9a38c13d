// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
// A sink between a tone queue and its device that keeps every tone where the queue put it, so
// that a test can tell a gap the queue left (a test thread held up on a loaded machine) from one
// the device made.
#pragma once

#include "console/tones.hpp"

#include <vector>

namespace console::testing {

class KeptTones final : public AudioSink {
  public:
    explicit KeptTones(SoundDevice& device) : device_(device) {}
    void tone_queued(const Tone& tone) override {
        tones.push_back(tone);
        handed.push_back(device_.now());
        device_.tone_queued(tone);
    }
    void stop() override { device_.stop(); }

    std::vector<Tone> tones;
    std::vector<Duration> handed; // when each reached the device, on its clock

  private:
    SoundDevice& device_;
};

} // namespace console::testing
