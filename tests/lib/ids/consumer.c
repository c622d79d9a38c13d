/* SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
 * SPDX-License-Identifier: GPL-2.0-or-later */
/* A C99 program built against the installed library, as another project would build it.
 *   consumer json TABLE          the JSON of each identifier of the table, one a line
 *   consumer check TABLE VERSION the interface's contract: error codes, null pointers, long and
 *                                non-text input, the snprintf contract, many threads at once
 * TABLE is tests/lib/identifiers.txt, whose escapes this program decodes. */
#define _POSIX_C_SOURCE 200809L

#include <parvonite/ids.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Loads the table's identifiers into a static array, converts each one once, then prints those
   JSON texts or holds them as the reference that the checks compare later conversions with. main
   must fill entries and then expected_json before it calls a check, as the checks use one index
   for both arrays. After that nothing writes to either, so the threads read them without a lock. A
   failed check is counted and the next one still runs; the count decides between exit status 0 and
   1, while bad arguments or an unusable table give 2. */
enum { max_entries = 256, thread_count = 16, rounds = 200 };

/* The length is kept beside the text because a decoded \x00 puts a zero byte in the middle of an
   identifier, where strlen would stop. The extra byte is never written by decode, so in the static
   array it stays zero and ends the text. */
typedef struct entry {
    char text[PV_INPUT_MAX + 1];
    size_t length;
} entry;

static entry entries[max_entries];
/* Both the number of filled entries and the index of the next free one. */
static size_t entry_count;
static char expected_json[max_entries][PV_JSON_SIZE];
/* Changed by the main thread alone, through fail; the worker threads hand their result back
   instead, so it needs no lock. */
static int failures;

static void fail(const char* what, const char* detail) {
    fprintf(stderr, "FAILED: %s: %s\n", what, detail);
    ++failures;
}

/* Gives -1 for the terminating zero too, which lets decode test two digits in a row without
   reading past the end of a short line. */
static int hex_value(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

/* One line of the table, its escapes decoded. */
static int decode(const char* line, entry* out) {
    size_t n = 0;
    /* The line end is not part of the identifier, so a newline inside one has to be written as
       \x0A. A blank line becomes an entry of length 0. */
    for (const char* at = line; *at != '\0' && *at != '\n'; ++at) {
        char c = *at;
        if (c == '\\') {
            /* After a backslash at the very end, this stands on the newline or the zero; no branch
               below accepts either, so decode returns before the loop could step past the end. */
            ++at;
            if (*at == 't') {
                c = '\t';
            } else if (*at == '\\') {
                c = '\\';
            } else if (*at == 'x' && hex_value(at[1]) >= 0 && hex_value(at[2]) >= 0) {
                /* For \x41 this is 4 * 16 + 1 = 65, the letter A. Moving on by two leaves the
                   pointer on the last digit, and the loop's own step passes it. */
                c = (char)(hex_value(at[1]) * 16 + hex_value(at[2]));
                at += 2;
            } else {
                return -1;
            }
        }
        /* Tested before the store: exactly PV_INPUT_MAX bytes are accepted, one more refuses the
           line. */
        if (n == PV_INPUT_MAX)
            return -1;
        out->text[n++] = c;
    }
    out->length = n;
    return 0;
}

static int read_table(const char* path) {
    FILE* file = fopen(path, "r");
    if (file == NULL) {
        perror(path);
        return -1;
    }
    char line[1024];
    while (fgets(line, sizeof line, file) != NULL) {
        /* An identifier that itself begins with # must be written with \x23 in the table. */
        if (line[0] == '#')
            continue;
        /* The count is tested first, so a full array is never handed to decode. One bad line, or
           one entry more than max_entries, refuses the whole table. */
        if (entry_count == max_entries || decode(line, &entries[entry_count]) != 0) {
            fprintf(stderr, "%s: bad line: %s", path, line);
            fclose(file);
            return -1;
        }
        ++entry_count;
    }
    fclose(file);
    return 0;
}

/* The return code is left aside on purpose: an identifier that does not convert still gives an
   error record, and its JSON is compared like the others. */
static void record_json(const entry* e, char* json) {
    pv_record record;
    pv_convert(e->text, e->length, &record);
    pv_record_json(&record, json, PV_JSON_SIZE);
}

/* Return codes and error texts of inputs that do not convert, or only just do. */
static void check_codes(void) {
    /* Lengths are given by hand because some texts hold zero bytes: "82BC\0" "614E" is 4 + 1 + 4 =
       9. Its literal is split since \0614E would be read as the octal escape \061 and then "4E";
       "\xFF" "1" is split for the same reason. */
    static const struct {
        const char* text;
        size_t length;
        int code;
        const char* error;
    } cases[] = {
        {"82BC614E", 8, PV_OK, ""},
        {"zz", 2, PV_ERROR_IDENTIFIER, "\"z\" is not a hex digit"},
        {" \t ", 3, PV_ERROR_IDENTIFIER, "empty identifier"},
        {"", 0, PV_ERROR_IDENTIFIER, "empty identifier"},
        {"\xC3\xA9", 2, PV_ERROR_IDENTIFIER, "\"\\xC3\" is not a hex digit"},
        {"\xFF"
         "1",
         2, PV_ERROR_NOT_TEXT, "\"\\xFF\" is not a hex digit"},
        {"82BC\0"
         "614E",
         9, PV_ERROR_NOT_TEXT, "\"\\x00\" is not a hex digit"},
        {"82BC614E\0", 9, PV_ERROR_NOT_TEXT, "\"\\x00\" is not a hex digit"},
        {"\xC0\xAF", 2, PV_ERROR_NOT_TEXT, "\"\\xC0\" is not a hex digit"},     /* overlong */
        {"\xED\xA0\x80", 3, PV_ERROR_NOT_TEXT, "\"\\xED\" is not a hex digit"}, /* surrogate */
        {"\xE2\x82", 2, PV_ERROR_NOT_TEXT, "\"\\xE2\" is not a hex digit"},     /* cut short */
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        pv_record record;
        const int code = pv_convert(cases[i].text, cases[i].length, &record);
        char detail[512];
        snprintf(detail, sizeof detail, "case %zu gave %d (%s), error \"%s\"", i, code,
                 pv_error_text(code), record.error);
        /* Besides code and text, the kind must agree with the code, and the input must be kept
           byte for byte even when refused. memcmp is needed as strcmp would stop at a zero byte. */
        if (code != cases[i].code || strcmp(record.error, cases[i].error) != 0 ||
            (code == PV_OK) != (record.kind != PV_KIND_ERROR) ||
            record.input_length != cases[i].length ||
            memcmp(record.input, cases[i].text, cases[i].length) != 0)
            fail("return code", detail);
    }
}

static void check_null_and_length(void) {
    pv_record record;
    memset(&record, 0x55, sizeof record);
    if (pv_convert(NULL, 0, &record) != PV_ERROR_NULL || record.kind != PV_KIND_ERROR ||
        record.error[0] == '\0')
        fail("null text", "not PV_ERROR_NULL with an error record");
    if (pv_convert("82BC614E", 8, NULL) != PV_ERROR_NULL)
        fail("null record", "not PV_ERROR_NULL");

    /* Starts with a letter, so an empty text afterwards shows that the call wrote the terminator. */
    char buffer[8] = "canary";
    if (pv_record_json(NULL, buffer, sizeof buffer) != 0 || buffer[0] != '\0')
        fail("null record's JSON", "not an empty text");
    pv_convert("82BC614E", 8, &record);
    /* A null buffer of size 0 asks for the length alone. It is compared with the table's first
       entry, so that entry's JSON must be as long as the one of 82BC614E. */
    const size_t needed = pv_record_json(&record, NULL, 0);
    if (needed == 0 || needed != strlen(expected_json[0]))
        fail("JSON length without a buffer", "not the length of the object");

    /* Exactly as long as the library takes, blanks included, converts; one byte more does not,
     * and keeps only the beginning of the input. */
    char text[PV_INPUT_MAX + 2];
    /* Blanks fill the whole array, so the byte added in the second call is a blank too and only
       the length can be the reason for refusing it. The text has no terminator; the lengths passed
       are its only bounds. */
    memset(text, ' ', sizeof text);
    memcpy(text + 100, "82BC614E", 8);
    if (pv_convert(text, PV_INPUT_MAX, &record) != PV_OK || record.kind != PV_KIND_ESN ||
        record.input_length != PV_INPUT_MAX)
        fail("longest input", "did not convert");
    if (pv_convert(text, PV_INPUT_MAX + 1, &record) != PV_ERROR_TOO_LONG ||
        record.kind != PV_KIND_ERROR || record.input_length != 64 ||
        strcmp(record.error, pv_error_text(PV_ERROR_TOO_LONG)) != 0)
        fail("input one byte too long", "not PV_ERROR_TOO_LONG with its beginning");
    /* The array is far shorter than this length, so the library has to refuse it before reading
       that far. */
    if (pv_convert(text, (size_t)-1, &record) != PV_ERROR_TOO_LONG)
        fail("input of SIZE_MAX bytes", "not PV_ERROR_TOO_LONG");

    /* The worst inputs for the length of the JSON fit PV_JSON_SIZE. */
    static const char worst[] = {'\x01', '"', '\xFF', '\t'};
    for (size_t i = 0; i < sizeof worst; ++i) {
        memset(text, worst[i], PV_INPUT_MAX);
        pv_convert(text, PV_INPUT_MAX, &record);
        /* The returned length leaves out the terminator, so a length equal to PV_JSON_SIZE would
           already be one byte too many. */
        if (pv_record_json(&record, NULL, 0) >= PV_JSON_SIZE)
            fail("PV_JSON_SIZE", "too small for an escaped input");
    }
}

/* Every size of buffer gets what fits, terminated, and nothing past it; the whole length is
 * always returned. */
static void check_snprintf_contract(void) {
    for (size_t e = 0; e < entry_count; ++e) {
        const char* whole = expected_json[e];
        const size_t length = strlen(whole);
        /* One byte more than the longest JSON with its terminator, so that buffer[size] below
           exists even at the largest size, length + 1. */
        char buffer[PV_JSON_SIZE + 1];
        pv_record record;
        pv_convert(entries[e].text, entries[e].length, &record);
        for (size_t size = 0; size <= length + 1; ++size) {
            memset(buffer, '#', sizeof buffer);
            const size_t returned = pv_record_json(&record, buffer, size);
            /* With a length of 10, size 4 keeps 3 characters, size 11 keeps all 10 and size 0
               keeps none; at size 0 even the first byte must remain '#'. */
            const size_t kept = size == 0 ? 0 : (size - 1 < length ? size - 1 : length);
            if (returned != length ||
                (size > 0 && (memcmp(buffer, whole, kept) != 0 || buffer[kept] != '\0')) ||
                buffer[size] != '#') {
                char detail[64];
                snprintf(detail, sizeof detail, "entry %zu, size %zu", e, size);
                fail("snprintf contract", detail);
                return;
            }
        }
    }
}

/* A record is written whole: nothing of an earlier conversion stays in it. */
static void check_reuse(void) {
    for (size_t a = 0; a < entry_count; ++a) {
        for (size_t b = 0; b < entry_count; ++b) {
            pv_record record;
            /* Junk that would show up in the comparison below if neither conversion overwrote it. */
            memset(&record, 0xAA, sizeof record);
            pv_convert(entries[a].text, entries[a].length, &record);
            pv_convert(entries[b].text, entries[b].length, &record);
            char json[PV_JSON_SIZE];
            pv_record_json(&record, json, sizeof json);
            pv_record fresh;
            pv_convert(entries[b].text, entries[b].length, &fresh);
            /* Comparing the raw bytes takes in padding and unused tails of arrays, so pv_convert
               has to set every byte of the record, not just the fields in use. */
            if (strcmp(json, expected_json[b]) != 0 ||
                memcmp(&record, &fresh, sizeof record) != 0) {
                char detail[64];
                snprintf(detail, sizeof detail, "entry %zu after entry %zu", b, a);
                fail("a record used again", detail);
                return;
            }
        }
    }
}

/* Returns null when all rounds matched, or the first entry whose JSON differed. The start is
   shifted by the offset: with 10 entries, offset 7 runs 7, 8, 9, 0, 1 and so on. */
static void* convert_table(void* arg) {
    const size_t offset = (size_t)(*(const int*)arg);
    for (int round = 0; round < rounds; ++round) {
        for (size_t i = 0; i < entry_count; ++i) {
            /* Each thread in its own order, so that different identifiers run at once. */
            const size_t e = (i + offset) % entry_count;
            char json[PV_JSON_SIZE];
            record_json(&entries[e], json);
            if (strcmp(json, expected_json[e]) != 0)
                return (void*)&entries[e];
        }
    }
    return NULL;
}

static void check_threads(void) {
    pthread_t threads[thread_count];
    int offsets[thread_count];
    for (int t = 0; t < thread_count; ++t) {
        /* Each thread gets an element of its own; the address of t would show it a value that the
           loop goes on changing. */
        offsets[t] = t * 7;
        if (pthread_create(&threads[t], NULL, convert_table, &offsets[t]) != 0) {
            fail("threads", "pthread_create");
            return;
        }
    }
    for (int t = 0; t < thread_count; ++t) {
        void* wrong = NULL;
        pthread_join(threads[t], &wrong);
        if (wrong != NULL)
            fail("threads", ((const entry*)wrong)->text);
    }
}

static void check_texts(const char* version) {
    if (strcmp(pv_version(), version) != 0)
        fail("pv_version", pv_version());
    /* The known codes come first. 1, at index 5, must differ from all of them, while -100, at
       index 6, is exempt from the comparison. A new known code belongs before the 1, and the 6
       below must grow with it. */
    static const int codes[] = {
        PV_OK, PV_ERROR_IDENTIFIER, PV_ERROR_NULL, PV_ERROR_TOO_LONG, PV_ERROR_NOT_TEXT, 1, -100};
    for (size_t i = 0; i < sizeof codes / sizeof codes[0]; ++i) {
        const char* text = pv_error_text(codes[i]);
        for (size_t j = 0; j < i && text != NULL; ++j) {
            /* The two unknown codes share a text; the known ones each have their own. */
            if (strcmp(text, pv_error_text(codes[j])) == 0 && i < 6)
                fail("pv_error_text", text);
        }
        if (text == NULL || text[0] == '\0')
            fail("pv_error_text", "null or empty");
    }
}

int main(int argc, char** argv) {
    const int json = argc == 3 && strcmp(argv[1], "json") == 0;
    const int check = argc == 4 && strcmp(argv[1], "check") == 0;
    /* The table is read only when the arguments fit, so argv[2] is there. */
    if ((!json && !check) || read_table(argv[2]) != 0) {
        fprintf(stderr, "usage: %s json TABLE | check TABLE VERSION\n", argv[0]);
        return 2;
    }
    /* The reference comes from the library itself, so the checks against it prove that results are
       repeatable, not that they are right. */
    for (size_t e = 0; e < entry_count; ++e)
        record_json(&entries[e], expected_json[e]);
    if (json) {
        for (size_t e = 0; e < entry_count; ++e)
            puts(expected_json[e]);
        return 0;
    }
    if (entry_count == 0 || strstr(expected_json[0], "\"kind\":\"ESN\"") == NULL) {
        fprintf(stderr, "the table does not start with an ESN\n");
        return 2;
    }
    check_codes();
    check_null_and_length();
    check_snprintf_contract();
    check_reuse();
    check_threads();
    check_texts(argv[3]);
    /* The count is not returned itself: an exit status keeps only 8 bits, so 256 failures would
       look like 0. */
    return failures == 0 ? 0 : 1;
}
