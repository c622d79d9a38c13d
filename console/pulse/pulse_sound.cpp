// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/pulse/pulse_sound.hpp"

#include "console/detail/square_wave.hpp"

#include <algorithm>
#include <functional>
#include <pulse/pulseaudio.h>
#include <span>

namespace console {

struct PulseSound::State {
    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State();

    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;
    RestingSynth tones{PulseSound::rate_hz, PulseSound::amplitude};
    bool draining = false;
    // Writes so far, and at the last drain: a drain that ends with writes after it played only
    // part of what was written.
    std::uint64_t writes = 0;
    std::uint64_t writes_at_drain = 0;
    std::function<void(Edge)> edge_hook;
};

namespace {

// Holds libpulse's lock, which libpulse's own thread holds already whenever it runs our code.
class LoopLock {
  public:
    explicit LoopLock(pa_threaded_mainloop* loop)
        : loop_(pa_threaded_mainloop_in_thread(loop) != 0 ? nullptr : loop) {
        if (loop_ != nullptr) {
            pa_threaded_mainloop_lock(loop_);
        }
    }
    LoopLock(const LoopLock&) = delete;
    LoopLock& operator=(const LoopLock&) = delete;
    ~LoopLock() {
        if (loop_ != nullptr) {
            pa_threaded_mainloop_unlock(loop_);
        }
    }

  private:
    pa_threaded_mainloop* loop_;
};

// With libpulse's lock held, which is taken again by a hook that queues a tone.
void reach(PulseSound::State& s, RestingDevice::Edge edge) {
    if (s.edge_hook) {
        const auto hook = s.edge_hook;
        hook(edge);
    }
}

void unref(pa_operation* operation) {
    if (operation != nullptr) {
        pa_operation_unref(operation);
    }
}

bool stream_ready(const PulseSound::State& s) {
    return s.stream != nullptr && pa_stream_get_state(s.stream) == PA_STREAM_READY;
}

void drained(pa_stream* stream, int success, void* userdata);

// Once everything scheduled is written, asks the server to say when it has all been played.
void drain_when_written(PulseSound::State& s) {
    if (!s.tones.playing() || s.draining || s.tones.scheduled()) {
        return;
    }
    s.draining = true;
    s.writes_at_drain = s.writes;
    unref(pa_stream_drain(s.stream, drained, &s));
    reach(s, RestingDevice::Edge::draining);
}

// Writes as much of what is scheduled as the server takes now, and no more: silence after the
// last tone is never written, so that the stream runs dry and can be corked.
void write_ahead(PulseSound::State& s) {
    if (!stream_ready(s)) {
        return;
    }
    bool wrote = false;
    for (;;) {
        const std::int64_t left = s.tones.synth().scheduled_end() - s.tones.synth().position();
        const std::size_t writable = pa_stream_writable_size(s.stream);
        if (left <= 0 || writable == static_cast<std::size_t>(-1)) {
            break;
        }
        std::size_t bytes =
            std::min(writable, static_cast<std::size_t>(left) * sizeof(std::int16_t));
        bytes -= bytes % sizeof(std::int16_t);
        void* data = nullptr;
        if (bytes == 0 || pa_stream_begin_write(s.stream, &data, &bytes) < 0 || data == nullptr) {
            break;
        }
        bytes -= bytes % sizeof(std::int16_t);
        if (bytes == 0) {
            pa_stream_cancel_write(s.stream);
            break;
        }
        s.tones.synth().render({static_cast<std::int16_t*>(data), bytes / sizeof(std::int16_t)});
        if (pa_stream_write(s.stream, data, bytes, nullptr, 0, PA_SEEK_RELATIVE) < 0) {
            break;
        }
        ++s.writes;
        wrote = true;
    }
    if (wrote && !s.tones.scheduled()) {
        reach(s, RestingDevice::Edge::written);
    }
    drain_when_written(s);
}

// The callbacks run on libpulse's thread, with its lock held.

void drained(pa_stream* /*stream*/, int /*success*/, void* userdata) {
    auto& s = *static_cast<PulseSound::State*>(userdata);
    reach(s, RestingDevice::Edge::replied);
    s.draining = false;
    // A drain that failed is taken as done: corking then may cut what the server still holds,
    // where asking again could go on for ever.
    if (!stream_ready(s)) {
        return;
    }
    if (s.writes != s.writes_at_drain) {
        drain_when_written(s); // more came meanwhile: cork only once that has played too
        return;
    }
    if (!s.tones.scheduled()) {
        unref(pa_stream_cork(s.stream, 1, nullptr, nullptr));
        s.tones.rest();
        reach(s, RestingDevice::Edge::rested);
    }
}

void wanted(pa_stream* /*stream*/, std::size_t /*bytes*/, void* userdata) {
    write_ahead(*static_cast<PulseSound::State*>(userdata));
}

void context_changed(pa_context* /*context*/, void* userdata) {
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(userdata), 0);
}

void stream_changed(pa_stream* stream, void* userdata) {
    auto& s = *static_cast<PulseSound::State*>(userdata);
    if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream))) {
        // The server has gone: nothing plays, and tones keep their time silently.
        s.tones.rest();
        s.draining = false;
    }
    pa_threaded_mainloop_signal(s.loop, 0);
}

// Waits, with libpulse's lock held, until a context or stream is ready; false once it has failed.
template <typename StateOf, typename S>
bool wait_for_state(pa_threaded_mainloop* loop, StateOf state_of, int (*good)(S), S ready) {
    for (;;) {
        const S now = state_of();
        if (now == ready) {
            return true;
        }
        if (good(now) == 0) {
            return false;
        }
        pa_threaded_mainloop_wait(loop);
    }
}

} // namespace

PulseSound::State::~State() {
    if (loop == nullptr) {
        return;
    }
    {
        const LoopLock lock(loop);
        if (stream != nullptr) {
            pa_stream_set_state_callback(stream, nullptr, nullptr);
            pa_stream_set_write_callback(stream, nullptr, nullptr);
            pa_stream_disconnect(stream);
            pa_stream_unref(stream);
        }
        if (context != nullptr) {
            pa_context_set_state_callback(context, nullptr, nullptr);
            pa_context_disconnect(context);
            pa_context_unref(context);
        }
    }
    pa_threaded_mainloop_stop(loop); // joins libpulse's thread: no callback runs after this
    pa_threaded_mainloop_free(loop);
}

PulseSound::PulseSound(std::unique_ptr<State> state) : state_(std::move(state)) {}

PulseSound::~PulseSound() = default;

void PulseSound::tone_queued(const Tone& tone) {
    State& s = *state_;
    const LoopLock lock(s.loop);
    if (!stream_ready(s)) {
        return; // the server has gone: the tones keep their time, silently
    }
    // The stream starts at the next sample to be written, where the run's start is mapped.
    if (s.tones.add(tone, now())) {
        unref(pa_stream_cork(s.stream, 0, nullptr, nullptr));
    }
    write_ahead(s);
}

void PulseSound::stop() {
    State& s = *state_;
    const LoopLock lock(s.loop);
    s.tones.synth().clear();
    if (stream_ready(s) && s.tones.playing()) {
        // What the server holds goes too; the drain then ends at once and the stream corks.
        unref(pa_stream_flush(s.stream, nullptr, nullptr));
        drain_when_written(s);
    }
}

void PulseSound::watch_edges(std::function<void(Edge)> hook) {
    const LoopLock lock(state_->loop);
    state_->edge_hook = std::move(hook);
}

bool PulseSound::playing() const {
    const LoopLock lock(state_->loop);
    return state_->tones.playing();
}

int PulseSound::runs() const {
    const LoopLock lock(state_->loop);
    return state_->tones.runs();
}

std::unique_ptr<PulseSound> open_pulse_sound(const char* client_name) {
    auto state = std::make_unique<PulseSound::State>();
    PulseSound::State& s = *state;
    s.loop = pa_threaded_mainloop_new();
    if (s.loop == nullptr) {
        return nullptr;
    }
    s.context = pa_context_new(pa_threaded_mainloop_get_api(s.loop), client_name);
    if (s.context == nullptr || pa_threaded_mainloop_start(s.loop) < 0) {
        return nullptr;
    }
    {
        const LoopLock lock(s.loop);
        pa_context_set_state_callback(s.context, context_changed, s.loop);
        // A program that only beeps starts no server of its own.
        if (pa_context_connect(s.context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            return nullptr;
        }
        if (!wait_for_state(
                s.loop, [&] { return pa_context_get_state(s.context); }, PA_CONTEXT_IS_GOOD,
                PA_CONTEXT_READY)) {
            return nullptr;
        }

        const pa_sample_spec spec{PA_SAMPLE_S16NE, PulseSound::rate_hz, 1};
        s.stream = pa_stream_new(s.context, "Key tones", &spec, nullptr);
        if (s.stream == nullptr) {
            return nullptr;
        }
        pa_stream_set_state_callback(s.stream, stream_changed, &s);
        pa_stream_set_write_callback(s.stream, wanted, &s);
        const auto unset = static_cast<std::uint32_t>(-1);
        pa_buffer_attr attr{};
        attr.maxlength = unset;
        attr.tlength =
            static_cast<std::uint32_t>(pa_usec_to_bytes(PulseSound::latency_ms * 1000, &spec));
        // Playing starts with the first sample written: a tone shorter than the latency sounds
        // too, and a stream that has run dry starts again at once.
        attr.prebuf = static_cast<std::uint32_t>(pa_frame_size(&spec));
        attr.minreq = unset;
        attr.fragsize = unset;
        const auto flags =
            static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY);
        if (pa_stream_connect_playback(s.stream, nullptr, &attr, flags, nullptr, nullptr) < 0) {
            return nullptr;
        }
        if (!wait_for_state(
                s.loop, [&] { return pa_stream_get_state(s.stream); }, PA_STREAM_IS_GOOD,
                PA_STREAM_READY)) {
            return nullptr;
        }
    }
    return std::unique_ptr<PulseSound>(new PulseSound(std::move(state)));
}

} // namespace console
