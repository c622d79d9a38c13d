// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
// An ALSA PCM for tests that plays as a sound card does and records what it played. Loaded by
// libasound as the external plugin "recording" (pcm_type.recording { lib ... }), with
//
//     pcm.NAME { type recording  played "FILE"  events "FILE" }
//
// Time runs on the steady clock at the PCM's rate from the moment its format is set, and every
// frame of that time goes to `played` as raw 16-bit mono samples: once started, the frames
// written in their order, as each one's time comes; silence while the PCM is stopped. While it
// runs with nothing left to play its clock stands still, so that a writer held up by the machine
// leaves no silence that the program did not write. Stopping it (snd_pcm_drop) discards what was
// written but has not played, as a card does. `events` gets a line for each change: "params PERIOD
// BUFFER", "start FRAME" and "stop FRAME DISCARDED", FRAME counting the frames played so far.

#include <algorithm>
#include <alsa/asoundlib.h>
#include <alsa/pcm_external.h>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <poll.h>
#include <string>
#include <sys/timerfd.h>
#include <unistd.h>
#include <vector>

namespace {

struct Recording {
    snd_pcm_ioplug_t io{};
    std::string played_path;
    std::string events_path;
    std::FILE* played = nullptr;
    std::FILE* events = nullptr;
    int timer = -1; // wakes a blocked writer every millisecond to look for room

    std::chrono::steady_clock::time_point origin;
    bool timed = false;              // the format is set: time runs from origin
    std::int64_t frames = 0;         // frames of time recorded so far
    std::int64_t starved = 0;        // frames of time that passed while running with nothing
    std::deque<std::int16_t> queued; // written, not yet played
    snd_pcm_uframes_t hw = 0;        // frames played since the PCM was prepared
    snd_pcm_uframes_t reported = 0;  // hw when the pointer was last asked for
    bool running = false;

    ~Recording() {
        if (played != nullptr) {
            std::fclose(played);
        }
        if (events != nullptr) {
            std::fclose(events);
        }
        if (timer >= 0) {
            ::close(timer);
        }
    }

    // Plays every frame whose time has come.
    void catch_up() {
        if (!timed) {
            return;
        }
        const auto elapsed = std::chrono::steady_clock::now() - origin;
        const std::int64_t due =
            std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count() *
                static_cast<std::int64_t>(io.rate) / 1'000'000'000 -
            starved;
        if (due <= frames) {
            return;
        }
        auto count = static_cast<std::size_t>(due - frames);
        // A writer that is late (a test thread held up on a loaded machine) would starve a card,
        // which then plays silence in the middle of a run. This PCM's clock stops instead until
        // frames come, so that what it records is what was written, in order, and whether the
        // program wrote silence (a gap it left) or the machine was slow never depends on the load.
        // Nor does it play a whole buffer between two readings of its pointer, which counts
        // within the buffer and would then show nothing played at all.
        if (running) {
            const std::size_t room =
                std::min<std::size_t>(queued.size(), io.buffer_size - 1 - (hw - reported));
            if (count > room) {
                starved += static_cast<std::int64_t>(count - room);
                count = room;
            }
        }
        if (count == 0) {
            return; // nothing to write: fwrite may not be given an empty vector's null data
        }
        std::vector<std::int16_t> out(count, 0);
        for (auto& sample : out) {
            if (running) {
                sample = queued.front();
                queued.pop_front();
                ++hw;
            }
        }
        frames += static_cast<std::int64_t>(count);
        std::fwrite(out.data(), sizeof(std::int16_t), out.size(), played);
        std::fflush(played);
    }

    void event(const std::string& line) {
        std::fputs((line + "\n").c_str(), events);
        std::fflush(events);
    }
};

Recording& of(snd_pcm_ioplug_t* io) {
    return *static_cast<Recording*>(io->private_data);
}

int on_start(snd_pcm_ioplug_t* io) {
    Recording& r = of(io);
    r.catch_up();
    r.running = true;
    r.event("start " + std::to_string(r.frames));
    return 0;
}

int on_stop(snd_pcm_ioplug_t* io) {
    Recording& r = of(io);
    r.catch_up();
    r.running = false;
    r.event("stop " + std::to_string(r.frames) + " " + std::to_string(r.queued.size()));
    r.queued.clear();
    return 0;
}

snd_pcm_sframes_t on_pointer(snd_pcm_ioplug_t* io) {
    Recording& r = of(io);
    r.catch_up();
    r.reported = r.hw;
    return static_cast<snd_pcm_sframes_t>(r.hw % io->buffer_size);
}

snd_pcm_sframes_t on_transfer(snd_pcm_ioplug_t* io, const snd_pcm_channel_area_t* areas,
                              snd_pcm_uframes_t offset, snd_pcm_uframes_t size) {
    Recording& r = of(io);
    r.catch_up(); // what played before these frames came stays as it was
    const auto* base = static_cast<const char*>(areas[0].addr) + areas[0].first / 8;
    for (snd_pcm_uframes_t i = 0; i < size; ++i) {
        std::int16_t sample = 0;
        std::memcpy(&sample, base + (offset + i) * areas[0].step / 8, sizeof sample);
        r.queued.push_back(sample);
    }
    return static_cast<snd_pcm_sframes_t>(size);
}

int on_prepare(snd_pcm_ioplug_t* io) {
    Recording& r = of(io);
    r.catch_up();
    r.queued.clear();
    r.hw = 0;
    r.reported = 0;
    r.running = false;
    return 0;
}

int on_hw_params(snd_pcm_ioplug_t* io, snd_pcm_hw_params_t* /*params*/) {
    Recording& r = of(io);
    if (!r.timed) {
        r.origin = std::chrono::steady_clock::now();
        r.timed = true;
    }
    r.event("params " + std::to_string(io->period_size) + " " + std::to_string(io->buffer_size));
    return 0;
}

int on_poll_revents(snd_pcm_ioplug_t* io, struct pollfd* /*pfd*/, unsigned int /*nfds*/,
                    unsigned short* revents) {
    Recording& r = of(io);
    std::uint64_t expired = 0;
    [[maybe_unused]] const ssize_t n = ::read(r.timer, &expired, sizeof expired);
    r.catch_up();
    *revents = io->buffer_size - r.queued.size() >= io->period_size ? POLLOUT : 0;
    return 0;
}

int on_close(snd_pcm_ioplug_t* io) {
    Recording* r = &of(io);
    r->catch_up();
    delete r;
    return 0;
}

const snd_pcm_ioplug_callback_t callbacks = [] {
    snd_pcm_ioplug_callback_t c{};
    c.start = on_start;
    c.stop = on_stop;
    c.pointer = on_pointer;
    c.transfer = on_transfer;
    c.close = on_close;
    c.hw_params = on_hw_params;
    c.prepare = on_prepare;
    c.poll_revents = on_poll_revents;
    return c;
}();

int constrain(snd_pcm_ioplug_t* io) {
    const unsigned int access[] = {SND_PCM_ACCESS_RW_INTERLEAVED};
    const unsigned int format[] = {SND_PCM_FORMAT_S16};
    const int results[] = {
        snd_pcm_ioplug_set_param_list(io, SND_PCM_IOPLUG_HW_ACCESS, 1, access),
        snd_pcm_ioplug_set_param_list(io, SND_PCM_IOPLUG_HW_FORMAT, 1, format),
        snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_CHANNELS, 1, 1),
        snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_RATE, 48000, 48000),
        snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_PERIOD_BYTES, 64, 65536),
        snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_PERIODS, 2, 64),
    };
    for (const int result : results) {
        if (result < 0) {
            return result;
        }
    }
    return 0;
}

} // namespace

extern "C" {

SND_PCM_PLUGIN_DEFINE_FUNC(recording) {
    (void)root;
    if (stream != SND_PCM_STREAM_PLAYBACK) {
        return -EINVAL;
    }
    auto* r = new Recording;
    snd_config_iterator_t i = nullptr;
    snd_config_iterator_t next = nullptr;
    snd_config_for_each(i, next, conf) {
        snd_config_t* entry = snd_config_iterator_entry(i);
        const char* id = nullptr;
        const char* value = nullptr;
        if (snd_config_get_id(entry, &id) < 0) {
            continue;
        }
        const std::string key = id;
        if (key == "played" && snd_config_get_string(entry, &value) >= 0) {
            r->played_path = value;
        } else if (key == "events" && snd_config_get_string(entry, &value) >= 0) {
            r->events_path = value;
        }
    }
    r->played = std::fopen(r->played_path.c_str(), "wb");
    r->events = std::fopen(r->events_path.c_str(), "w");
    r->timer = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    const itimerspec every_ms{{0, 1'000'000}, {0, 1'000'000}};
    if (r->played == nullptr || r->events == nullptr || r->timer < 0 ||
        ::timerfd_settime(r->timer, 0, &every_ms, nullptr) < 0) {
        delete r;
        return -EINVAL;
    }
    r->io.version = SND_PCM_IOPLUG_VERSION;
    r->io.name = "Recording test PCM";
    r->io.callback = &callbacks;
    r->io.private_data = r;
    r->io.poll_fd = r->timer;
    r->io.poll_events = POLLIN;
    r->io.mmap_rw = 0;
    int result = snd_pcm_ioplug_create(&r->io, name, stream, mode);
    if (result < 0) {
        delete r;
        return result;
    }
    result = constrain(&r->io);
    if (result < 0) {
        snd_pcm_ioplug_delete(&r->io); // closes, which frees r
        return result;
    }
    *pcmp = r->io.pcm;
    return 0;
}

SND_PCM_PLUGIN_SYMBOL(recording)

} // extern "C"
