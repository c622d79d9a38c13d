// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/headless_console.hpp"
#include "support/temp_dir.hpp"

#include <climits>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using test_support::TempDir;

void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::string read_all(console::InputFile& file) {
    std::string text;
    while (const auto ch = file.read_char()) {
        text += static_cast<char>(*ch);
    }
    return text;
}

class FileReading : public ::testing::Test {
  protected:
    TempDir dir;
    console::HeadlessConsole console;
};

TEST_F(FileReading, ReadsEveryByteInOrder) {
    std::string bytes;
    for (int i = 0; i < 10000; ++i) { // more than one buffer
        const auto ch = static_cast<char>(i % 256);
        bytes += ch == 26 ? 'z' : ch;
    }
    write_file(dir / "kesmit", bytes);
    const auto file = console.open_file((dir / "kesmit").string());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(read_all(*file), bytes);
    EXPECT_FALSE(file->read_char().has_value()) << "the end stays the end";
}

TEST_F(FileReading, EndsAtTheFirstCtrlZ) {
    const std::pair<std::string, std::string> cases[] = {
        {std::string("one,two\x1a"
                     "three\x1a",
                     14),
         "one,two"},
        {std::string("\x1a"
                     "after",
                     6),
         ""},
        {std::string("no mark"), "no mark"},
        {std::string(), ""},
    };
    for (const auto& [content, expected] : cases) {
        write_file(dir / "kesmit", content);
        const auto file = console.open_file((dir / "kesmit").string());
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(read_all(*file), expected) << "file holding \"" << content << "\"";
        EXPECT_FALSE(file->read_char().has_value()) << "nothing after the Ctrl-Z";
    }
}

TEST_F(FileReading, RefusesWhatIsNotARegularFile) {
    const auto fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A FIFO without a writer would block an ordinary open; it must be refused at once.
    EXPECT_EQ(console.open_file(fifo.string()), nullptr) << "FIFO";
    EXPECT_EQ(console.open_file(dir.path().string()), nullptr) << "folder";
    EXPECT_EQ(console.open_file("/dev/null"), nullptr) << "device";
    EXPECT_EQ(console.open_file((dir / "missing").string()), nullptr) << "missing file";
    EXPECT_EQ(console.open_file(""), nullptr) << "empty name";
}

// Names that no user can open, root included, and a file that only root could read.
TEST_F(FileReading, UnreadableFileIsRefused) {
    std::filesystem::create_symlink(dir / "loop_b", dir / "loop_a");
    std::filesystem::create_symlink(dir / "loop_a", dir / "loop_b");
    EXPECT_EQ(console.open_file((dir / "loop_a").string()), nullptr) << "a symbolic-link loop";
    const std::string too_long((dir / std::string(NAME_MAX + 1, 'k')).string());
    EXPECT_EQ(console.open_file(too_long), nullptr) << "a name longer than the system allows";

    write_file(dir / "secret", "x");
    std::filesystem::permissions(dir / "secret", std::filesystem::perms::none);
    if (::geteuid() != 0) {
        EXPECT_EQ(console.open_file((dir / "secret").string()), nullptr) << "no read permission";
    }
}

TEST_F(FileReading, FollowsSymlinkToARegularFile) {
    write_file(dir / "target", "linked");
    std::filesystem::create_symlink(dir / "target", dir / "link");
    const auto file = console.open_file((dir / "link").string());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(read_all(*file), "linked");
}

} // namespace
