// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/backend_loader.hpp"

#include "console/backend_module.hpp"

#include <dlfcn.h>
#include <filesystem>
#include <system_error>

namespace app {

namespace {

namespace module = console::backend_module;

// The module's entry point, or null with dlerror's reason. A module stays loaded for the rest of
// the run: what it made may be in use until the program ends.
template <class Entry>
Entry find_entry(const char* file, const char* name, std::string& error) {
    void* handle = dlopen(module_path(file).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = dlerror();
        error = reason != nullptr ? reason : "cannot load " + module_path(file);
        return nullptr;
    }
    void* entry = dlsym(handle, name);
    if (entry == nullptr) {
        const char* reason = dlerror();
        error = reason != nullptr ? reason : std::string(name) + " not found";
        return nullptr;
    }
    return reinterpret_cast<Entry>(entry);
}

} // namespace

std::string module_path(const char* file) {
    std::error_code failed;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", failed);
    const std::filesystem::path folder =
        failed ? std::filesystem::path(PARVONITE_MODULE_DIR_INSTALLED)
               : program.parent_path() / PARVONITE_MODULE_DIR_FROM_BIN;
    return (folder / file).lexically_normal().string();
}

std::unique_ptr<console::ModelConsole>
load_window_console(console::Clock& clock, console::AudioSink& sink, std::string& error) {
    std::string reason;
    const auto open =
        find_entry<module::OpenWindow>(module::window_file, module::open_window_name, reason);
    if (open == nullptr) {
        error = "cannot load the window backend: " + reason;
        return nullptr;
    }
    return std::unique_ptr<console::ModelConsole>(open(clock, sink, error));
}

std::unique_ptr<console::SoundDevice> load_pulse_sound(const char* client_name) {
    std::string reason;
    const auto open =
        find_entry<module::OpenPulse>(module::pulse_file, module::open_pulse_name, reason);
    return std::unique_ptr<console::SoundDevice>(open != nullptr ? open(client_name) : nullptr);
}

std::unique_ptr<console::SoundDevice> load_alsa_sound(const char* device) {
    std::string reason;
    const auto open =
        find_entry<module::OpenAlsa>(module::alsa_file, module::open_alsa_name, reason);
    return std::unique_ptr<console::SoundDevice>(open != nullptr ? open(device) : nullptr);
}

std::unique_ptr<console::SoundDevice> load_sdl_audio_from_worker() {
    std::string reason;
    const auto open =
        find_entry<module::OpenSdlAudio>(module::window_file, module::open_sdl_audio_name, reason);
    return std::unique_ptr<console::SoundDevice>(open != nullptr ? open() : nullptr);
}

} // namespace app
