// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The fixture of the tests of the sound devices that rest while nothing sounds, the sound
// server's stream and the ALSA PCM: a device of one kind, opened in a folder of the test's own,
// with bounded waits for it to rest and for what it played. A kind is where the device plays and
// how the test hears it:
//   ServerStream   the sound server's stream on a private server, heard on the server's pipe sink
//   AlsaPcm        the ALSA PCM through ALSA's pulse plugin on a private server, heard likewise
//   AlsaRecording  the ALSA PCM on the tests' recording PCM (recording_pcm.cpp), which plays in
//                  real time as a card does and discards what a stop leaves unplayed

#include "console/alsa/alsa_sound.hpp"
#include "console/pulse/pulse_sound.hpp"
#include "console/pulse_server.hpp"
#include "support/temp_dir.hpp"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace console::testing {

inline constexpr int device_rate = PulseServer::rate_hz;
static_assert(PulseSound::rate_hz == device_rate && AlsaSound::rate_hz == device_rate,
              "the sink plays at the devices' rate: no resampling");
// Bounds a loaded machine's wall clock; no result depends on it.
inline constexpr auto device_wait_limit = std::chrono::seconds(10);

inline bool wait_until(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + device_wait_limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// A private sound server, which the devices reach through PULSE_SERVER while the kind lives.
class OnPrivateServer {
  public:
    explicit OnPrivateServer(const test_support::TempDir& dir) : server_(dir.path()) {
        if (server_.ok()) {
            ::setenv("PULSE_SERVER", server_.address().c_str(), 1);
        }
    }
    OnPrivateServer(const OnPrivateServer&) = delete;
    OnPrivateServer& operator=(const OnPrivateServer&) = delete;
    ~OnPrivateServer() { ::unsetenv("PULSE_SERVER"); }

    [[nodiscard]] std::string trouble() const {
        return server_.ok() ? "" : "the sound server did not start: " + server_.log();
    }
    [[nodiscard]] std::string log() const { return server_.log(); }
    PulseServer& server() { return server_; }
    // Once `tones` tones have played and some silence after them: the sink plays on.
    std::vector<std::int16_t> played(std::size_t tones) {
        std::vector<std::int16_t> samples;
        wait_until([&] {
            samples = server_.played();
            const auto found = find_tones(samples, device_rate);
            return found.size() >= tones &&
                   found.back().start + found.back().length + device_rate / 20 <
                       static_cast<std::int64_t>(samples.size());
        });
        return samples;
    }

  protected:
    PulseServer server_;
};

class ServerStream : public OnPrivateServer {
  public:
    using Device = PulseSound;
    static constexpr const char* name = "ServerStream";
    static constexpr bool has_server = true;

    using OnPrivateServer::OnPrivateServer;
    static std::unique_ptr<Device> open() { return open_pulse_sound("parvonite-test"); }
    // Writes go to the server as they are scheduled, not in periods.
    [[nodiscard]] std::int64_t period() const { return 1; }
    // What keeps the device from resting; empty once the server holds the stream corked.
    std::string unrest() const {
        const std::string inputs = server_.pactl({"list", "sink-inputs"}).out;
        return inputs.find("Corked: yes") != std::string::npos ? "" : "not corked:\n" + inputs;
    }
};

class AlsaPcm : public OnPrivateServer {
  public:
    using Device = AlsaSound;
    static constexpr const char* name = "AlsaPcm";

    using OnPrivateServer::OnPrivateServer;
    static std::unique_ptr<Device> open() { return open_alsa_sound("pulse"); }
};

// Named in an ALSA configuration of the test's own.
class AlsaRecording {
  public:
    using Device = AlsaSound;
    static constexpr const char* name = "AlsaRecording";
    static constexpr bool has_server = false;

    explicit AlsaRecording(const test_support::TempDir& dir)
        : played_(dir / "played"), events_(dir / "events") {
        const std::string config = dir.write(
            "asound.conf", "pcm_type.recording { lib \"" PARVONITE_RECORDING_PCM "\" }\n"
                           "pcm.recording { type recording played \"" +
                               played_.string() + "\" events \"" + events_.string() + "\" }\n");
        ::setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
    }
    AlsaRecording(const AlsaRecording&) = delete;
    AlsaRecording& operator=(const AlsaRecording&) = delete;
    ~AlsaRecording() { ::unsetenv("ALSA_CONFIG_PATH"); }

    [[nodiscard]] std::string trouble() const { return ""; }
    [[nodiscard]] std::string log() const { return ""; }
    static std::unique_ptr<Device> open() { return open_alsa_sound("recording"); }
    // The PCM's period, as it was set up.
    [[nodiscard]] std::int64_t period() const {
        for (const auto& line : events()) {
            std::istringstream in(line);
            std::string word;
            std::int64_t frames = 0;
            if (in >> word >> frames && word == "params") {
                return frames;
            }
        }
        return 0;
    }
    // Everything up to the PCM's last stop: it records nothing while it is stopped.
    std::vector<std::int16_t> played(std::size_t /*tones*/) const { return read_samples(played_); }
    std::string unrest() const {
        const auto lines = events();
        std::istringstream last(lines.empty() ? "" : lines.back());
        std::string word;
        std::int64_t frame = 0;
        std::int64_t discarded = 0;
        if (!(last >> word >> frame) || word != "stop") {
            return "the PCM runs: " + (lines.empty() ? std::string("no events") : lines.back());
        }
        last >> discarded;
        return discarded == 0
                   ? ""
                   : "the stop discarded " + std::to_string(discarded) + " frames still to play";
    }

  private:
    [[nodiscard]] std::vector<std::string> events() const {
        std::ifstream in(events_);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }

    std::filesystem::path played_;
    std::filesystem::path events_;
};

template <typename Kind>
class RestingDeviceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        kind_ = std::make_unique<Kind>(dir_);
        ASSERT_EQ(kind_->trouble(), "");
        sound_ = Kind::open();
        ASSERT_NE(sound_, nullptr) << "the device did not open: " << kind_->log();
    }
    void TearDown() override {
        sound_.reset();
        kind_.reset();
    }

    // Waits, bounded, until the device rests by its own account.
    bool wait_resting() {
        return wait_until([&] { return !sound_->playing(); });
    }
    // Waits until the device rests, seen from inside and from outside.
    void expect_resting() {
        EXPECT_TRUE(wait_resting()) << "the device still plays long after its last tone";
        EXPECT_TRUE(wait_until([&] { return kind_->unrest().empty(); })) << kind_->unrest();
    }

    test_support::TempDir dir_;
    std::unique_ptr<Kind> kind_;
    std::unique_ptr<typename Kind::Device> sound_;
};

struct KindNames {
    template <typename Kind>
    static std::string GetName(int /*index*/) {
        return Kind::name;
    }
};

} // namespace console::testing
