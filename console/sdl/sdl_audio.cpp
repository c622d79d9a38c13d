// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/sdl/sdl_audio.hpp"

#include <SDL.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace console {

struct SdlAudio::State {
    std::mutex mutex;
    SquareWaveSynth synth{SdlAudio::rate_hz, SdlAudio::amplitude};
    std::vector<std::int16_t> scratch;
};

namespace {

// Runs on SDL's audio thread.
void fill_buffer(void* userdata, Uint8* stream, int len_bytes) {
    auto& state = *static_cast<SdlAudio::State*>(userdata);
    const auto samples = static_cast<std::size_t>(len_bytes) / sizeof(std::int16_t);
    std::lock_guard lock(state.mutex);
    state.scratch.resize(samples);
    state.synth.render(state.scratch);
    std::memcpy(stream, state.scratch.data(), samples * sizeof(std::int16_t));
}

// Standard error sent to /dev/null while it lives. Sound libraries report a missing sound card
// there (ALSA prints a page of it); without a device the program runs silently instead.
class QuietStderr {
  public:
    QuietStderr() : saved_(::dup(STDERR_FILENO)) {
        const int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null_fd >= 0) {
            std::fflush(stderr);
            ::dup2(null_fd, STDERR_FILENO);
        }
        if (null_fd >= 0) {
            ::close(null_fd);
        }
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;
    ~QuietStderr() {
        if (saved_ >= 0) {
            std::fflush(stderr);
            ::dup2(saved_, STDERR_FILENO);
            ::close(saved_);
        }
    }

  private:
    int saved_;
};

} // namespace

SdlAudio::SdlAudio(std::unique_ptr<State> state, std::uint32_t device)
    : state_(std::move(state)), device_(device) {}

SdlAudio::~SdlAudio() {
    SDL_CloseAudioDevice(device_); // joins the audio thread, so state_ outlives every callback
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Duration SdlAudio::now() {
    std::lock_guard lock(state_->mutex);
    return state_->synth.to_duration(state_->synth.position());
}

void SdlAudio::sleep_for(Duration d) {
    if (d <= Duration::zero()) {
        return;
    }
    const Duration until = now() + d;
    for (Duration left = d; left > Duration::zero(); left = until - now()) {
        // The clock moves a buffer at a time; short steps catch each move soon after it.
        const auto left_ms = std::chrono::duration_cast<std::chrono::milliseconds>(left).count();
        SDL_Delay(static_cast<Uint32>(std::clamp<long long>(left_ms, 1, 2)));
    }
}

void SdlAudio::tone_queued(const Tone& tone) {
    std::lock_guard lock(state_->mutex);
    state_->synth.add(tone);
}

void SdlAudio::stop() {
    std::lock_guard lock(state_->mutex);
    state_->synth.clear();
}

std::unique_ptr<SdlAudio> open_sdl_audio() {
    const QuietStderr quiet;
    // Without this SDL would catch SIGINT and SIGTERM and turn them into events that the
    // terminal backend never reads.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        return nullptr;
    }
    auto state = std::make_unique<SdlAudio::State>();
    SDL_AudioSpec wanted{};
    wanted.freq = SdlAudio::rate_hz;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = SdlAudio::buffer_samples;
    wanted.callback = fill_buffer;
    wanted.userdata = state.get();
    SDL_AudioSpec obtained{};
    // No changes allowed: SDL converts to whatever the hardware wants, so the callback always
    // sees this format and the sample counter this rate.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    SDL_PauseAudioDevice(device, 0);
    return std::unique_ptr<SdlAudio>(new SdlAudio(std::move(state), device));
}

std::unique_ptr<SdlAudio> open_sdl_audio_from_worker() {
    auto audio = open_sdl_audio();
    SDL_TLSCleanup();
    return audio;
}

} // namespace console
