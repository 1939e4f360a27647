/* The output format chosen by the library's rule from C, as `sonabrix convert` chooses it, and
 * set or read back as a value; each chosen case converted and its file's header read. */
#include <string.h>

#include "capi_kit.h"

/* One request with what it must come to. A row with an `error` is judged by error, kind and text;
   a row without one by the fields from `tag` on. The columns a row does not use are left at 0 or
   NULL. */
struct choice_case {
    const char* what;
    sbx_format_request request;
    int mono8k; /* the source: 8 kHz mono, else 44.1 kHz stereo, 16-bit both */
    int32_t error;
    int32_t kind;
    const char* text; /* the start of the error's text */
    uint16_t tag;
    uint32_t rate;
    uint16_t channels;
    uint16_t bits;
    int32_t how;
};

/* A request lists tag name, format name, rate, channels and bits, then a last field that each row
   leaves at 0; NULL or 0 leaves a part unnamed. With only 22050 named, the 44.1 kHz stereo source
   supplies 2 channels and 16 bits. With `ima` at 11025 Hz mono, the unnamed bits come out as 4,
   not the source's 16. */
static const struct choice_case kCases[] = {
    {"nothing named keeps the source's shape", {NULL, NULL, 0, 0, 0, 0}, 1, 0, 0, NULL, 1, 8000,
     1, 16, SBX_CHOSEN_BY_SOURCE_SHAPE},
    {"a part of several names is refused with them",
     {"PCM", "8 Bit", 0, 0, 0, 0},
     0,
     SBX_ERR_ARGUMENT,
     SBX_KIND_AMBIGUOUS_FORMAT,
     "\"8 Bit\" is part of several formats of tag \"PCM\"; name one whole, or by its fields: "
     "8.000 kHz, 8 Bit, Mono, 8.000 kHz, 8 Bit, Stereo,",
     0, 0, 0, 0, 0},
    {"Mono alone is as many", {"PCM", "Mono", 0, 0, 0, 0}, 0, SBX_ERR_ARGUMENT,
     SBX_KIND_AMBIGUOUS_FORMAT, "\"Mono\" is part of several formats", 0, 0, 0, 0, 0},
    {"a whole name", {"pcm", "22.050 kHz, 8 Bit, Mono", 0, 0, 0, 0}, 0, 0, 0, NULL, 1, 22050, 1,
     8, SBX_CHOSEN_BY_FORMAT_NAME},
    {"fields, the source's filling in", {NULL, NULL, 22050, 0, 0, 0}, 0, 0, 0, NULL, 1, 22050, 2,
     16, SBX_CHOSEN_BY_FIELDS},
    {"a record made for fields no format lists", {NULL, NULL, 22222, 3, 24, 0}, 0, 0, 0, NULL,
     0xFFFE, 22222, 3, 24, SBX_CHOSEN_BY_FIELDS},
    {"a tag by its alias takes its suggestion", {"ima", NULL, 0, 0, 0, 0}, 1, 0, 0, NULL, 0x11,
     8000, 1, 4, SBX_CHOSEN_BY_TAG_SUGGESTION},
    {"an alias with fields", {"ima", NULL, 11025, 1, 0, 0}, 0, 0, 0, NULL, 0x11, 11025, 1, 4,
     SBX_CHOSEN_BY_FIELDS},
    {"a tag not installed", {"nosuch", NULL, 0, 0, 0, 0}, 0, SBX_ERR_ARGUMENT,
     SBX_KIND_UNKNOWN_TAG, "no installed tag is named \"nosuch\"", 0, 0, 0, 0, 0},
    {"a part of several tags", {"ADPCM", NULL, 0, 0, 0, 0}, 0, SBX_ERR_ARGUMENT,
     SBX_KIND_AMBIGUOUS_TAG, "\"ADPCM\" is part of the names of several tags", 0, 0, 0, 0, 0},
    {"fields no format of the tag has", {"gsm", NULL, 8000, 2, 0, 0}, 0, SBX_ERR_ARGUMENT,
     SBX_KIND_NO_FORMAT_OF_FIELDS, "tag \"GSM 6.10\" makes no format of 8000 Hz, 2 channels", 0,
     0, 0, 0, 0},
    {"a name and fields at once", {"PCM", "Mono", 8000, 0, 0, 0}, 0, SBX_ERR_ARGUMENT,
     SBX_KIND_FORMAT_AND_FIELDS, "a format is named by its name or by its fields", 0, 0, 0, 0, 0},
};

/* Compares only as far as `start` goes, so a row may give just the opening of a long message, such
   as a list of formats cut after its second name. */
static int starts_with(const char* text, const char* start) {
    return strncmp(text, start, strlen(start)) == 0;
}

/* A failed check names its case. */
#define CASE_CHECK(condition) kit_check((condition) != 0, k->what, __FILE__, __LINE__)

/* Runs every row of kCases on a fresh control. A refused request must leave the output format as
   it was; an accepted one must give the same format in the chosen record, the control's value and
   the header of a converted file. */
static void each_request_comes_out_as_the_command_lines(void) {
    /* Kept: kit_path's texts last only a few paths. */
    char stereo[512];
    char mono[512];
    /* Without the copies, the stereo path would be overwritten at the third accepted row, when
       kit_path comes round to its slot again. */
    strncpy(stereo, kit_path("stereo.wav"), sizeof stereo - 1);
    strncpy(mono, kit_path("mono8k.wav"), sizeof mono - 1);
    stereo[sizeof stereo - 1] = mono[sizeof mono - 1] = '\0';
    CHECK(kit_write_wav(stereo, 44100, 2, 1));
    CHECK(kit_write_wav(mono, 8000, 1, 1));
    for (size_t i = 0; i < sizeof kCases / sizeof kCases[0]; ++i) {
        /* CASE_CHECK reads `k` by name, so it works only where this pointer is in scope. */
        const struct choice_case* k = &kCases[i];
        const char* source = k->mono8k ? mono : stereo;
        sbx_control* c = sbx_create();
        sbx_chosen_format chosen;
        uint8_t before[64];
        uint8_t after[64];
        size_t beforeSize = 0;
        size_t afterSize = 0;
        char text[512];
        CASE_CHECK(sbx_init(c, NULL) == 0);
        CASE_CHECK(sbx_output_format(c, before, sizeof before, &beforeSize) == 0);
        memset(&chosen, 0, sizeof chosen);
        CASE_CHECK(sbx_choose_format(c, &k->request, source, &chosen) == k->error);
        if (k->error != 0) {
            CASE_CHECK(sbx_last_error_kind(c) == k->kind);
            CASE_CHECK(sbx_last_error(c, text, sizeof text, NULL) == k->error);
            /* `text` is NULL in rows without an error, so it is read in this branch alone. */
            CASE_CHECK(starts_with(text, k->text));
            CASE_CHECK(sbx_output_format(c, after, sizeof after, &afterSize) == 0);
            CASE_CHECK(afterSize == beforeSize && memcmp(after, before, beforeSize) == 0);
        } else {
            /* One name serves every accepted row: each conversion writes over the last, and its
               header is read before the next begins. */
            const char* out = kit_path("out.wav");
            struct kit_wav written;
            int32_t result = -1;
            sbx_format value;
            CASE_CHECK(chosen.how == k->how);
            CASE_CHECK(chosen.format.rate == k->rate && chosen.format.channels == k->channels);
            CASE_CHECK(chosen.format.bits == k->bits && chosen.format.tag == k->tag);
            /* The table gives no names to compare, so they only have to be present. */
            CASE_CHECK(chosen.tag_name[0] != '\0' && chosen.format_name[0] != '\0');
            CASE_CHECK(sbx_output_format_value(c, &value) == 0);
            /* Whole records are compared, so the bytes of `extra` have to agree too, even those
               past `extra_size`. */
            CASE_CHECK(memcmp(&value, &chosen.format, sizeof value) == 0);
            CASE_CHECK(sbx_set_source_file(c, source) == 0 && sbx_set_destination(c, out) == 0);
            CASE_CHECK(sbx_convert_x(c, &result) == 0);
            written = kit_read_wav(out);
            CASE_CHECK(written.read && written.tag == k->tag && written.rate == k->rate);
            CASE_CHECK(written.channels == k->channels && written.bits == k->bits);
        }
        sbx_destroy(c);
    }
}

/* A format set as a value is the record written, whatever names would find; an extra_size
 * past the bytes given is refused and changes nothing. */
static void a_value_sets_the_output_exactly(void) {
    const char* source = kit_path("source.wav");
    const char* out = kit_path("value.wav");
    sbx_control* c = sbx_create();
    sbx_format format;
    sbx_format back;
    struct kit_wav written;
    int32_t result = -1;
    memset(&format, 0, sizeof format);
    format.tag = 1;
    format.rate = 12345;
    format.channels = 1;
    format.bits = 16;
    /* The derived fields are filled in by hand: 1 channel of 16 bits is 2 bytes a frame, and 12345
       frames a second make 24690 bytes. */
    format.block_align = 2;
    format.byte_rate = 24690;
    CHECK(kit_write_wav(source, 22050, 2, 1));
    CHECK(sbx_init(c, NULL) == 0);
    CHECK(sbx_set_output_format(c, &format) == 0);
    CHECK(sbx_output_format_value(c, &back) == 0);
    CHECK(back.rate == 12345 && back.channels == 1 && back.bits == 16 && back.tag == 1);
    format.extra_size = sizeof format.extra + 1;
    /* This refusal and the NULL one below come before the conversion, whose header shows that the
       12345 Hz format is still set. */
    CHECK(sbx_set_output_format(c, &format) == SBX_ERR_ARGUMENT);
    CHECK(sbx_last_error_kind(c) == SBX_KIND_INVALID_ARGUMENT);
    CHECK(sbx_set_output_format(c, NULL) == SBX_ERR_MISSING_OBJECT);
    CHECK(sbx_set_source_file(c, source) == 0 && sbx_set_destination(c, out) == 0);
    CHECK(sbx_convert_x(c, &result) == 0);
    written = kit_read_wav(out);
    CHECK(written.read && written.rate == 12345 && written.channels == 1 && written.bits == 16);
    /* One second of source becomes 12345 frames of 2 bytes, 24690 in all: the duration is kept
       across the change from 22050 Hz. */
    CHECK(written.data_size == 12345 * 2);
    sbx_destroy(c);
}

/* Tells a missing file from a missing argument: the first gives SBX_ERR_SOURCE and its own kind, a
   NULL request or control gives SBX_ERR_MISSING_OBJECT. */
static void a_source_that_cannot_be_opened_says_so(void) {
    sbx_control* c = sbx_create();
    const sbx_format_request request = {NULL, NULL, 0, 0, 0, 0};
    CHECK(sbx_init(c, NULL) == 0);
    /* kit_path only forms a name and creates nothing there. The NULL result pointer is not what is
       refused, as the error is the source's. */
    CHECK(sbx_choose_format(c, &request, kit_path("missing.wav"), NULL) == SBX_ERR_SOURCE);
    CHECK(sbx_last_error_kind(c) == SBX_KIND_FILE_MISSING);
    CHECK(sbx_choose_format(c, NULL, NULL, NULL) == SBX_ERR_MISSING_OBJECT);
    CHECK(sbx_choose_format(NULL, &request, NULL, NULL) == SBX_ERR_MISSING_OBJECT);
    sbx_destroy(c);
}

int main(void) {
    static const struct kit_case cases[] = {
        {"each request comes out as the command line's", each_request_comes_out_as_the_command_lines},
        {"a value sets the output exactly", a_value_sets_the_output_exactly},
        {"a source that cannot be opened says so", a_source_that_cannot_be_opened_says_so},
    };
    return kit_run(cases, sizeof cases / sizeof cases[0]);
}
