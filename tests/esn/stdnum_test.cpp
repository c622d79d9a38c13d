// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
// The typed layer against python-stdnum, an independent implementation, on a few thousand random
// MEIDs in every form, with right and wrong check digits and fields out of range, as many IMEIs
// and IMEISVs, and EIDs with right and wrong check digits.

#include "esn/ids.hpp"
#include "support/process.hpp"

#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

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
    return digits[(digits.find(check) + 1 + random % (base - 1)) % base];
}

std::vector<std::string> generated_meids() {
    std::mt19937_64 random(56);
    std::vector<std::string> inputs;
    const auto any_meid = [&] { return esn::Meid(random()); };
    const auto decimal_digit_meid = [&] {
        std::uint64_t value = 0;
        for (int i = 0; i < 14; ++i) {
            value = value * 16 + random() % 10;
        }
        return esn::Meid(value);
    };
    for (int i = 0; i < 1500; ++i) {
        const esn::Meid id = any_meid();
        std::string lower(id.hex().view());
        for (char& c : lower) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        inputs.push_back(i % 3 == 0 ? lower : id.hex().str());
    }
    for (int i = 0; i < 500; ++i) {
        const esn::Meid id = decimal_digit_meid();
        const char check = id.hex_check_digit();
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
        inputs.push_back(std::to_string(manufacturer) + "00000000");
        inputs.push_back("0000000000" + std::to_string(serial));
    }
    return inputs;
}

std::string expected_error(esn::ErrorKind kind) {
    switch (kind) {
    case esn::ErrorKind::wrong_check_digit:
    case esn::ErrorKind::wrong_check_digits:
        return "error InvalidChecksum";
    case esn::ErrorKind::out_of_range:
        return "error InvalidComponent";
    case esn::ErrorKind::not_a_digit:
        return "error InvalidFormat";
    default:
        return "error InvalidLength";
    }
}

enum class Oracle { missing, ran };

// Asks the oracle (python-stdnum) about every input and holds each answer against ours: for an
// input that `parse` refuses, the kind of its error; else what `ours` says of what it read.
// `accepted` counts what `parse` took.
template <typename Parse, typename Ours>
Oracle agree_with_stdnum(const std::vector<std::string>& inputs,
                         const std::vector<std::string>& oracle_command, Parse parse, Ours ours,
                         std::size_t& accepted) {
    std::string input;
    for (const std::string& line : inputs) {
        input += line + '\n';
    }
    const auto oracle = test_support::run_command(oracle_command, {.input = input});
    // 3: the oracle found no stdnum; 127: there is no such python at all.
    if (oracle.exit_code == 3 || oracle.exit_code == 127) {
        return Oracle::missing;
    }
    EXPECT_EQ(oracle.exit_code, 0) << oracle.err;
    std::istringstream answers(oracle.out);
    for (const std::string& line : inputs) {
        std::string answer;
        if (!std::getline(answers, answer)) {
            ADD_FAILURE() << "no answer for " << line;
            break;
        }
        const auto parsed = parse(line);
        if (!parsed) {
            EXPECT_EQ(expected_error(parsed.error().kind), answer)
                << line << ": " << esn::describe(parsed.error()).view();
            continue;
        }
        ++accepted;
        EXPECT_EQ(ours(*parsed), answer) << line;
    }
    return Oracle::ran;
}

TEST(Stdnum, AgreesOnRandomMeids) {
    const std::vector<std::string> inputs = generated_meids();
    std::size_t accepted = 0;
    const Oracle oracle = agree_with_stdnum(
        inputs, {PARVONITE_PYTHON3, STDNUM_ORACLE},
        [](const std::string& line) { return esn::parse_meid(line); },
        [](const esn::Meid& id) {
            return id.hex().str() + ' ' + id.hex_check_digit() + ' ' + id.decimal().str() + ' ' +
                   id.decimal_check_digit() + ' ' + id.pseudo_esn().hex().str();
        },
        accepted);
    if (oracle == Oracle::missing) {
        GTEST_SKIP() << "python-stdnum is not installed for " << PARVONITE_PYTHON3;
    }
    // The inputs are built to be accepted about three times in five: a parser that rejected
    // everything would agree with nothing above but must not pass here either.
    EXPECT_GT(accepted, inputs.size() / 2);
}

std::string random_digits(std::mt19937_64& random, int count) {
    std::string digits;
    for (int i = 0; i < count; ++i) {
        digits += static_cast<char>('0' + random() % 10);
    }
    return digits;
}

// Separated as IMEIs are often printed: 35-209900-176148-1.
std::string with_hyphens(const std::string& digits) {
    std::string text = digits.substr(0, 2) + '-' + digits.substr(2, 6) + '-' + digits.substr(8, 6);
    if (digits.size() > 14) {
        text += '-' + digits.substr(14);
    }
    return text;
}

std::vector<std::string> generated_imeis() {
    std::mt19937_64 random(15);
    std::vector<std::string> inputs;
    for (int i = 0; i < 1000; ++i) {
        const std::string body = random_digits(random, 14);
        // The MEID of 14 decimal digits: its check digit is the IMEI's, as the oracle checks.
        const char check = esn::Meid(std::stoull(body, nullptr, 16)).hex_check_digit();
        inputs.push_back(body);
        inputs.push_back(body + check);
        inputs.push_back(body + wrong(check, 10, random()));
        inputs.push_back(body + random_digits(random, 2)); // an IMEISV
        inputs.push_back(with_hyphens(body + check));
        inputs.push_back(with_hyphens(body + random_digits(random, 2)));
    }
    return inputs;
}

TEST(Stdnum, AgreesOnRandomImeis) {
    const std::vector<std::string> inputs = generated_imeis();
    std::size_t accepted = 0;
    const Oracle oracle = agree_with_stdnum(
        inputs, {PARVONITE_PYTHON3, STDNUM_ORACLE, "imei"},
        [](const std::string& line) { return esn::read_identifier(line); },
        [](const esn::Reading& reading) -> std::string {
            const esn::Meid* meid = std::get_if<esn::Meid>(&reading.id);
            if (meid == nullptr || !meid->is_imei()) {
                return "not read as an IMEI";
            }
            // stdnum calls 14 digits an IMEI without its check digit; here they are an MEID.
            const bool sv = reading.given == esn::Given::imeisv;
            const std::string digits = meid->hex().str();
            std::string version = "-";
            if (sv) {
                version = std::to_string(reading.software_version);
                version.insert(0, 2 - version.size(), '0');
            }
            return std::string(sv ? "IMEISV " : "IMEI ") + digits + meid->hex_check_digit() + ' ' +
                   digits.substr(0, 8) + ' ' + digits.substr(8, 6) + ' ' + version + ' ' +
                   meid->pseudo_esn().hex().str();
        },
        accepted);
    if (oracle == Oracle::missing) {
        GTEST_SKIP() << "python-stdnum is not installed for " << PARVONITE_PYTHON3;
    }
    // Five inputs in six are valid.
    EXPECT_GT(accepted, inputs.size() * 3 / 4);
}

// EIDs with their right check digits (from a remainder taken digit by digit, apart from the
// layer's own arithmetic), wrong ones, in groups of 8 or 4 digits, and a digit short or over.
std::vector<std::string> generated_eids() {
    std::mt19937_64 random(97);
    std::vector<std::string> inputs;
    for (int i = 0; i < 1000; ++i) {
        const std::string body = random_digits(random, 30);
        unsigned remainder = 0;
        for (const char c : body) {
            remainder = (remainder * 10 + static_cast<unsigned>(c - '0')) % 97;
        }
        const unsigned check = 98 - remainder * 100 % 97;
        std::string right;
        right += static_cast<char>('0' + check / 10);
        right += static_cast<char>('0' + check % 10);
        inputs.push_back(body + right);
        inputs.push_back(body + random_digits(random, 2));
        const std::string whole = body + right;
        const std::size_t group = i % 2 == 0 ? 8 : 4;
        std::string grouped = whole.substr(0, group);
        for (std::size_t at = group; at < whole.size(); at += group) {
            grouped += i % 3 == 0 ? '-' : ' ';
            grouped += whole.substr(at, group);
        }
        inputs.push_back(grouped);
        inputs.push_back(body + right.substr(0, 1));
        inputs.push_back(body + right + random_digits(random, 1));
    }
    return inputs;
}

TEST(Stdnum, AgreesOnRandomEids) {
    const std::vector<std::string> inputs = generated_eids();
    std::size_t accepted = 0;
    const Oracle oracle = agree_with_stdnum(
        inputs, {PARVONITE_PYTHON3, STDNUM_ORACLE, "eid"},
        [](const std::string& line) { return esn::read_identifier(line); },
        [](const esn::Reading& reading) -> std::string {
            const esn::Eid* eid = std::get_if<esn::Eid>(&reading.id);
            if (eid == nullptr || reading.given != esn::Given::eid) {
                return "not read as an EID";
            }
            const unsigned expected = eid->expected_check_digits();
            return eid->number().str() + ' ' + static_cast<char>('0' + expected / 10) +
                   static_cast<char>('0' + expected % 10);
        },
        accepted);
    if (oracle == Oracle::missing) {
        GTEST_SKIP() << "python-stdnum is not installed for " << PARVONITE_PYTHON3;
    }
    // Two inputs in five are valid, and a few of those with random check digits.
    EXPECT_GT(accepted, inputs.size() / 3);
}

} // namespace
