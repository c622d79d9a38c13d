#include "records.hpp"

#include <array>
#include <charconv>

namespace esnconv {

namespace {

constexpr std::string_view pseudo_note = "pseudo-ESN, not unique";
constexpr std::string_view hex_chars = "0123456789abcdef";

void append_number(OutputBuffer& out, std::size_t value) {
    std::array<char, 24> digits{};
    const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    out.append(
        std::string_view(digits.data(), static_cast<std::size_t>(result.ptr - digits.data())));
}

// Length of the valid UTF-8 sequence at the start of text, or 0 when it is not one.
std::size_t utf8_sequence(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF; // nothing above U+10FFFF
    } else {
        return 0;
    }
    if (text.size() < length || byte(1) < low || byte(1) > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) {
            return 0;
        }
    }
    return length;
}

// Length of the leading characters that need no escape.
template <class Plain>
std::size_t plain_run(std::string_view text, Plain plain) {
    std::size_t length = 0;
    while (length < text.size() && plain(static_cast<unsigned char>(text[length]))) {
        ++length;
    }
    return length;
}

void json_key(OutputBuffer& out, std::string_view key) {
    out.push_back('"');
    out.append(key);
    out.append("\":");
}

void json_field(OutputBuffer& out, std::string_view key, std::string_view value) {
    json_key(out, key);
    append_json_string(out, value);
}

} // namespace

void append_escaped(OutputBuffer& out, std::string_view text) {
    while (!text.empty()) {
        const std::size_t plain = plain_run(text, [](unsigned char byte) {
            return byte >= 0x20 && byte < 0x7F && byte != '\\' && byte != '"';
        });
        out.append(text.substr(0, plain));
        text.remove_prefix(plain);
        if (text.empty()) {
            break;
        }
        const char c = text.front();
        text.remove_prefix(1);
        switch (c) {
        case '\\':
            out.append("\\\\");
            break;
        case '"':
            out.append("\\\"");
            break;
        case '\t':
            out.append("\\t");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\n':
            out.append("\\n");
            break;
        default: {
            const auto byte = static_cast<unsigned char>(c);
            const std::array<char, 4> escape{'\\', 'x', "0123456789ABCDEF"[byte >> 4],
                                             "0123456789ABCDEF"[byte & 0xF]};
            out.append(std::string_view(escape.data(), escape.size()));
        }
        }
    }
}

void append_csv_field(OutputBuffer& out, std::string_view text) {
    if (2 * text.size() + 2 <= out.capacity()) {
        // Every field of every record comes here: one bounds check, not one per character.
        char* at = out.reserve(2 * text.size() + 2);
        *at++ = '"';
        for (const char c : text) {
            *at++ = c;
            if (c == '"') {
                *at++ = '"';
            }
        }
        *at++ = '"';
        out.commit(at);
        return;
    }
    out.push_back('"');
    while (!text.empty()) {
        const std::size_t plain = plain_run(text, [](unsigned char byte) { return byte != '"'; });
        out.append(text.substr(0, plain));
        text.remove_prefix(plain);
        if (!text.empty()) {
            out.append("\"\"");
            text.remove_prefix(1);
        }
    }
    out.push_back('"');
}

void append_json_string(OutputBuffer& out, std::string_view text) {
    out.push_back('"');
    while (!text.empty()) {
        const std::size_t plain = plain_run(text, [](unsigned char byte) {
            return byte >= 0x20 && byte < 0x7F && byte != '\\' && byte != '"';
        });
        out.append(text.substr(0, plain));
        text.remove_prefix(plain);
        if (text.empty()) {
            break;
        }
        const char c = text.front();
        const auto byte = static_cast<unsigned char>(c);
        std::size_t used = 1;
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(c);
        } else if (c == '\n') {
            out.append("\\n");
        } else if (c == '\r') {
            out.append("\\r");
        } else if (c == '\t') {
            out.append("\\t");
        } else if (byte < 0x80) {
            const std::array<char, 6> escape{
                '\\', 'u', '0', '0', hex_chars[byte >> 4], hex_chars[byte & 0xF]};
            out.append(std::string_view(escape.data(), escape.size()));
        } else if (const std::size_t length = utf8_sequence(text); length > 0) {
            out.append(text.substr(0, length));
            used = length;
        } else {
            out.append("\\ufffd");
        }
        text.remove_prefix(used);
    }
    out.push_back('"');
}

void RecordWriter::begin() {
    if (format_ == Format::csv) {
        out_.append("line,kind,input,esn_hex,esn_decimal,esn_amps,esn_tacs,manufacturer_code,"
                    "meid_hex,meid_hex_check_digit,meid_decimal,meid_decimal_check_digit,note,"
                    "error\n");
    }
}

void RecordWriter::text_label(std::string_view prefix, std::string_view label) {
    constexpr std::size_t width = 21;
    out_.append("  ");
    out_.append(prefix);
    out_.append(label);
    for (std::size_t used = prefix.size() + label.size(); used < width; ++used) {
        out_.push_back(' ');
    }
}

void RecordWriter::text_esn(std::string_view prefix, esn::Esn esn, bool show_manufacturer) {
    const auto row = [&](std::string_view label, std::string_view value) {
        text_label(prefix, label);
        out_.append(value);
        out_.push_back('\n');
    };
    row("hex", esn.hex());
    row("decimal", esn.decimal());
    row("AMPS", esn.amps());
    row("TACS", esn.tacs());
    if (show_manufacturer) {
        text_label(prefix, "manufacturer code");
        append_number(out_, esn.manufacturer());
        if (esn.is_pseudo()) {
            out_.append(" (");
            out_.append(pseudo_note);
            out_.push_back(')');
        }
        out_.push_back('\n');
    }
}

void RecordWriter::csv_esn(esn::Esn esn) {
    append_csv_field(out_, esn.hex());
    out_.push_back(',');
    append_csv_field(out_, esn.decimal());
    out_.push_back(',');
    append_csv_field(out_, esn.amps());
    out_.push_back(',');
    append_csv_field(out_, esn.tacs());
    out_.push_back(',');
    append_number(out_, esn.manufacturer());
}

void RecordWriter::json_esn(esn::Esn esn, bool with_manufacturer) {
    out_.push_back('{');
    json_field(out_, "hex", esn.hex());
    out_.push_back(',');
    json_field(out_, "decimal", esn.decimal());
    out_.push_back(',');
    json_field(out_, "amps", esn.amps());
    out_.push_back(',');
    json_field(out_, "tacs", esn.tacs());
    if (with_manufacturer) {
        out_.push_back(',');
        json_key(out_, "manufacturer_code");
        append_number(out_, esn.manufacturer());
        if (esn.is_pseudo()) {
            out_.push_back(',');
            json_field(out_, "note", pseudo_note);
        }
    }
    out_.push_back('}');
}

void RecordWriter::write(std::size_t line, std::string_view input, const esn::Identifier& id) {
    const esn::Esn* esn = std::get_if<esn::Esn>(&id);
    const esn::Meid* meid = std::get_if<esn::Meid>(&id);
    const std::string_view kind = esn != nullptr ? "ESN" : "MEID";
    const char hex_check = meid != nullptr ? meid->hex_check_digit() : '\0';
    const char decimal_check = meid != nullptr ? meid->decimal_check_digit() : '\0';
    switch (format_) {
    case Format::text:
        if (!first_) {
            out_.push_back('\n');
        }
        out_.append(kind);
        out_.push_back(' ');
        append_escaped(out_, input);
        out_.push_back('\n');
        if (esn != nullptr) {
            text_esn("", *esn, true);
        } else {
            text_label("", "hex");
            out_.append(meid->hex());
            out_.append(", check digit ");
            out_.push_back(meid->hex_check_digit());
            out_.push_back('\n');
            text_label("", "decimal");
            out_.append(meid->decimal());
            out_.append(", check digit ");
            out_.push_back(meid->decimal_check_digit());
            out_.push_back('\n');
            text_esn("pseudo-ESN ", meid->pseudo_esn(), false);
        }
        break;
    case Format::csv:
        append_number(out_, line);
        out_.push_back(',');
        append_csv_field(out_, kind);
        out_.push_back(',');
        append_csv_field(out_, input);
        out_.push_back(',');
        if (esn != nullptr) {
            csv_esn(*esn);
            out_.append(",,,,,");
            if (esn->is_pseudo()) {
                append_csv_field(out_, pseudo_note);
            }
        } else {
            csv_esn(meid->pseudo_esn());
            out_.push_back(',');
            append_csv_field(out_, meid->hex());
            out_.push_back(',');
            append_csv_field(out_, std::string_view(&hex_check, 1));
            out_.push_back(',');
            append_csv_field(out_, meid->decimal());
            out_.push_back(',');
            append_csv_field(out_, std::string_view(&decimal_check, 1));
            out_.push_back(',');
            append_csv_field(out_, pseudo_note);
        }
        out_.append(",\n");
        break;
    case Format::json:
        out_.append("{\"line\":");
        append_number(out_, line);
        out_.push_back(',');
        json_field(out_, "kind", kind);
        out_.push_back(',');
        json_field(out_, "input", input);
        out_.push_back(',');
        if (esn != nullptr) {
            json_key(out_, "esn");
            json_esn(*esn, true);
        } else {
            json_key(out_, "meid");
            out_.push_back('{');
            json_field(out_, "hex", meid->hex());
            out_.push_back(',');
            json_field(out_, "hex_check_digit", std::string_view(&hex_check, 1));
            out_.push_back(',');
            json_field(out_, "decimal", meid->decimal());
            out_.push_back(',');
            json_field(out_, "decimal_check_digit", std::string_view(&decimal_check, 1));
            out_.append("},");
            json_key(out_, "pseudo_esn");
            json_esn(meid->pseudo_esn(), false);
        }
        out_.append("}\n");
        break;
    }
    first_ = false;
}

void RecordWriter::write_error(std::size_t line, std::string_view input, std::string_view reason) {
    switch (format_) {
    case Format::text:
        return;
    case Format::csv:
        append_number(out_, line);
        out_.append(",\"error\",");
        append_csv_field(out_, input);
        out_.append(",,,,,,,,,,,");
        append_csv_field(out_, reason);
        out_.push_back('\n');
        break;
    case Format::json:
        out_.append("{\"line\":");
        append_number(out_, line);
        out_.append(",\"kind\":\"error\",");
        json_field(out_, "input", input);
        out_.push_back(',');
        json_field(out_, "error", reason);
        out_.append("}\n");
        break;
    }
}

} // namespace esnconv
