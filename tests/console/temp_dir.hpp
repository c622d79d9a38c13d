/*
 * Derives a folder path from the process id and the running test's name, empties and creates it on
 * construction, and deletes it on destruction.
 */
#pragma once
// A fresh folder per test, removed afterwards, so tests can run in parallel.

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace console::testing {

class TempDir {
  public:
    TempDir() {
        // Null outside a running test, so construct this only inside one.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        // Parameterised names contain slashes, which would nest folders: "Types/Suite.Case/0"
        // becomes "Types_Suite.Case_0".
        for (char& ch : name) {
            if (ch == '/') {
                ch = '_';
            }
        }
        path_ = std::filesystem::path(::testing::TempDir()) /
                ("parvonite-console-" + std::to_string(::getpid()) + "-" + name);
        // Clears leftovers from an earlier process that had the same id.
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir() {
        // The non-throwing overload, since an exception leaving a destructor ends the program.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }
    [[nodiscard]] std::filesystem::path operator/(const std::string& name) const {
        return path_ / name;
    }

  private:
    std::filesystem::path path_;
};

} // namespace console::testing
