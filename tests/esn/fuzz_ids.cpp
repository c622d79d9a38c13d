// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
// Fuzz target for the strict ESN and MEID parsers: any text through every parser. Beyond not
// crashing, whatever parses must format back to texts that parse to the same value, in every
// notation; a failure must say where, within the text; and the detecting parsers must agree with
// the one of the form they detected (an IMEISV with the MEID of its first 14 digits).

#include "esn/ids.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

namespace {

void require(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "fuzz_ids: %s\n", what);
        std::abort();
    }
}

template <class T>
void check_error(const esn::Parsed<T>& parsed, std::string_view text) {
    if (parsed) {
        return;
    }
    const esn::ParseError& error = parsed.error();
    require(error.position <= text.size(), "an error placed past the text");
    if (error.kind == esn::ErrorKind::not_a_digit) {
        require(error.position < text.size() && text[error.position] == error.character,
                "the character of an error is not the text's");
    }
    const esn::ErrorText reason = esn::describe(error);
    require(reason.size() > 0 && reason.size() < 192, "an error's reason is empty or cut");
    for (const char c : reason.view()) {
        const auto byte = static_cast<unsigned char>(c);
        require(byte >= 0x20 && byte < 0x7F, "an error's reason holds a byte a terminal acts on");
    }
}

// Every notation of an ESN parses back to it, by its own parser and by detection.
void check_esn(esn::Esn esn) {
    const auto same = [&](const esn::Parsed<esn::Esn>& parsed, const char* what) {
        require(parsed.ok() && *parsed == esn, what);
    };
    same(esn::parse_esn_hex(esn.hex()), "hex form does not parse back");
    same(esn::parse_esn_decimal(esn.decimal()), "decimal form does not parse back");
    same(esn::parse_esn_amps(esn.amps()), "AMPS form does not parse back");
    same(esn::parse_esn_tacs(esn.tacs()), "TACS form does not parse back");
    for (const std::string& text :
         {esn.hex().str(), esn.decimal().str(), esn.amps().str(), esn.tacs().str()}) {
        same(esn::parse_esn(text), "a form of an ESN is not detected as it");
        const auto id = esn::parse_identifier(text);
        require(id.ok() && std::holds_alternative<esn::Esn>(*id) && std::get<esn::Esn>(*id) == esn,
                "a form of an ESN is not detected as an identifier");
    }
}

void check_meid(esn::Meid meid) {
    const std::string hex = meid.hex().str();
    const std::string decimal = meid.decimal().str();
    for (const std::string& text :
         {hex, hex + meid.hex_check_digit(), decimal, decimal + meid.decimal_check_digit()}) {
        const auto parsed = esn::parse_meid(text);
        require(parsed.ok() && *parsed == meid, "a form of an MEID does not parse back");
        const auto id = esn::parse_identifier(text);
        require(id.ok() && std::holds_alternative<esn::Meid>(*id) &&
                    std::get<esn::Meid>(*id) == meid,
                "a form of an MEID is not detected as an identifier");
    }
    require(meid.pseudo_esn().is_pseudo(), "a pseudo-ESN without its manufacturer code");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const auto hex = esn::parse_esn_hex(text);
    const auto decimal = esn::parse_esn_decimal(text);
    const auto amps = esn::parse_esn_amps(text);
    const auto tacs = esn::parse_esn_tacs(text);
    const auto meid = esn::parse_meid(text);
    const auto detected = esn::parse_esn(text);
    const auto id = esn::parse_identifier(text);
    check_error(hex, text);
    check_error(decimal, text);
    check_error(amps, text);
    check_error(tacs, text);
    check_error(meid, text);
    check_error(detected, text);
    check_error(id, text);

    for (const auto* parsed : {&hex, &decimal, &amps, &tacs, &detected}) {
        if (*parsed) {
            check_esn(**parsed);
        }
    }
    if (meid) {
        check_meid(*meid);
    }
    // A detected ESN is what the parser of one of its forms makes of the text.
    if (detected) {
        const bool by_a_form = (hex && *hex == *detected) || (decimal && *decimal == *detected) ||
                               (amps && *amps == *detected) || (tacs && *tacs == *detected);
        require(by_a_form, "a detected ESN that no parser of its forms gives");
    }
    if (id) {
        if (const auto* esn = std::get_if<esn::Esn>(&*id)) {
            require(detected && *detected == *esn, "an identifier detected as an ESN differently");
            check_esn(*esn);
        } else if (const auto* eid = std::get_if<esn::Eid>(&*id)) {
            require(eid->mod97() == 1, "an EID whose check digits do not match");
            const auto again = esn::parse_eid(eid->number());
            require(again.ok() && *again == *eid, "an EID that does not read back as itself");
        } else {
            const esn::Meid& m = std::get<esn::Meid>(*id);
            const auto reading = esn::read_identifier(text);
            require(reading.ok() && std::get<esn::Meid>(reading->id) == m,
                    "read and parsed as different identifiers");
            if (reading->given == esn::Given::imeisv) {
                // Without its software version (the last two digits and what follows them), an
                // IMEISV is the MEID of the other 14.
                std::string_view rest = text;
                for (int digits = 0; digits < 2;) {
                    digits += static_cast<int>(rest.back() >= '0' && rest.back() <= '9');
                    rest.remove_suffix(1);
                }
                while (!rest.empty() && (rest.back() == ' ' || rest.back() == '-')) {
                    rest.remove_suffix(1);
                }
                const auto without = esn::parse_meid(rest);
                require(without && *without == m && m.is_imei() && reading->software_version < 100,
                        "an IMEISV that is not the MEID of its first 14 digits");
            } else {
                require(meid && *meid == m, "an identifier detected as an MEID differently");
                require(reading->given != esn::Given::imei || m.is_imei(),
                        "an IMEI whose digits are not all decimal");
            }
        }
    }
    return 0;
}
