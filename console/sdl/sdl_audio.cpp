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

namespace detail {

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

} // namespace detail

struct SdlAudio::State {
    std::mutex mutex;
    detail::SquareWaveSynth synth{SdlAudio::rate_hz, SdlAudio::amplitude};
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
