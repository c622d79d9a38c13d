// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/pulse_server.hpp"

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace console::testing {

namespace {

using std::chrono::milliseconds;

} // namespace

PulseServer::PulseServer(const std::filesystem::path& dir)
    : dir_(dir), address_("unix:" + (dir / "native").string()) {
    const auto runtime = dir / "runtime";
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    const auto pipe = dir / "played";
    // Its own home and runtime folder: no cookie, configuration or socket of the user's is read
    // or written.
    const Env env{{"HOME", dir.string()},
                  {"XDG_RUNTIME_DIR", runtime.string()},
                  {"XDG_CONFIG_HOME", (dir / "config").string()},
                  {"PULSE_RUNTIME_PATH", (runtime / "pulse").string()},
                  {"PULSE_SERVER", ""},
                  {"DISPLAY", ""}};
    server_ = std::make_unique<Process>(
        std::vector<std::string>{
            "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
            "--log-target=stderr", "--log-level=error",
            "--load=module-native-protocol-unix auth-anonymous=1 socket=" +
                (dir / "native").string(),
            "--load=module-pipe-sink sink_name=played format=s16ne channels=1 rate=" +
                std::to_string(rate_hz) + " use_system_clock_for_timing=yes file=" + pipe.string()},
        test_support::Launch{
            .env = env, .dir = dir, .out = dir / "pulseaudio.out", .err = dir / "pulseaudio.err"});
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!(std::filesystem::exists(dir / "native") && std::filesystem::exists(pipe))) {
        if (!server_->running() || std::chrono::steady_clock::now() > until) {
            return;
        }
        std::this_thread::sleep_for(milliseconds(20));
    }
    // The sink holds the pipe open for writing itself, so this open does not wait.
    const int fd = ::open(pipe.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    reader_ = std::thread([this, fd] { read_pipe(fd); });
    ok_ = true;
}

PulseServer::~PulseServer() {
    stop();
}

void PulseServer::read_pipe(int fd) {
    std::vector<char> chunk(8192);
    for (;;) {
        const ssize_t n = ::read(fd, chunk.data(), chunk.size());
        if (n <= 0) {
            break; // the server has gone
        }
        const std::lock_guard lock(mutex_);
        played_.insert(played_.end(), chunk.begin(), chunk.begin() + n);
    }
    ::close(fd);
}

std::vector<std::int16_t> PulseServer::played() {
    const std::lock_guard lock(mutex_);
    // A read may end inside a sample; that half waits for the next.
    std::vector<std::int16_t> samples(played_.size() / sizeof(std::int16_t));
    std::memcpy(samples.data(), played_.data(), samples.size() * sizeof(std::int16_t));
    return samples;
}

std::vector<MeasuredTone> PulseServer::wait_for_tones(std::size_t count, milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto samples = played();
        auto found = find_tones(samples, rate_hz);
        const bool done =
            found.size() >= count && found.back().start + found.back().length + rate_hz / 20 <
                                         static_cast<std::int64_t>(samples.size());
        if (done || std::chrono::steady_clock::now() > until) {
            return found;
        }
        std::this_thread::sleep_for(milliseconds(20));
    }
}

std::string PulseServer::log() const {
    return read_file(dir_ / "pulseaudio.err");
}

CommandResult PulseServer::pactl(const std::vector<std::string>& args) const {
    std::vector<std::string> argv{"pactl", "--server=" + address_};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_command(argv, {.dir = dir_});
}

void PulseServer::stop() {
    server_.reset(); // the sink's end of the pipe closes with the server
    if (reader_.joinable()) {
        reader_.join();
    }
}

} // namespace console::testing
