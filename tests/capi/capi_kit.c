/* Runs a table of test cases in one scratch folder and supplies their WAV files and event
   recorder. Checks only add to `failures`, and kit_run compares that count before and after a case
   to tell its outcome. kit_path builds on `folder`, so it is of use only while kit_run is running
   the cases. The feature macro has to come before every include for nftw and mkdtemp to be
   declared. */
#define _XOPEN_SOURCE 700
#include "capi_kit.h"

#include <ftw.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int failures;
static char folder[256];
/* Paths handed out live until four more have been asked for. */
static char paths[4][512];
static unsigned next_path;

void kit_check(int passed, const char* what, const char* file, int line) {
    if (!passed) {
        ++failures;
        fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
    }
}

static int remove_entry(const char* path, const struct stat* facts, int kind, struct FTW* walk) {
    (void)facts;
    (void)kind;
    (void)walk;
    /* A non-zero return stops nftw, so an entry that cannot be removed ends the clearing there. */
    return remove(path);
}

int kit_run(const struct kit_case* cases, size_t count) {
    size_t passed = 0;
    const char* tmp = getenv("TMPDIR");
    snprintf(folder, sizeof folder, "%s/sonabrix-capi-XXXXXX", tmp != NULL ? tmp : "/tmp");
    /* mkdtemp replaces the X's in `folder` itself, which kit_path then reads. */
    if (mkdtemp(folder) == NULL) {
        perror("mkdtemp");
        return 1;
    }
    for (size_t i = 0; i < count; ++i) {
        const int before = failures;
        cases[i].run();
        printf("%s %s\n", failures == before ? "ok    " : "FAILED", cases[i].name);
        passed += failures == before;
    }
    /* FTW_DEPTH visits a folder's contents before the folder, which remove() needs empty; FTW_PHYS
       keeps the walk from following symbolic links. */
    nftw(folder, remove_entry, 8, FTW_DEPTH | FTW_PHYS);
    printf("%zu passed, %zu failed\n", passed, count - passed);
    return passed == count ? 0 : 1;
}

const char* kit_path(const char* name) {
    char* path = paths[next_path++ % 4];
    snprintf(path, sizeof paths[0], "%s/%s", folder, name);
    return path;
}

/* Low byte first, whatever the machine's own order: 44100 (0xAC44) is written as 44 AC. */
static void put16(FILE* file, uint16_t value) {
    fputc(value & 0xFF, file);
    fputc(value >> 8, file);
}

static void put32(FILE* file, uint32_t value) {
    put16(file, (uint16_t)(value & 0xFFFF));
    put16(file, (uint16_t)(value >> 16));
}

int kit_write_wav(const char* path, uint32_t rate, uint16_t channels, uint32_t seconds) {
    const uint32_t frames = rate * seconds;
    const uint32_t data = frames * channels * 2u;
    FILE* file = fopen(path, "wb");
    if (file == NULL) {
        return 0;
    }
    fwrite("RIFF", 1, 4, file);
    /* 36 is what follows this field besides the samples: 4 bytes for WAVE, 24 for the fmt chunk
       and 8 for the data header. One second of 8 kHz mono has 16000 data bytes, so 16036 is
       written. */
    put32(file, 36 + data);
    fwrite("WAVEfmt ", 1, 8, file);
    put32(file, 16);
    put16(file, 1);
    put16(file, channels);
    put32(file, rate);
    put32(file, rate * channels * 2u);
    put16(file, (uint16_t)(channels * 2));
    put16(file, 16);
    fwrite("data", 1, 4, file);
    put32(file, data);
    for (uint32_t f = 0; f < frames; ++f) {
        for (uint16_t c = 0; c < channels; ++c) {
            const double tone = (c % 2 == 0 ? 440.0 : 660.0) * 2.0 * 3.14159265358979 * f / rate;
            /* The peak of 12000 stays within 16 bits; the casts keep a negative sample's two's
               complement bits, -1 becoming 0xFFFF. */
            put16(file, (uint16_t)(int16_t)lrint(12000.0 * sin(tone)));
        }
    }
    return fclose(file) == 0;
}

static uint32_t le(const unsigned char* bytes, int width) {
    uint32_t value = 0;
    /* Works from the last byte down: 44 AC gives 0xAC, then 0xAC44, which is 44100. */
    for (int i = width - 1; i >= 0; --i) {
        value = value << 8 | bytes[i];
    }
    return value;
}

struct kit_wav kit_read_wav(const char* path) {
    struct kit_wav wav;
    unsigned char header[12];
    unsigned char chunk[8];
    unsigned char fmt[16];
    int have_fmt = 0;
    FILE* file = fopen(path, "rb");
    memset(&wav, 0, sizeof wav);
    if (file == NULL) {
        return wav;
    }
    if (fread(header, 1, 12, file) == 12 && memcmp(header, "RIFF", 4) == 0 &&
        memcmp(header + 8, "WAVE", 4) == 0) {
        while (fread(chunk, 1, 8, file) == 8) {
            const uint32_t size = le(chunk + 4, 4);
            if (memcmp(chunk, "fmt ", 4) == 0 && size >= 16 && fread(fmt, 1, 16, file) == 16) {
                have_fmt = 1;
                wav.tag = (uint16_t)le(fmt, 2);
                wav.channels = (uint16_t)le(fmt + 2, 2);
                wav.rate = le(fmt + 4, 4);
                wav.bits = (uint16_t)le(fmt + 14, 2);
                /* Skips the rest of a longer fmt chunk, plus the pad byte after an odd size: a
                   chunk of 40 bytes leaves 24 to skip. */
                fseek(file, (long)(size - 16 + (size & 1)), SEEK_CUR);
            } else if (memcmp(chunk, "data", 4) == 0) {
                wav.data_size = size;
                wav.data_offset = ftell(file);
                /* A data chunk met before any fmt chunk leaves `read` false; the search ends here
                   either way. */
                wav.read = have_fmt;
                break;
            } else {
                fseek(file, (long)(size + (size & 1)), SEEK_CUR);
            }
        }
    }
    fseek(file, 0, SEEK_END);
    wav.file_size = ftell(file);
    fclose(file);
    return wav;
}

static void on_progress(void* user, int32_t percent) {
    struct kit_events* events = user;
    if (events->progress_count == 0) {
        events->first_percent = percent;
    } else if (percent < events->last_percent) {
        events->progress_falls = 1;
    }
    ++events->progress_count;
    events->last_percent = percent;
    /* Called after the fields are updated, so the hook sees this event already counted. */
    if (events->during_progress != NULL) {
        events->during_progress(events, percent);
    }
}

static void on_done(void* user) {
    ++((struct kit_events*)user)->done;
}

static void on_aborted(void* user) {
    ++((struct kit_events*)user)->aborted;
}

static void on_error(void* user, int32_t number, const char* description) {
    struct kit_events* events = user;
    ++events->errors;
    events->error_number = number;
    snprintf(events->error_text, sizeof events->error_text, "%s", description);
}

static void on_error_kind(void* user, int32_t kind, int32_t number, const char* description) {
    struct kit_events* events = user;
    /* The first kind is kept until a mismatch turns it into -1; as only the first call stores a
       kind, it then stays -1. */
    if (events->kinded_errors++ == 0) {
        events->error_kind = kind;
    }
    /* The same error as the error event had just before. */
    if (number != events->error_number || strcmp(description, events->error_text) != 0) {
        events->error_kind = -1;
    }
}

static void on_name(void* user, const char* name) {
    struct kit_events* events = user;
    ++events->names;
    events->empty_name |= name[0] == '\0';
    events->wanted_seen |= strcmp(name, events->wanted_name) == 0;
}

const sbx_events kit_recorder = {on_progress, on_done, on_aborted,   on_error,
                                 on_name,     on_name, on_error_kind};

void kit_events_reset(struct kit_events* events, sbx_control* control) {
    /* Also clears `wanted_name` and `during_progress`, so a test sets those after the reset. */
    memset(events, 0, sizeof *events);
    events->control = control;
}
