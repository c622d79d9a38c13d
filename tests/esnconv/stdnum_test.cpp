// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
// The typed layer against python-stdnum, an independent implementation, on a few thousand random
// MEIDs in every form, with right and wrong check digits and fields out of range.

#include "esn/ids.hpp"
#include "run_process.hpp"

#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The space goes before each even index except 0, so an odd-length text ends with its last
// character alone: 14 hex digits plus a check digit become seven pairs, a space and the check
// digit.
std::string with_spaces_between_pairs(std::string_view text) {
    std::string spaced;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i > 0 && i % 2 == 0) {
            spaced += ' ';
        }
        spaced += text[i];
    }
    return spaced;
}

// Any digit of the base but the right one.
char wrong(char check, unsigned base, std::uint64_t random) {
    const std::string_view digits = "0123456789ABCDEF";
    // The offset added to the index of the right digit runs from 1 to base - 1, so the modulo can
    // never bring it back to the same digit. With check '9', base 10 and random 8, (9 + 1 + 8) %
    // 10 gives '8'. The check digit must itself be a digit of the base.
    return digits[(digits.find(check) + 1 + random % (base - 1)) % base];
}

std::vector<std::string> generated_meids() {
    // The fixed seed makes each run test the same inputs, so a failure can be reproduced. Adding
    // or reordering draws changes the inputs generated after them.
    std::mt19937_64 random(56);
    std::vector<std::string> inputs;
    const auto any_meid = [&] { return esn::Meid(random()); };
    const auto decimal_digit_meid = [&] {
        std::uint64_t value = 0;
        for (int i = 0; i < 14; ++i) {
            // Each step shifts in one hex digit from 0 to 9, so the 14-digit hex form contains no
            // letters.
            value = value * 16 + random() % 10;
        }
        return esn::Meid(value);
    };
    for (int i = 0; i < 1500; ++i) {
        const esn::Meid id = any_meid();
        std::string lower(id.hex().view());
        for (char& c : lower) {
            // The cast to unsigned char is needed because std::tolower is undefined for negative
            // values other than EOF.
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        inputs.push_back(i % 3 == 0 ? lower : id.hex().str());
    }
    for (int i = 0; i < 500; ++i) {
        const esn::Meid id = decimal_digit_meid();
        const char check = id.hex_check_digit();
        // Base 10 keeps the wrong digit decimal too, so all 15 characters are decimal digits.
        inputs.push_back(id.hex().str() + (i % 2 == 0 ? check : wrong(check, 10, random())));
    }
    for (int i = 0; i < 500; ++i) {
        const esn::Meid id = any_meid();
        inputs.push_back(with_spaces_between_pairs(id.hex().str() + id.hex_check_digit()));
        inputs.push_back(id.hex().str() + wrong(id.hex_check_digit(), 16, random()));
    }
    for (int i = 0; i < 800; ++i) {
        const esn::Meid id = any_meid();
        inputs.push_back(id.decimal().str());
        inputs.push_back(id.decimal().str() + id.decimal_check_digit());
        inputs.push_back(id.decimal().str() + wrong(id.decimal_check_digit(), 10, random()));
    }
    for (int i = 0; i < 200; ++i) {
        // Ten digits above 2^32 - 1, or eight above 2^24 - 1.
        const std::uint64_t manufacturer = 4294967296 + random() % 5705032704;
        const std::uint64_t serial = 16777216 + random() % 83222784;
        // The largest manufacturer is 4294967296 + 5705032703 = 9999999999, so it needs no
        // padding. The zero serial leaves the manufacturer as the only field out of range.
        inputs.push_back(std::to_string(manufacturer) + "00000000");
        inputs.push_back("0000000000" + std::to_string(serial));
    }
    return inputs;
}

std::string expected_error(esn::ErrorKind kind) {
    switch (kind) {
    case esn::ErrorKind::wrong_check_digit:
        return "error InvalidChecksum";
    case esn::ErrorKind::out_of_range:
        return "error InvalidComponent";
    case esn::ErrorKind::not_a_digit:
        return "error InvalidFormat";
    default:
        // Any kind not listed above is expected to match a length error, so a new ErrorKind needs
        // its own case if the oracle answers differently.
        return "error InvalidLength";
    }
}

TEST(Stdnum, AgreesOnRandomMeids) {
    const std::vector<std::string> inputs = generated_meids();
    std::string input;
    for (const std::string& line : inputs) {
        input += line + '\n';
    }
    const auto oracle = esnconv_test::run_process({PARVONITE_PYTHON3, STDNUM_ORACLE}, input);
    // Only status 3 skips the test; any other failure, including the -1 of an abnormal exit,
    // reaches the assertion below.
    if (oracle.exit_code == 3) {
        GTEST_SKIP() << "python-stdnum is not installed for " << PARVONITE_PYTHON3;
    }
    ASSERT_EQ(oracle.exit_code, 0) << oracle.err;

    std::istringstream answers(oracle.out);
    std::size_t accepted = 0;
    for (const std::string& line : inputs) {
        std::string answer;
        // Answers are matched to inputs by position, so one is read before parsing, even for
        // inputs that are then rejected.
        ASSERT_TRUE(std::getline(answers, answer)) << "no answer for " << line;
        const esn::Parsed<esn::Meid> parsed = esn::parse_meid(line);
        if (!parsed) {
            EXPECT_EQ(expected_error(parsed.error().kind), answer)
                << line << ": " << esn::describe(parsed.error()).view();
            continue;
        }
        ++accepted;
        const esn::Meid& id = *parsed;
        const std::string ours = id.hex().str() + ' ' + id.hex_check_digit() + ' ' +
                                 id.decimal().str() + ' ' + id.decimal_check_digit() + ' ' +
                                 id.pseudo_esn().hex().str();
        EXPECT_EQ(ours, answer) << line;
    }
    // The inputs are built to be accepted about three times in five: a parser that rejected
    // everything would agree with nothing above but must not pass here either.
    EXPECT_GT(accepted, inputs.size() / 2);
}

} // namespace
