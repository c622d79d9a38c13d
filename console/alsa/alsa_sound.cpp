// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/alsa/alsa_sound.hpp"

#include "console/detail/square_wave.hpp"

#include <alsa/asoundlib.h>
#include <cerrno>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace console {

struct AlsaSound::State {
    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State();

    // The writer thread's loop: sleeps until something is scheduled, writes it, waits until it
    // has played and stops the PCM.
    void run();

    // Used by the writer thread alone, with the lock released while the PCM blocks.
    enum class Written { all, cut, failed };
    Written write(std::unique_lock<std::mutex>& lock, const std::vector<std::int16_t>& samples);
    bool resume(std::unique_lock<std::mutex>& lock);
    void wait_played(std::unique_lock<std::mutex>& lock);
    void rest(std::unique_lock<std::mutex>& lock);
    void fail();
    void reach(std::unique_lock<std::mutex>& lock, Edge edge);

    [[nodiscard]] bool scheduled() const { return tones.scheduled(); }

    snd_pcm_t* pcm = nullptr;
    snd_pcm_uframes_t period = 0;
    std::thread writer;

    // The rest is shared, under the mutex.
    std::mutex mutex;
    std::condition_variable wake;
    RestingSynth tones{AlsaSound::rate_hz, AlsaSound::amplitude};
    bool drop = false; // stop() asks for what the PCM holds to go
    bool quit = false;
    bool failed = false; // the PCM has failed for good: tones keep their time, silently
    std::function<void(Edge)> edge_hook;
};

namespace {

using std::chrono::milliseconds;

// ALSA reports trouble on standard error, which the terminal form shares; a missing or failing
// device is told by return codes and leaves the program silent instead.
void drop_alsa_message(const char* /*file*/, int /*line*/, const char* /*function*/, int /*err*/,
                       const char* /*fmt*/, ...) {}

// How long ALSA may hold written samples after the last write before the PCM is taken to be
// stuck and stopped anyway.
constexpr milliseconds play_out_limit{1000};

} // namespace

AlsaSound::State::~State() {
    if (writer.joinable()) {
        {
            const std::lock_guard lock(mutex);
            quit = true;
        }
        wake.notify_all();
        writer.join(); // a blocked write returns within a period
    }
    if (pcm != nullptr) {
        snd_pcm_close(pcm);
    }
}

void AlsaSound::State::run() {
    std::vector<std::int16_t> samples(period);
    std::unique_lock lock(mutex);
    for (;;) {
        // No timeout: while nothing sounds this thread does not wake at all.
        wake.wait(lock, [this] { return quit || drop || scheduled(); });
        if (quit) {
            return;
        }
        if (drop) {
            rest(lock);
            continue;
        }
        // Whole periods only: a card plays whole periods, and whatever a short last period
        // left of the buffer would sound. The synth renders the padding as silence, so that
        // its sample count stays the PCM's.
        tones.synth().render(samples);
        switch (write(lock, samples)) {
        case Written::failed:
            fail();
            continue;
        case Written::cut:
            continue;
        case Written::all:
            break;
        }
        if (!scheduled() && !drop && !quit) {
            reach(lock, Edge::written);
        }
        if (!scheduled() && !drop && !quit) {
            wait_played(lock);
        }
    }
}

AlsaSound::State::Written AlsaSound::State::write(std::unique_lock<std::mutex>& lock,
                                                  const std::vector<std::int16_t>& samples) {
    const std::int16_t* next = samples.data();
    auto left = static_cast<snd_pcm_uframes_t>(samples.size());
    while (left > 0) {
        lock.unlock();
        snd_pcm_sframes_t n = snd_pcm_writei(pcm, next, left);
        if (n == -EPIPE) {
            // Underrun: the PCM played all it had; it starts again with the next write.
            n = snd_pcm_recover(pcm, static_cast<int>(n), 1);
        }
        lock.lock();
        if (n == -ESTRPIPE) {
            if (!resume(lock)) {
                return Written::failed;
            }
            continue;
        }
        if (n == -EINTR || n == -EAGAIN) {
            continue;
        }
        if (n < 0) {
            return Written::failed;
        }
        next += n;
        left -= static_cast<snd_pcm_uframes_t>(n);
        if (drop || quit) {
            return Written::cut;
        }
    }
    return Written::all;
}

// The machine was suspended: the PCM resumes once the card is back, or starts afresh.
bool AlsaSound::State::resume(std::unique_lock<std::mutex>& lock) {
    for (int tries = 0; tries < 50; ++tries) {
        lock.unlock();
        const int result = snd_pcm_resume(pcm);
        lock.lock();
        if (result == 0) {
            return true;
        }
        if (result != -EAGAIN) {
            break;
        }
        if (wake.wait_for(lock, milliseconds(100), [this] { return quit || drop; })) {
            break;
        }
    }
    lock.unlock();
    const int result = snd_pcm_prepare(pcm);
    lock.lock();
    return result == 0;
}

// Waits until the PCM has played what was written; a tone queued meanwhile continues the run.
void AlsaSound::State::wait_played(std::unique_lock<std::mutex>& lock) {
    const auto until = std::chrono::steady_clock::now() + play_out_limit;
    for (;;) {
        lock.unlock();
        snd_pcm_sframes_t frames = 0;
        const bool running = snd_pcm_state(pcm) == SND_PCM_STATE_RUNNING;
        // An underrun (-EPIPE) or a failure means nothing is left to play.
        if (!running || snd_pcm_delay(pcm, &frames) < 0) {
            frames = 0;
        }
        lock.lock();
        if (frames <= 0 || std::chrono::steady_clock::now() >= until) {
            break;
        }
        reach(lock, Edge::draining);
        const auto left = tones.synth().to_duration(frames) + milliseconds(1);
        if (wake.wait_for(lock, left, [this] { return quit || drop || scheduled(); })) {
            return;
        }
    }
    rest(lock);
}

// Stops the PCM so that the card rests; the next write starts it again.
void AlsaSound::State::rest(std::unique_lock<std::mutex>& lock) {
    drop = false;
    if (!scheduled()) {
        tones.rest();
    }
    lock.unlock();
    const bool ok = snd_pcm_drop(pcm) == 0 && snd_pcm_prepare(pcm) == 0;
    lock.lock();
    if (!ok) {
        fail();
    }
    reach(lock, Edge::rested);
}

// The hook runs with the lock released, so that it may queue tones.
void AlsaSound::State::reach(std::unique_lock<std::mutex>& lock, Edge edge) {
    if (!edge_hook) {
        return;
    }
    const auto hook = edge_hook;
    lock.unlock();
    hook(edge);
    lock.lock();
}

void AlsaSound::State::fail() {
    failed = true;
    tones.synth().clear();
    tones.rest();
}

AlsaSound::AlsaSound(std::unique_ptr<State> state) : state_(std::move(state)) {}

AlsaSound::~AlsaSound() = default;

void AlsaSound::tone_queued(const Tone& tone) {
    State& s = *state_;
    {
        const std::lock_guard lock(s.mutex);
        if (s.failed) {
            return;
        }
        // The run starts at the next sample to be written, where its start is mapped.
        s.tones.add(tone, now());
    }
    s.wake.notify_all();
}

void AlsaSound::stop() {
    State& s = *state_;
    {
        const std::lock_guard lock(s.mutex);
        s.tones.synth().clear();
        if (!s.tones.playing()) {
            return;
        }
        // The writer thread alone uses the PCM: it drops what the PCM holds after the write
        // under way, at most a period.
        s.drop = true;
    }
    s.wake.notify_all();
}

void AlsaSound::watch_edges(std::function<void(Edge)> hook) {
    const std::lock_guard lock(state_->mutex);
    state_->edge_hook = std::move(hook);
}

bool AlsaSound::playing() const {
    const std::lock_guard lock(state_->mutex);
    return state_->tones.playing();
}

int AlsaSound::runs() const {
    const std::lock_guard lock(state_->mutex);
    return state_->tones.runs();
}

namespace {

// 16-bit mono at the rate exactly, a period of period_ms in a buffer of about buffer_ms, and
// starting as soon as one period is written.
bool configure(snd_pcm_t* pcm, snd_pcm_uframes_t& period) {
    snd_pcm_hw_params_t* hw = nullptr;
    snd_pcm_hw_params_alloca(&hw);
    unsigned int rate = AlsaSound::rate_hz;
    period = AlsaSound::rate_hz / 1000 * AlsaSound::period_ms;
    snd_pcm_uframes_t buffer = AlsaSound::rate_hz / 1000 * AlsaSound::buffer_ms;
    int dir = 0;
    if (snd_pcm_hw_params_any(pcm, hw) < 0 ||
        snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) < 0 ||
        snd_pcm_hw_params_set_format(pcm, hw, SND_PCM_FORMAT_S16) < 0 ||
        snd_pcm_hw_params_set_channels(pcm, hw, 1) < 0 ||
        snd_pcm_hw_params_set_rate(pcm, hw, rate, 0) < 0 ||
        snd_pcm_hw_params_set_period_size_near(pcm, hw, &period, &dir) < 0 ||
        snd_pcm_hw_params_set_buffer_size_near(pcm, hw, &buffer) < 0 ||
        snd_pcm_hw_params(pcm, hw) < 0) {
        return false;
    }
    if (snd_pcm_hw_params_get_period_size(hw, &period, &dir) < 0 || period == 0) {
        return false;
    }
    snd_pcm_sw_params_t* sw = nullptr;
    snd_pcm_sw_params_alloca(&sw);
    return snd_pcm_sw_params_current(pcm, sw) >= 0 &&
           snd_pcm_sw_params_set_start_threshold(pcm, sw, period) >= 0 &&
           snd_pcm_sw_params_set_avail_min(pcm, sw, period) >= 0 &&
           snd_pcm_sw_params(pcm, sw) >= 0 && snd_pcm_prepare(pcm) >= 0;
}

} // namespace

std::unique_ptr<AlsaSound> open_alsa_sound(const char* device) {
    snd_lib_error_set_handler(drop_alsa_message);
    auto state = std::make_unique<AlsaSound::State>();
    if (snd_pcm_open(&state->pcm, device, SND_PCM_STREAM_PLAYBACK, 0) < 0) {
        state->pcm = nullptr;
        return nullptr;
    }
    if (!configure(state->pcm, state->period)) {
        return nullptr;
    }
    state->writer = std::thread([s = state.get()] { s->run(); });
    return std::unique_ptr<AlsaSound>(new AlsaSound(std::move(state)));
}

} // namespace console
