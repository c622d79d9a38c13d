// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A private sound server for tests: PulseAudio with one sink, which writes what it plays into a
// pipe in real time, and a socket in the test's folder, so that tests can run in parallel and
// never touch the user's own server. What the sink plays is read into memory as it comes.

#include "console/sdl_tone_analysis.hpp"
#include "console/sdl_x11_harness.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace console::testing {

class PulseServer {
  public:
    static constexpr int rate_hz = 48000;

    // Starts the server in dir and waits (bounded) until clients can connect.
    explicit PulseServer(const std::filesystem::path& dir);
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;
    ~PulseServer();

    [[nodiscard]] bool ok() const { return ok_; }
    // For PULSE_SERVER.
    [[nodiscard]] const std::string& address() const { return address_; }
    // The server's own messages, for failures.
    [[nodiscard]] std::string log() const;

    // Mono 16-bit samples at rate_hz that the sink has played so far, silence included.
    [[nodiscard]] std::vector<std::int16_t> played();
    // The tones played, once `count` of them have been and some silence after the last, or
    // what has been played when the time is up.
    [[nodiscard]] std::vector<MeasuredTone> wait_for_tones(std::size_t count,
                                                           std::chrono::milliseconds timeout);
    // Runs pactl against this server.
    [[nodiscard]] CommandResult pactl(const std::vector<std::string>& args) const;
    // Ends the server, as when a user's server goes away.
    void stop();

  private:
    void read_pipe(int fd);

    std::filesystem::path dir_;
    std::string address_;
    std::unique_ptr<Process> server_;
    bool ok_ = false;
    std::mutex mutex_;
    std::vector<char> played_; // bytes as read
    std::thread reader_;
};

} // namespace console::testing
