// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Finds the tones in recorded samples of a square wave by its zero crossings: where each tone
// starts and ends, in samples, and its frequency. Used on what the sound backend renders and on
// what SDL's disk driver writes.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace console::testing {

struct MeasuredTone {
    std::int64_t start = 0;  // first sample
    std::int64_t length = 0; // in samples
    double freq_hz = 0.0;
};

// Tones are stretches of non-zero samples, split where the length of the half-periods changes.
// A tone directly after another is expected to begin with a fresh half-period at the opposite
// level, so that every change of tone is a crossing; the half-period cut short at a tone's end
// belongs to that tone.
[[nodiscard]] std::vector<MeasuredTone> find_tones(std::span<const std::int16_t> samples,
                                                   int rate_hz);

// Raw signed 16-bit samples in the machine's byte order, as SDL's disk driver writes them.
[[nodiscard]] std::vector<std::int16_t> read_samples(const std::filesystem::path& path);

// "875 Hz at 1234 for 1318" per tone, for failure messages.
[[nodiscard]] std::string describe(const std::vector<MeasuredTone>& tones, int rate_hz);

} // namespace console::testing
