// SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
// SPDX-License-Identifier: GPL-2.0-or-later
// The C interface over the identifier layer: records of plain fields, and their JSON as esnconv
// writes it. Only the pv_ functions leave the shared object (ids.map, and hidden by default).

#include "parvonite/ids.h"

#include "esn/ids.hpp"
#include "esn/text.hpp"

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

// Turns a text into a caller-owned record, and a record into JSON text. pv_convert zeroes the
// record, keeps the input, trims blanks, has esn::read_identifier parse the rest and then fills
// the members that the parsed type calls for, setting a PV_HAS_ bit for each. The zeroing must
// come first: the fill functions lean on it for terminating nulls and for members left empty.
// pv_record_json reads the kind and those bits back to choose what to write, through a Writer that
// goes on counting past the end of the buffer.
#define PV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// C callers may copy a record by plain assignment, so a field that owns something cannot be added.
static_assert(std::is_trivially_copyable_v<pv_record>);

// N comes from the pointer's type alone; the pointer is never read, so the assertion below may
// pass a null one.
template <std::size_t N>
constexpr std::size_t capacity(const esn::FixedText<N>*) {
    return N;
}
// Every reason the layer gives fits a record whole, with its null.
static_assert(capacity(static_cast<const esn::ErrorText*>(nullptr)) < PV_ERROR_SIZE);

// Its 22 characters and a null fit the 32 bytes of the record's note; copy_text would cut a longer
// text silently.
constexpr std::string_view pseudo_note = "pseudo-ESN, not unique";
// What a too long input keeps, as esnconv echoes of a line too long.
constexpr std::size_t kept_of_too_long = 64;

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// UTF-8 without a null byte. ASCII, all that an identifier is made of, is passed over without
// decoding.
bool is_text(std::string_view text) {
    while (!text.empty()) {
        // Unsigned, because a plain char may be signed and would then never compare as 0x80 or
        // more.
        const auto byte = static_cast<unsigned char>(text.front());
        std::size_t length = 1;
        if (byte == 0) {
            return false;
        }
        if (byte >= 0x80) {
            length = esn::decode_utf8(text).length;
            // Length 0 marks bytes that do not decode. Going on with it would remove nothing and
            // loop forever.
            if (length == 0) {
                return false;
            }
        }
        text.remove_prefix(length);
    }
    return true;
}

// N is deduced from the field, so its room cannot be misstated. At most N - 1 bytes are kept: a
// field of 32 takes 31 and the null.
template <std::size_t N>
void copy_text(char (&field)[N], std::string_view text) {
    static_assert(N > 0);
    const std::size_t size = text.size() < N - 1 ? text.size() : N - 1;
    std::memcpy(field, text.data(), size);
    field[size] = '\0';
}

// For 82BC614E the decimal form is 13012345678, so amps becomes 130, a slash and 12345678: 12
// characters. The null at amps[12] is not written here but left from the zeroed record.
void fill_esn(pv_esn& out, esn::Esn esn) {
    esn.put_hex(out.hex);
    esn.put_decimal(out.decimal);
    // The AMPS form is the decimal one with a slash after the manufacturer code.
    std::memcpy(out.amps, out.decimal, 3);
    out.amps[3] = '/';
    std::memcpy(out.amps + 4, out.decimal + 3, 8);
    esn.put_tacs(out.tacs);
    out.manufacturer_code = esn.manufacturer();
}

void fill_meid(pv_record& record, const esn::Reading& reading, esn::Meid meid) {
    record.members |= PV_HAS_MEID | PV_HAS_PSEUDO_ESN;
    meid.put_hex(record.meid.hex);
    // Only index 0 is set; the null after it is there from the zeroing in pv_convert.
    record.meid.hex_check_digit[0] = meid.hex_check_digit();
    meid.put_decimal(record.meid.decimal);
    record.meid.decimal_check_digit[0] = meid.decimal_check_digit();
    fill_esn(record.pseudo_esn, meid.pseudo_esn());
    // An MEID with a hex letter stops here, with PV_HAS_IMEI clear and imei all empty.
    if (!meid.is_imei()) {
        return;
    }
    record.members |= PV_HAS_IMEI;
    pv_imei& imei = record.imei;
    // The IMEI is cut from texts already made, so meid must be filled first. Hex 35123456789012
    // gives tac 35123456 and serial number 789012, and number is those 14 digits with the hex
    // form's check digit as the 15th.
    std::memcpy(imei.number, record.meid.hex, 14);
    imei.number[14] = record.meid.hex_check_digit[0];
    imei.check_digit[0] = imei.number[14];
    std::memcpy(imei.tac, imei.number, 8);
    std::memcpy(imei.serial_number, imei.number + 8, 6);
    // The Meid itself does not tell an IMEISV from an IMEI; the reading does, and it carries the
    // version.
    if (reading.given == esn::Given::imeisv) {
        record.members |= PV_HAS_SOFTWARE_VERSION;
        esn::detail::put_decimal<2>(imei.software_version, reading.software_version);
    }
}

pv_kind kind_of(esn::Given given) {
    switch (given) {
    case esn::Given::esn:
        return PV_KIND_ESN;
    case esn::Given::meid:
        return PV_KIND_MEID;
    case esn::Given::imei:
        return PV_KIND_IMEI;
    case esn::Given::imeisv:
        return PV_KIND_IMEISV;
    case esn::Given::eid:
        return PV_KIND_EID;
    }
    return PV_KIND_ERROR;
}

// Leaves members at 0 and the kept input as it is. It hands the code back so that a caller can
// fail in one return statement.
int fail(pv_record& record, int code, std::string_view reason) {
    record.kind = PV_KIND_ERROR;
    copy_text(record.error, reason);
    return code;
}

// Writes a text as snprintf does: what fits, always terminated, while counting the whole.
class Writer {
  public:
    Writer(char* buffer, std::size_t size) : buffer_(buffer), size_(size) {}

    void put(char c) {
        // The last byte is held back for the null: a size of 4 stores indexes 0 to 2. Size 0
        // stores nothing, so the buffer may then be null.
        if (length_ + 1 < size_) {
            buffer_[length_] = c;
        }
        ++length_;
    }
    void put(std::string_view text) {
        // Tested first because the subtraction is unsigned and would wrap. With size 8 and length
        // 5 the room is 2: a text of 6 leaves 2 bytes in the buffer and the length at 11, after
        // which nothing more is stored.
        if (length_ < size_) {
            const std::size_t room = size_ - 1 - length_;
            std::memcpy(buffer_ + length_, text.data(), text.size() < room ? text.size() : room);
        }
        length_ += text.size();
    }
    // For the layer's escapers.
    void append(std::string_view text) { put(text); }
    // The key brings its own punctuation, quotes and colon and is written as it stands; only the
    // value is escaped.
    void put_member(std::string_view key, std::string_view value) {
        put(key);
        esn::append_json_string(*this, value);
    }
    // A text field of a record, up to its null or the end of its room.
    template <std::size_t N>
    void put_member(std::string_view key, const char (&field)[N]) {
        put_member(key, std::string_view(field, strnlen(field, N)));
    }
    // Fills the array from its end, lowest digit first: 130 stores 0, 3, 1 and reads back in
    // order. The do loop makes 0 print one digit.
    void put_number(unsigned value) {
        std::array<char, 12> digits{};
        std::size_t at = digits.size();
        do {
            digits[--at] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        put(std::string_view(digits.data() + at, digits.size() - at));
    }
    std::size_t finish() {
        // With size 8 and 11 characters counted, the null goes to index 7 and 11 is returned,
        // which tells the caller that the text was cut.
        if (size_ > 0) {
            buffer_[length_ < size_ ? length_ : size_ - 1] = '\0';
        }
        return length_;
    }

  private:
    char* buffer_;
    std::size_t size_;
    std::size_t length_ = 0;
};

// A pseudo-ESN is written with whole false, which leaves out the manufacturer code, and the note
// with it whatever note says.
void put_esn(Writer& out, const pv_esn& esn, bool whole, bool note) {
    out.put_member("{\"hex\":", esn.hex);
    out.put_member(",\"decimal\":", esn.decimal);
    out.put_member(",\"amps\":", esn.amps);
    out.put_member(",\"tacs\":", esn.tacs);
    if (whole) {
        out.put(",\"manufacturer_code\":");
        out.put_number(esn.manufacturer_code);
        if (note) {
            out.put_member(",\"note\":", pseudo_note);
        }
    }
    out.put('}');
}

std::string_view kind_name(pv_kind kind) {
    switch (kind) {
    case PV_KIND_ESN:
        return "ESN";
    case PV_KIND_MEID:
        return "MEID";
    case PV_KIND_IMEI:
        return "IMEI";
    case PV_KIND_IMEISV:
        return "IMEISV";
    case PV_KIND_EID:
        return "EID";
    case PV_KIND_ERROR:
        break;
    }
    return "error";
}

} // namespace

PV_EXPORT int pv_convert(const char* text, size_t length, pv_record* record) {
    if (record == nullptr) {
        return PV_ERROR_NULL;
    }
    *record = pv_record{};
    // A null text fails even with length 0. The record is already reset, so its input stays empty.
    if (text == nullptr) {
        return fail(*record, PV_ERROR_NULL, pv_error_text(PV_ERROR_NULL));
    }
    const std::string_view input(text, length);
    // Must precede the full copy below, since input has room for PV_INPUT_MAX bytes and a null.
    if (length > PV_INPUT_MAX) {
        record->input_length = kept_of_too_long;
        std::memcpy(record->input, text, kept_of_too_long);
        return fail(*record, PV_ERROR_TOO_LONG, pv_error_text(PV_ERROR_TOO_LONG));
    }
    record->input_length = length;
    std::memcpy(record->input, text, length);

    // Only this view is trimmed; the record keeps the blanks.
    std::string_view id = input;
    while (!id.empty() && is_blank(id.front())) {
        id.remove_prefix(1);
    }
    while (!id.empty() && is_blank(id.back())) {
        id.remove_suffix(1);
    }
    // Settled before parsing so that each failure below returns the right code. For bytes that are
    // not text the code says so, while the reason kept may still be the parser's.
    const int failure = is_text(input) ? PV_ERROR_IDENTIFIER : PV_ERROR_NOT_TEXT;
    if (id.empty()) {
        return fail(*record, failure, "empty identifier");
    }
    const esn::Parsed<esn::Reading> parsed = esn::read_identifier(id);
    if (!parsed) {
        return fail(*record, failure, esn::describe(parsed.error()));
    }
    if (failure == PV_ERROR_NOT_TEXT) {
        // Only digits, letters and separators parse, so this is never reached; kept so that a
        // record never holds a conversion of bytes that are not text.
        return fail(*record, failure, pv_error_text(failure));
    }
    const esn::Reading& reading = *parsed;
    record->kind = kind_of(reading.given);
    if (const auto* esn = std::get_if<esn::Esn>(&reading.id)) {
        record->members |= PV_HAS_ESN;
        fill_esn(record->esn, *esn);
        if (esn->is_pseudo()) {
            record->members |= PV_HAS_NOTE;
            copy_text(record->note, pseudo_note);
        }
    } else if (const auto* meid = std::get_if<esn::Meid>(&reading.id)) {
        fill_meid(*record, reading, *meid);
    } else if (const auto* eid = std::get_if<esn::Eid>(&reading.id)) {
        record->members |= PV_HAS_EID;
        eid->put_number(record->eid.number);
        esn::detail::put_decimal<2>(record->eid.check_digits, eid->check_digits());
    }
    return PV_OK;
}

PV_EXPORT size_t pv_record_json(const pv_record* record, char* buffer, size_t size) {
    // A null buffer counts as size 0, so the call only measures.
    Writer out(buffer, buffer == nullptr ? 0 : size);
    if (record == nullptr) {
        return out.finish();
    }
    const pv_record& r = *record;
    out.put("{\"kind\":\"");
    out.put(kind_name(r.kind));
    // The record comes from the caller, so its length is held to the room of input before it is
    // used.
    const std::size_t input_length = r.input_length < PV_INPUT_MAX ? r.input_length : PV_INPUT_MAX;
    out.put_member("\",\"input\":", std::string_view(r.input, input_length));
    // One branch is taken, and an error kind wins over any member bits.
    if (r.kind == PV_KIND_ERROR) {
        out.put_member(",\"error\":", r.error);
    } else if ((r.members & PV_HAS_ESN) != 0) {
        out.put(",\"esn\":");
        put_esn(out, r.esn, true, (r.members & PV_HAS_NOTE) != 0);
    } else if ((r.members & PV_HAS_EID) != 0) {
        out.put_member(",\"eid\":{\"number\":", r.eid.number);
        out.put_member(",\"check_digits\":", r.eid.check_digits);
        out.put('}');
    } else if ((r.members & PV_HAS_MEID) != 0) {
        out.put_member(",\"meid\":{\"hex\":", r.meid.hex);
        out.put_member(",\"hex_check_digit\":", r.meid.hex_check_digit);
        out.put_member(",\"decimal\":", r.meid.decimal);
        out.put_member(",\"decimal_check_digit\":", r.meid.decimal_check_digit);
        // The brace closes meid; put_esn closes the pseudo-ESN itself.
        out.put("},\"pseudo_esn\":");
        put_esn(out, r.pseudo_esn, false, false);
        if ((r.members & PV_HAS_IMEI) != 0) {
            out.put_member(",\"imei\":{\"number\":", r.imei.number);
            out.put_member(",\"check_digit\":", r.imei.check_digit);
            out.put_member(",\"tac\":", r.imei.tac);
            out.put_member(",\"serial_number\":", r.imei.serial_number);
            if ((r.members & PV_HAS_SOFTWARE_VERSION) != 0) {
                out.put_member(",\"software_version\":", r.imei.software_version);
            }
            out.put('}');
        }
    }
    out.put('}');
    return out.finish();
}

PV_EXPORT const char* pv_version(void) {
    return PARVONITE_IDS_VERSION;
}

// Each text is a literal, so a caller may keep the pointer and must not free it.
PV_EXPORT const char* pv_error_text(int code) {
    switch (code) {
    case PV_OK:
        return "converted";
    case PV_ERROR_IDENTIFIER:
        return "not an identifier";
    case PV_ERROR_NULL:
        return "null pointer";
    case PV_ERROR_TOO_LONG:
        return "input too long";
    case PV_ERROR_NOT_TEXT:
        return "input is not UTF-8 text";
    default:
        return "unknown error";
    }
}
