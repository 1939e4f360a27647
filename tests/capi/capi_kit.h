/* What the C interface's tests share: checks, a scratch folder, a WAV writer and reader, and an
 * event table that records what it is told. */
#ifndef SONABRIX_TESTS_CAPI_KIT_H
#define SONABRIX_TESTS_CAPI_KIT_H

#include <stddef.h>
#include <stdint.h>

#include <sonabrix/sonabrix.h>

/* Records a failed check; the case goes on, and the program fails at the end. */
void kit_check(int passed, const char* what, const char* file, int line);
#define CHECK(condition) kit_check((condition) != 0, #condition, __FILE__, __LINE__)

struct kit_case {
    const char* name;
    void (*run)(void);
};
/* Runs every case, prints each one's outcome and the totals; the program's exit status. */
int kit_run(const struct kit_case* cases, size_t count);

/* `name` in a scratch folder made for the program and removed at its end; the text lasts until
 * four more paths have been asked for. */
const char* kit_path(const char* name);

/* A 16-bit PCM WAV file of two tones; false when it could not be written. */
int kit_write_wav(const char* path, uint32_t rate, uint16_t channels, uint32_t seconds);

/* What a WAV file's header says. */
struct kit_wav {
    int read; /* false when the file is missing or no RIFF WAVE file with fmt and data */
    uint16_t tag;
    uint16_t channels;
    uint32_t rate;
    uint16_t bits;
    uint32_t data_size;
    long data_offset;
    long file_size;
};
struct kit_wav kit_read_wav(const char* path);

/* What the recorder was told; `during_progress`, when set, runs inside every Progress event. */
struct kit_events {
    int progress_count;
    int32_t first_percent;
    int32_t last_percent;
    int progress_falls; /* a percent below the one before */
    int done;
    int aborted;
    int errors;
    int32_t error_number;
    char error_text[256];
    int kinded_errors;  /* error_kind calls */
    int32_t error_kind; /* the first error's kind */
    int names;          /* tag_codecs and tag_formats texts */
    int empty_name;
    char wanted_name[128];
    int wanted_seen; /* a name equal to wanted_name */
    void (*during_progress)(struct kit_events* events, int32_t percent);
    sbx_control* control;
};
extern const sbx_events kit_recorder;
/* A cleared record whose events go to `control`'s recorder. */
void kit_events_reset(struct kit_events* events, sbx_control* control);

#endif
