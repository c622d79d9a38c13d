// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
// Bare decimal identifiers are read in whole words of digits; the same digits with a blank inside
// go through the general scan. Both must read every text alike: the same identifier, kind and
// software version, or an error of the same kind.
#include "esn/ids.hpp"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

std::string with_blank(const std::string& text) {
    return text.substr(0, 1) + " " + text.substr(1);
}

void expect_alike(const std::string& text) {
    const esn::Parsed<esn::Reading> fast = esn::read_identifier(text);
    const esn::Parsed<esn::Reading> scanned = esn::read_identifier(with_blank(text));
    ASSERT_EQ(bool(fast), bool(scanned)) << text;
    if (fast) {
        EXPECT_EQ(fast->id, scanned->id) << text;
        EXPECT_EQ(fast->given, scanned->given) << text;
        EXPECT_EQ(fast->software_version, scanned->software_version) << text;
    } else {
        EXPECT_EQ(fast.error().kind, scanned.error().kind) << text;
    }
}

TEST(DecimalReading, EdgesOfEveryFieldReadAsTheScanReadsThem) {
    const std::vector<std::string> texts = {
        // ESN: manufacturer code 0-255, serial number 0-16777215
        "00000000000",
        "13012345678",
        "25516777215",
        "25616777215",
        "25516777216",
        "99999999999",
        // IMEI: right and wrong check digit; IMEISV: any software version
        "490154203237518",
        "490154203237519",
        "000000000000000",
        "999999999999994",
        "4901542032375180",
        "4901542032375199",
        "0000000000000000",
        // MEID: manufacturer code 0-4294967295, serial number 0-16777215, optional check digit
        "270113177609606898",
        "2701131776096068984",
        "2701131776096068985",
        "429496729516777215",
        "429496729616777215",
        "429496729516777216",
        "000000000000000000",
        "999999999999999999",
        // a character that is not a digit, at each end and inside a word
        "1301234567x",
        "x3012345678",
        "13012x45678",
        "49015420323751:",
        "2701131776096068\x80"
        "8",
        "13012345678\n",
        "1301234567 8",
        "27011317760960689 ",
    };
    for (const std::string& text : texts) {
        expect_alike(text);
    }
}

// The digits are checked in whole words or vectors: a byte of every value at every place of each
// length (but the slash, which makes AMPS or TACS notation).
TEST(DecimalReading, EveryByteAtEveryPlaceReadsAsTheScanReadsIt) {
    for (const std::string digits : {"13012345678", "490154203237518", "4901542032375180",
                                     "270113177609606898", "2701131776096068984"}) {
        for (std::size_t place = 0; place < digits.size(); ++place) {
            for (int byte = 0; byte < 256; ++byte) {
                if (byte == '/') {
                    continue;
                }
                std::string text = digits;
                text[place] = static_cast<char>(byte);
                expect_alike(text);
            }
        }
    }
}

TEST(DecimalReading, RandomDigitsReadAsTheScanReadsThem) {
    std::mt19937_64 random(20270103);
    std::uniform_int_distribution<int> digit(0, 9);
    for (std::size_t length : {11, 15, 16, 18, 19}) {
        for (int i = 0; i < 20000; ++i) {
            std::string text;
            for (std::size_t k = 0; k < length; ++k) {
                text += static_cast<char>('0' + digit(random));
            }
            // Small leading fields too, so that most texts are in range.
            if (i % 2 == 0) {
                text[0] = '0';
                text[1] = static_cast<char>('0' + digit(random) / 5);
            }
            expect_alike(text);
        }
    }
}

} // namespace
