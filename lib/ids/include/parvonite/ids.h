/* SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
 * SPDX-License-Identifier: GPL-2.0-or-later */
/* libparvonite-ids: the identifiers of cellular handsets (ESN, MEID, IMEI, IMEISV, EID) converted
 * into all their notations, with the same records esnconv writes. C99 and C++.
 *
 * Nothing here allocates or keeps state between calls: a record belongs to its caller, and any
 * number of threads may convert at once, each into a record of its own. */
#ifndef PARVONITE_IDS_H
#define PARVONITE_IDS_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The longest input pv_convert takes, in bytes; a longer one is PV_ERROR_TOO_LONG. Blanks around
 * an identifier and separators between its digits count too. */
#define PV_INPUT_MAX 256
/* The room for an error text, with its terminating null. */
#define PV_ERROR_SIZE 200
/* A buffer for pv_record_json that holds the JSON of any record pv_convert writes: every byte of
 * the input escaped as \u0000, and the error's quotes and backslashes escaped. */
#define PV_JSON_SIZE 2560

/* What the input was given as. */
typedef enum pv_kind {
    PV_KIND_ERROR = 0, /* it did not convert: error says why */
    PV_KIND_ESN = 1,
    PV_KIND_MEID = 2,
    PV_KIND_IMEI = 3,
    PV_KIND_IMEISV = 4,
    PV_KIND_EID = 5
} pv_kind;

/* What pv_convert returns: 0, or one of these. */
enum {
    PV_OK = 0,
    PV_ERROR_IDENTIFIER = -1, /* the text is not an identifier: the record says why */
    PV_ERROR_NULL = -2,       /* a null pointer for the text or the record */
    PV_ERROR_TOO_LONG = -3,   /* more than PV_INPUT_MAX bytes */
    PV_ERROR_NOT_TEXT = -4    /* a null byte, or bytes that are not UTF-8 */
};

/* The four notations of an ESN, each a null-terminated text. */
typedef struct pv_esn {
    char hex[9];                /* "82BC614E" */
    char decimal[12];           /* "13012345678" */
    char amps[13];              /* "130/12345678" */
    char tacs[15];              /* "14/05/06/33468" */
    unsigned manufacturer_code; /* 0 to 255 */
} pv_esn;

typedef struct pv_meid {
    char hex[15];            /* 14 upper-case hex digits */
    char hex_check_digit[2]; /* one digit */
    char decimal[19];        /* 18 decimal digits */
    char decimal_check_digit[2];
} pv_meid;

/* An MEID whose hex digits are all decimal digits is an IMEI without its check digit. */
typedef struct pv_imei {
    char number[16]; /* 15 digits, the check digit last */
    char check_digit[2];
    char tac[9];              /* the type allocation code, 8 digits */
    char serial_number[7];    /* 6 digits */
    char software_version[3]; /* an IMEISV's 2 digits; empty for an IMEI */
} pv_imei;

typedef struct pv_eid {
    char number[33];      /* 32 digits */
    char check_digits[3]; /* the last 2 */
} pv_eid;

/* Which members of a record are there. */
enum {
    PV_HAS_ESN = 1u << 0,
    PV_HAS_MEID = 1u << 1,
    PV_HAS_PSEUDO_ESN = 1u << 2,
    PV_HAS_IMEI = 1u << 3,
    PV_HAS_SOFTWARE_VERSION = 1u << 4,
    PV_HAS_EID = 1u << 5,
    PV_HAS_NOTE = 1u << 6 /* an ESN whose manufacturer code is that of pseudo-ESNs */
};

/* One identifier converted: plain fields, every text null-terminated. A member that the record
 * does not have (see members) is all empty texts and zeros. */
typedef struct pv_record {
    pv_kind kind;
    unsigned members; /* PV_HAS_... */
    /* The input as given, blanks included; it may hold any bytes, so its length is given too.
     * Of an input longer than PV_INPUT_MAX only the first 64 bytes. */
    size_t input_length;
    char input[PV_INPUT_MAX + 1];
    pv_esn esn;        /* an ESN given */
    pv_meid meid;      /* an MEID, IMEI or IMEISV given */
    pv_esn pseudo_esn; /* an MEID's pseudo-ESN; its manufacturer code is always 128 */
    pv_imei imei;
    pv_eid eid;
    char note[32];             /* "pseudo-ESN, not unique", with PV_HAS_NOTE */
    char error[PV_ERROR_SIZE]; /* why it did not convert, as esnconv says it */
} pv_record;

/* Converts the identifier in the length bytes at text (not null-terminated; blanks around it are
 * passed over) into *record, which is written whole. Returns PV_OK, or an error code with the
 * record's kind PV_KIND_ERROR and its error saying why; PV_ERROR_NULL with a null record writes
 * nothing. */
int pv_convert(const char* text, size_t length, pv_record* record);

/* The record as the JSON object esnconv --format json writes for that identifier, without its
 * line (and source) member, and without a line end. As snprintf: writes at most size bytes, the
 * last of them a null whenever size is not 0, and returns the length of the whole text without
 * its null, so that a return of size or more means the buffer was too small. buffer may be null
 * when size is 0. A null record gives an empty text. */
size_t pv_record_json(const pv_record* record, char* buffer, size_t size);

/* The library's version, as "1.2.3". */
const char* pv_version(void);

/* A short text for a return code of pv_convert, such as "the input is too long"; never null. */
const char* pv_error_text(int code);

#ifdef __cplusplus
}
#endif

#endif
