// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/cli.hpp"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace app {
namespace {

// One command line with the action and backend it must give. The expected error text needs no
// field of its own, because the test derives from the action whether it must be empty.
struct CliCase {
    std::vector<std::string_view> args;
    Options::Action action;
    Backend backend;
};

TEST(CliTest, ParsesTheFewOptions) {
    using A = Options::Action;
    // Naming the same backend twice is accepted, but two different ones are a usage error that
    // keeps the first, so "--window" with "--terminal" still reports window. The other refused
    // arguments leave the backend automatic.
    const std::vector<CliCase> cases{
        {{}, A::run, Backend::automatic},
        {{"--window"}, A::run, Backend::window},
        {{"--terminal"}, A::run, Backend::terminal},
        {{"--terminal", "--terminal"}, A::run, Backend::terminal},
        {{"--help"}, A::help, Backend::automatic},
        {{"-h"}, A::help, Backend::automatic},
        {{"--version"}, A::version, Backend::automatic},
        {{"--window", "--terminal"}, A::usage_error, Backend::window},
        {{"kesmit"}, A::usage_error, Backend::automatic},
        {{"--colour"}, A::usage_error, Backend::automatic},
        {{"-"}, A::usage_error, Backend::automatic},
    };
    for (const CliCase& c : cases) {
        const Options options = parse_options(c.args);
        const std::string name = ::testing::PrintToString(c.args);
        EXPECT_EQ(options.action, c.action) << name;
        EXPECT_EQ(options.backend, c.backend) << name;
        EXPECT_EQ(options.error.empty(), c.action != A::usage_error) << name;
    }
}

// The value may be the next argument or follow "=", and a repeated option keeps the last value. A
// missing or empty value is a usage error.
TEST(CliTest, MessagesNamesAFileInEitherForm) {
    const struct {
        std::vector<std::string_view> args;
        std::optional<std::string> messages; // nothing for a usage error
    } cases[] = {
        {{"--messages", "my/kesmit"}, "my/kesmit"},
        {{"--messages=my kesmit"}, "my kesmit"},
        {{"--messages", "--terminal"}, "--terminal"}, // a file name, whatever it looks like
        {{"--messages", "a", "--messages", "b"}, "b"},
        {{"--messages"}, std::nullopt},
        {{"--messages="}, std::nullopt},
        {{"--messages", ""}, std::nullopt},
    };
    for (const auto& c : cases) {
        const Options options = parse_options(c.args);
        const std::string name = ::testing::PrintToString(c.args);
        if (c.messages) {
            EXPECT_EQ(options.action, Options::Action::run) << name;
            EXPECT_EQ(options.messages, c.messages) << name;
        } else {
            EXPECT_EQ(options.action, Options::Action::usage_error) << name;
            // The wording is left free; the error only has to contain the option, so that the user
            // can see which argument lacks its value.
            EXPECT_NE(options.error.find("--messages"), std::string::npos) << name;
        }
    }
}

TEST(CliTest, UsageErrorNamesTheArgument) {
    const std::vector<std::string_view> args{"--frobnicate"};
    EXPECT_NE(parse_options(args).error.find("--frobnicate"), std::string::npos);
}

} // namespace
} // namespace app
