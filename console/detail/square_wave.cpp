// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/detail/square_wave.hpp"

#include <algorithm>

namespace console {

namespace {

constexpr std::int64_t ns_per_s = 1'000'000'000;

} // namespace

SquareWaveSynth::SquareWaveSynth(int rate_hz, std::int16_t amplitude)
    : rate_hz_(rate_hz), amplitude_(amplitude) {}

std::int64_t SquareWaveSynth::to_samples(Duration d) const {
    const std::int64_t ns = std::max<std::int64_t>(d.count(), 0);
    // Split into seconds and the rest so that the products stay far from overflow.
    return ns / ns_per_s * rate_hz_ + (ns % ns_per_s * rate_hz_ + ns_per_s / 2) / ns_per_s;
}

Duration SquareWaveSynth::to_duration(std::int64_t samples) const {
    return Duration{samples / rate_hz_ * ns_per_s + samples % rate_hz_ * ns_per_s / rate_hz_};
}

void SquareWaveSynth::add(const Tone& tone) {
    const std::int64_t length = to_samples(tone.length);
    if (length <= 0) {
        return;
    }
    std::int64_t start = std::max(to_samples(tone.start), position_);
    // The queue's times are exact and the samples rounded: a tone meant to follow the previous
    // one directly may land a sample early or late.
    if (start <= scheduled_end_ + 1) {
        start = std::max(scheduled_end_, position_);
    }
    // At or above half the rate a square wave only aliases into lower, wrong pitches; such a
    // tone, which no one could hear on the PC either, keeps its time as silence.
    const std::int64_t step = 2 * std::int64_t{tone.freq_hz};
    tones_.push_back({start, start + length, step < rate_hz_ ? step : 0});
    scheduled_end_ = start + length;
}

void SquareWaveSynth::clear() {
    tones_.clear();
    scheduled_end_ = position_;
    current_start_ = -1;
}

void SquareWaveSynth::begin_tone(const Scheduled& tone) {
    current_start_ = tone.start;
    phase_ = 0;
    // A tone that directly follows a high level starts low: every change of tone is then an
    // edge, never a stretched pulse, which would sound as a click.
    high_ = last_sample_ <= 0;
}

void SquareWaveSynth::render(std::span<std::int16_t> out) {
    std::size_t i = 0;
    while (i < out.size()) {
        while (!tones_.empty() && tones_.front().end <= position_) {
            tones_.pop_front();
        }
        // Silence up to the next tone, in one go: an idle device's buffers cost next to nothing.
        const auto left = static_cast<std::int64_t>(out.size() - i);
        const std::int64_t silent =
            tones_.empty() ? left : std::min(left, tones_.front().start - position_);
        if (silent > 0) {
            std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(i), silent, std::int16_t{0});
            i += static_cast<std::size_t>(silent);
            position_ += silent;
            last_sample_ = 0;
            continue;
        }
        const Scheduled& tone = tones_.front();
        if (tone.start != current_start_) {
            begin_tone(tone);
        }
        std::int16_t value = 0;
        if (tone.half_periods_step > 0) {
            value = high_ ? amplitude_ : static_cast<std::int16_t>(-amplitude_);
            phase_ += tone.half_periods_step;
            if (phase_ >= rate_hz_) {
                phase_ -= rate_hz_;
                high_ = !high_;
            }
        }
        out[i++] = value;
        last_sample_ = value;
        ++position_;
    }
}

bool RestingSynth::add(const Tone& tone, Duration now) {
    const bool starts = !playing_;
    if (starts) {
        origin_ = now - synth_.to_duration(synth_.position());
        playing_ = true;
        ++runs_;
    }
    Tone on_device = tone;
    on_device.start -= origin_;
    synth_.add(on_device);
    return starts;
}

} // namespace console
