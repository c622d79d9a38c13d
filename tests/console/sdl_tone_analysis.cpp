// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/sdl_tone_analysis.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace console::testing {

namespace {

struct Run {
    int level = 0; // -1, 0 or +1
    std::int64_t start = 0;
    std::int64_t length = 0;
    [[nodiscard]] std::int64_t end() const { return start + length; }
};

std::vector<Run> runs_of(std::span<const std::int16_t> samples) {
    std::vector<Run> runs;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const int level = (samples[i] > 0) - (samples[i] < 0);
        if (runs.empty() || runs.back().level != level) {
            runs.push_back({level, static_cast<std::int64_t>(i), 0});
        }
        ++runs.back().length;
    }
    return runs;
}

// A tone being collected: its whole half-periods, and where it ends once closed.
struct OpenTone {
    std::int64_t start = 0;
    std::int64_t whole_samples = 0; // in whole half-periods
    int whole_count = 0;
    [[nodiscard]] double half_period() const {
        return static_cast<double>(whole_samples) / whole_count;
    }
    void add(const Run& run) {
        whole_samples += run.length;
        ++whole_count;
    }
};

} // namespace

std::vector<MeasuredTone> find_tones(std::span<const std::int16_t> samples, int rate_hz) {
    std::vector<MeasuredTone> tones;
    bool open = false;
    OpenTone tone;
    const auto begin = [&](const Run& run) {
        tone = OpenTone{run.start};
        tone.add(run);
        open = true;
    };
    const auto close = [&](std::int64_t end) {
        if (open) {
            tones.push_back({tone.start, end - tone.start, rate_hz / (2.0 * tone.half_period())});
            open = false;
        }
    };
    for (const Run& run : runs_of(samples)) {
        if (run.level == 0) {
            close(run.start);
            continue;
        }
        if (!open) {
            begin(run);
            continue;
        }
        const double half = tone.half_period();
        // Fractional half-periods alternate between the two whole numbers around them.
        const double tolerance = std::max(1.5, 0.02 * half);
        if (std::abs(static_cast<double>(run.length) - half) <= tolerance) {
            tone.add(run);
        } else if (static_cast<double>(run.length) < half) {
            close(run.end()); // the tone's last half-period, cut short
        } else {
            close(run.start); // a lower tone begins
            begin(run);
        }
    }
    close(static_cast<std::int64_t>(samples.size()));
    return tones;
}

std::vector<std::int16_t> read_samples(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<std::int16_t> samples(bytes.size() / sizeof(std::int16_t));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(std::int16_t));
    return samples;
}

std::string describe(const std::vector<MeasuredTone>& tones, int rate_hz) {
    std::ostringstream out;
    for (const MeasuredTone& t : tones) {
        out << "  " << std::lround(t.freq_hz) << " Hz at sample " << t.start << " for " << t.length
            << " samples (" << 1000.0 * static_cast<double>(t.length) / rate_hz << " ms)\n";
    }
    return out.str();
}

} // namespace console::testing
