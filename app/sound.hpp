// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The tone queue's clock and sink in the program. Opening the sound device can take a tenth of a
// second (sound servers and drivers are probed), so it opens on a thread of its own while the
// form is drawn. Until the device is there, and without one, tones keep their timing on the
// fallback clock, silently.

#include "console/tones.hpp"

#include <functional>
#include <future>
#include <memory>

namespace app {

class Sound final : public console::Clock, public console::AudioSink {
  public:
    // Opens the device, or gives nothing when there is none; runs on the opening thread.
    using Opener = std::function<std::unique_ptr<console::SoundDevice>()>;

    explicit Sound(console::Clock& fallback) : fallback_(fallback) {}
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;
    // Waits for the opening thread.
    ~Sound() override;

    // Starts opening the device on a thread of its own and returns at once.
    void start_opening(Opener open);
    // Waits until the opening has finished (the device is then taken over at the next tone).
    void finish_opening();
    [[nodiscard]] bool has_device() const { return device_ != nullptr; }

    // The time on the device once it is taken over, else on the fallback clock. The device is
    // taken over at the first look at the clock after it opened, which is always before a tone
    // is queued; its time is shifted onto the fallback clock's, so that time runs on without a
    // jump and tones already queued (silently) keep their places.
    [[nodiscard]] console::Duration now() override;
    void sleep_for(console::Duration d) override;
    void tone_queued(const console::Tone& tone) override;
    void stop() override;

  private:
    void take_device_if_open();

    console::Clock& fallback_;
    std::future<std::unique_ptr<console::SoundDevice>> opening_;
    std::unique_ptr<console::SoundDevice> device_;
    console::Duration offset_{}; // fallback time less device time when the device was taken over
};

} // namespace app
