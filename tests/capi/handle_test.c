/* The handle, its errors and the copying out of texts and bytes. */
#include <string.h>

#include "capi_kit.h"

/* Checks the C interface's error contract and how it copies texts and bytes into a caller's
   buffer. Each case is a function in the table that main hands to kit_run; a case that needs a
   control creates and destroys its own, so no handle state passes between cases. The handle keeps
   the number, text and kind of its last failure until a successful call clears them, so within a
   case the error has to be read before the next call that succeeds. */
static const char kMissing[] = "Object variable or With block variable not set";

static void calls_without_a_control_return_91(void) {
    int32_t value = 0;
    int16_t channels = 0;
    char text[16];
    /* The output pointers are valid, so the 91 can only come from the null control. C leaves the
       order of calls in an initializer list open, so no row may rely on another. */
    const int32_t numbers[] = {
        sbx_init(NULL, &value),
        sbx_set_source_file(NULL, "a.wav"),
        sbx_convert_x(NULL, &value),
        sbx_cancel(NULL),
        sbx_info_channels(NULL, &channels),
        sbx_seconds_as_time_string(NULL, 1, text, sizeof text, NULL),
        sbx_advise(NULL, &kit_recorder, NULL),
        sbx_last_error(NULL, text, sizeof text, NULL),
    };
    for (size_t i = 0; i < sizeof numbers / sizeof numbers[0]; ++i) {
        CHECK(numbers[i] == 91);
    }
    sbx_destroy(NULL);
}

/* Each call fails with 91 and leaves its text; the next successful call clears it. */
static void null_arguments_return_91_with_the_text(void) {
    sbx_control* c = sbx_create();
    char text[128];
    size_t needed = 0;
    char small[4];
    /* The rows may run in any order, yet whichever comes last leaves 91 and the same text, which
       is what the reads below rely on. */
    const int32_t numbers[] = {
        sbx_set_source_file(c, NULL),
        sbx_set_destination(c, NULL),
        sbx_set_format(c, "PCM", NULL),
        sbx_open_file(c, NULL, NULL),
        sbx_get_formats_by_tag(c, NULL, NULL),
        sbx_advise(c, NULL, NULL),
        sbx_seconds_as_time_string(c, 1, NULL, 8, NULL),
    };
    for (size_t i = 0; i < sizeof numbers / sizeof numbers[0]; ++i) {
        CHECK(numbers[i] == 91);
    }
    CHECK(sbx_last_error(c, text, sizeof text, &needed) == 91);
    CHECK(strcmp(text, kMissing) == 0);
    /* kMissing is an array, so sizeof gives 47: its 46 characters and the terminator. */
    CHECK(needed == sizeof kMissing);
    /* A cut text still returns the stored 91, not a code for the cut: four bytes hold "Obj" and
       its terminator. Reading the error twice also shows that reading does not clear it. */
    CHECK(sbx_last_error(c, small, sizeof small, &needed) == 91);
    CHECK(strcmp(small, "Obj") == 0);
    CHECK(sbx_convert_length_sec(c, 1) == 0);
    CHECK(sbx_last_error(c, text, sizeof text, &needed) == 0);
    /* An empty text still needs one byte for its terminator, so needed is 1 and not 0. */
    CHECK(text[0] == '\0' && needed == 1);
    sbx_destroy(c);
}

/* What the C++ control throws comes back as its number and text. */
static void thrown_errors_return_their_numbers(void) {
    sbx_control* c = sbx_create();
    int16_t channels = 0;
    uint8_t record[64];
    char text[128];
    /* The pointers are valid here; the 91 comes from the control's state, with no sbx_init done
       and no file open. */
    CHECK(sbx_info_channels(c, &channels) == 91);
    CHECK(sbx_output_format(c, record, sizeof record, NULL) == 91);
    CHECK(sbx_close_file(c) == 91);
    CHECK(sbx_last_error(c, text, sizeof text, NULL) == 91 && strcmp(text, kMissing) == 0);
    CHECK(sbx_last_error_kind(c) == SBX_KIND_MISSING_OBJECT);
    CHECK(sbx_init(c, NULL) == 0);
    CHECK(sbx_last_error_kind(c) == SBX_KIND_NONE);
    CHECK(sbx_convert_window(c, -1, 0) == SBX_ERR_ARGUMENT);
    CHECK(sbx_last_error_kind(c) == SBX_KIND_INVALID_ARGUMENT);
    sbx_destroy(c);
}

/* A name that matches nothing fails and names what it did not find, also after a name that
 * matched; the format stays the one chosen before. */
static void a_format_not_found_fails_and_says_which(void) {
    /* The first row fails at the tag, the second gets past it and fails at the format; kind and
       text must tell the two apart. */
    static const struct {
        const char* tag;
        const char* format;
        int32_t kind;
        const char* text;
    } cases[] = {
        {"nosuch", "x", SBX_KIND_UNKNOWN_TAG, "no installed tag is named \"nosuch\""},
        {"PCM", "x", SBX_KIND_UNKNOWN_FORMAT, "tag \"PCM\" has no format \"x\""},
    };
    /* Pass 0 chooses a format before the failing call, pass 1 keeps what sbx_init left, so the
       unchanged record is checked from both starting points. */
    for (int fresh = 0; fresh < 2; ++fresh) {
        for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
            sbx_control* c = sbx_create();
            uint8_t before[64];
            uint8_t after[64];
            size_t beforeSize = 0;
            size_t afterSize = 0;
            char text[128];
            CHECK(sbx_init(c, NULL) == 0);
            if (!fresh) {
                CHECK(sbx_set_format(c, "PCM", "22.050 kHz, 8 Bit, Mono") == 0);
            }
            CHECK(sbx_output_format(c, before, sizeof before, &beforeSize) == 0);
            CHECK(sbx_set_format(c, cases[i].tag, cases[i].format) == SBX_ERR_ARGUMENT);
            CHECK(sbx_last_error_kind(c) == cases[i].kind);
            /* The error is read before sbx_output_format below, whose success would clear it. */
            CHECK(sbx_last_error(c, text, sizeof text, NULL) == SBX_ERR_ARGUMENT);
            CHECK(strcmp(text, cases[i].text) == 0);
            CHECK(sbx_output_format(c, after, sizeof after, &afterSize) == 0);
            CHECK(afterSize == beforeSize && memcmp(after, before, beforeSize) == 0);
            sbx_destroy(c);
        }
    }
}

static void the_version_and_the_kinds_names(void) {
    char name[32];
    size_t needed = 0;
    CHECK(sbx_version() == SBX_VERSION);
    CHECK(sbx_error_kind_name(SBX_KIND_FILE_MISSING, name, sizeof name, &needed) == 0);
    CHECK(strcmp(name, "file_missing") == 0 && needed == sizeof "file_missing");
    CHECK(sbx_error_kind_name(SBX_KIND_UNKNOWN_TAG, name, sizeof name, NULL) == 0);
    CHECK(strcmp(name, "unknown_tag") == 0);
    CHECK(sbx_error_kind_name(-3, name, sizeof name, NULL) == 0 && strcmp(name, "unknown") == 0);
    /* A null buffer with a nonzero size is an error, while null with size 0 is the way to ask for
       the length, as in texts_are_copied_cut_to_the_buffer. */
    CHECK(sbx_error_kind_name(SBX_KIND_NONE, NULL, 4, NULL) == SBX_ERR_MISSING_OBJECT);
}

static void texts_are_copied_cut_to_the_buffer(void) {
    sbx_control* c = sbx_create();
    char text[32];
    char small[4];
    size_t needed = 0;
    /* 3661 s is 1 h, 1 min and 1 s, so the text has 7 characters and needs 8 bytes. */
    CHECK(sbx_seconds_as_time_string(c, 3661, text, sizeof text, &needed) == 0);
    CHECK(strcmp(text, "1:01:01") == 0 && needed == 8);
    needed = 0;
    CHECK(sbx_seconds_as_time_string(c, 3661, small, sizeof small, &needed) == 0);
    CHECK(strcmp(small, "1:0") == 0 && needed == 8);
    needed = 0;
    CHECK(sbx_seconds_as_time_string(c, 3661, NULL, 0, &needed) == 0 && needed == 8);
    CHECK(sbx_seconds_as_time_string(c, 3661, text, sizeof text, NULL) == 0);
    sbx_destroy(c);
}

static void the_record_is_copied_with_its_size(void) {
    sbx_control* c = sbx_create();
    uint8_t record[64];
    uint8_t cut[4] = {0};
    size_t needed = 0;
    size_t cutNeeded = 0;
    CHECK(sbx_init(c, NULL) == 0);
    CHECK(sbx_set_format(c, "PCM", "22.050 kHz, 8 Bit, Mono") == 0);
    CHECK(sbx_output_format(c, record, sizeof record, &needed) == 0);
    CHECK(needed >= 16 && needed <= sizeof record);
    CHECK(record[0] == 1 && record[1] == 0);       /* PCM */
    CHECK(record[2] == 1 && record[3] == 0);       /* mono */
    CHECK(record[4] == 0x22 && record[5] == 0x56); /* 22050 */
    CHECK(record[14] == 8 && record[15] == 0);     /* 8 bits */
    /* Unlike a text, a cut record gets no terminator: the four bytes are the record's first four. */
    CHECK(sbx_output_format(c, cut, sizeof cut, &cutNeeded) == 0);
    CHECK(cutNeeded == needed && memcmp(cut, record, sizeof cut) == 0);
    sbx_destroy(c);
}

static void picture_and_form(void) {
    sbx_control* c = sbx_create();
    uint8_t png[8];
    size_t needed = 0;
    int32_t width = 0;
    int32_t height = 0;
    CHECK(sbx_picture(png, sizeof png, &needed) == 0);
    CHECK(needed > sizeof png && memcmp(png, "\x89PNG\r\n\x1a\n", 8) == 0);
    CHECK(sbx_picture(NULL, 4, NULL) == 91);
    /* The request is accepted, but both sides read 512 afterwards, whether it was smaller or
       larger. */
    CHECK(sbx_resize(c, 100, 7000) == 0);
    CHECK(sbx_width(c, &width) == 0 && width == 512);
    CHECK(sbx_height(c, &height) == 0 && height == 512);
    sbx_destroy(c);
}

int main(void) {
    static const struct kit_case cases[] = {
        {"calls_without_a_control_return_91", calls_without_a_control_return_91},
        {"null_arguments_return_91_with_the_text", null_arguments_return_91_with_the_text},
        {"thrown_errors_return_their_numbers", thrown_errors_return_their_numbers},
        {"a_format_not_found_fails_and_says_which", a_format_not_found_fails_and_says_which},
        {"the_version_and_the_kinds_names", the_version_and_the_kinds_names},
        {"texts_are_copied_cut_to_the_buffer", texts_are_copied_cut_to_the_buffer},
        {"the_record_is_copied_with_its_size", the_record_is_copied_with_its_size},
        {"picture_and_form", picture_and_form},
    };
    return kit_run(cases, sizeof cases / sizeof cases[0]);
}
