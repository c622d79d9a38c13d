#pragma once
// Tones on the sound device through SDL audio. The device's sample counter is also the clock that
// the tone queue runs on, so that play_tone's waiting follows what the device has played, not
// what the wall clock says. Used by every backend; SDL's types stay in the .cpp file.

#include "console/tones.hpp"

#include <cstdint>
#include <deque>
#include <memory>
#include <span>

namespace console {

namespace detail {

// Renders scheduled tones as a square wave, sample by sample. Pure, so that tests can drive it
// with sample counts of their own; the device callback is its only caller in the program.
class SquareWaveSynth {
  public:
    SquareWaveSynth(int rate_hz, std::int16_t amplitude);

    // Schedules a tone after those already scheduled. A start that has already been rendered, or
    // that lies within a sample of the previous tone's end, moves so that the tone follows on
    // without a gap or an overlap; the length in samples never changes.
    void add(const Tone& tone);
    // Drops every tone; the next sample rendered is silence.
    void clear();
    // Writes the next out.size() samples.
    void render(std::span<std::int16_t> out);

    // Samples rendered so far.
    [[nodiscard]] std::int64_t position() const { return position_; }
    [[nodiscard]] int rate_hz() const { return rate_hz_; }
    // A duration on the tone queue's clock in whole samples, rounded to the nearest.
    [[nodiscard]] std::int64_t to_samples(Duration d) const;
    [[nodiscard]] Duration to_duration(std::int64_t samples) const;

  private:
    struct Scheduled {
        std::int64_t start = 0; // first sample
        std::int64_t end = 0;   // one past the last sample
        // Half-periods per sample are this over the rate; 0 for silence.
        std::int64_t half_periods_step = 0;
    };

    void begin_tone(const Scheduled& tone);

    int rate_hz_;
    std::int16_t amplitude_;
    std::deque<Scheduled> tones_;
    std::int64_t position_ = 0;
    std::int64_t scheduled_end_ = 0; // end of the last tone added
    std::int16_t last_sample_ = 0;
    // The tone being rendered: its start, progress within the half-period (in units of
    // 1 / rate, so that the count is exact), and level.
    std::int64_t current_start_ = -1;
    std::int64_t phase_ = 0;
    bool high_ = true;
};

} // namespace detail

class SdlAudio final : public SoundDevice {
  public:
    static constexpr int rate_hz = 48000;
    // 10 ms: the step by which the clock moves, and a whole number of milliseconds, as SDL's
    // disk driver (which writes files for tests) needs to keep real time.
    static constexpr int buffer_samples = 480;
    // A quarter of full scale: clearly audible, far from harsh.
    static constexpr std::int16_t amplitude = 8192;

    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;
    ~SdlAudio() override;

    // Samples the device has taken from the program, as time; silence counts too, so time runs
    // on while no tone sounds.
    [[nodiscard]] Duration now() override;
    // Sleeps in small steps until the device has taken d more.
    void sleep_for(Duration d) override;
    void tone_queued(const Tone& tone) override;
    void stop() override;

    // Shared with the audio callback, which gets it as its userdata.
    struct State;

  private:
    friend std::unique_ptr<SdlAudio> open_sdl_audio();
    SdlAudio(std::unique_ptr<State> state, std::uint32_t device);

    std::unique_ptr<State> state_;
    std::uint32_t device_;
};

// Opens the default sound device for 16-bit mono at SdlAudio::rate_hz and starts it. Nothing
// when no device opens (no sound server, no driver): the program then keeps the same timing on
// a steady clock, silently.
[[nodiscard]] std::unique_ptr<SdlAudio> open_sdl_audio();
// The same on a thread that ends once the device is open: SDL's state for the thread (its error
// text) is freed before returning, as SDL would not free it for a thread it did not start.
[[nodiscard]] std::unique_ptr<SdlAudio> open_sdl_audio_from_worker();

} // namespace console
