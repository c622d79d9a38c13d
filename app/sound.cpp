// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/sound.hpp"

#include <chrono>
#include <utility>

namespace app {

Sound::~Sound() {
    finish_opening();
}

void Sound::start_opening(Opener open) {
    finish_opening();
    opening_ = std::async(std::launch::async, std::move(open));
}

void Sound::finish_opening() {
    if (opening_.valid()) {
        opening_.wait();
    }
}

void Sound::take_device_if_open() {
    if (device_ || !opening_.valid() ||
        opening_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        return;
    }
    device_ = opening_.get();
    if (device_) {
        offset_ = fallback_.now() - device_->now();
    }
}

console::Duration Sound::now() {
    take_device_if_open();
    return device_ ? device_->now() + offset_ : fallback_.now();
}

void Sound::sleep_for(console::Duration d) {
    if (device_) {
        device_->sleep_for(d);
    } else {
        fallback_.sleep_for(d);
    }
}

void Sound::tone_queued(const console::Tone& tone) {
    // The queue has looked at the clock before queueing, so a device that is there now was
    // taken over with that look and shares the tone's time.
    if (device_) {
        console::Tone on_device = tone;
        on_device.start -= offset_;
        device_->tone_queued(on_device);
    }
}

void Sound::stop() {
    if (device_) {
        device_->stop();
    }
}

} // namespace app
