/* Runs through the C interface: the source's facts, a conversion with its events and its
 * output, cancel, the window, refusals during a run, run errors, the message loop and the
 * format dialog's chooser. */
#include <string.h>

#include "capi_kit.h"

/* Drives conversions through the C interface and checks both what the events report and what lands
   on disk. prepared makes a control that converts 3 seconds of 44.1 kHz stereo into 22.050 kHz
   8-bit mono, so a second of output is 22050 bytes, and attaches a recorder that fills the case's
   kit_events. A conversion case then sets its hook or options, calls sbx_convert_x or, with a
   message loop, sbx_convert, and looks at the events and at the file, mostly through
   complete_output. The cases share one source file, which has to stay intact from the first to the
   last. */
enum { kRate = 44100, kSeconds = 3, kOutRate = 22050 };

/* A control with the recorder attached, set to convert the 3-second stereo source into
 * 22.050 kHz 8-bit mono at `destination`. */
static sbx_control* prepared(struct kit_events* events, const char* destination) {
    /* Set once the source is on disk, so later calls reuse the file instead of writing it again. */
    static int written;
    char source[512];
    sbx_control* c = sbx_create();
    strcpy(source, kit_path("source.wav"));
    if (!written) {
        CHECK(kit_write_wav(source, kRate, 2, kSeconds));
        written = 1;
    }
    /* The caller's events are uninitialised until here, so the reset has to come before sbx_advise
       can deliver into them. It also takes the control that the hooks use, and cases set
       during_progress only after prepared returns. */
    kit_events_reset(events, c);
    CHECK(sbx_advise(c, &kit_recorder, events) == 0);
    CHECK(sbx_init(c, NULL) == 0);
    CHECK(sbx_set_format(c, "PCM", "22.050 kHz, 8 Bit, Mono") == 0);
    CHECK(sbx_set_source_file(c, source) == 0);
    CHECK(sbx_set_destination(c, destination) == 0);
    return c;
}

/* The output is a complete file: its data chunk runs to the end. */
static struct kit_wav complete_output(const char* path) {
    const struct kit_wav wav = kit_read_wav(path);
    CHECK(wav.read);
    CHECK(wav.tag == 1 && wav.channels == 1 && wav.rate == kOutRate && wav.bits == 8);
    /* An odd data chunk is followed by a pad byte that its size does not count: data at 44 with
       101 bytes must give a 146-byte file. */
    CHECK(wav.data_offset + (long)wav.data_size + (long)(wav.data_size & 1) == wav.file_size);
    return wav;
}

static void the_source_facts(void) {
    struct kit_events events;
    sbx_control* c = prepared(&events, kit_path("unused.wav"));
    int32_t result = -1, rate = 0, bits = 0, duration = 0, bitrate = 0, tag = 0;
    int16_t channels = 0;
    char name[16];
    CHECK(sbx_open_file(c, kit_path("source.wav"), &result) == 0 && result == 0);
    CHECK(sbx_info_samplerate(c, &rate) == 0 && rate == kRate);
    CHECK(sbx_info_channels(c, &channels) == 0 && channels == 2);
    CHECK(sbx_info_bits_per_sample(c, &bits) == 0 && bits == 16);
    /* The duration is in milliseconds, 3000 here, and the bitrate below in bits per second: 44100
       * 2 * 16 = 1411200. */
    CHECK(sbx_info_duration(c, &duration) == 0 && duration == kSeconds * 1000);
    CHECK(sbx_info_bitrate(c, &bitrate) == 0 && bitrate == kRate * 2 * 16);
    CHECK(sbx_info_tag_number(c, &tag) == 0 && tag == 1);
    CHECK(sbx_info_name_tag(c, name, sizeof name, NULL) == 0 && strcmp(name, "PCM") == 0);
    CHECK(sbx_close_file(c) == 0);
    /* Opening a missing file is no failed call: the function returns 0, result becomes 1 and the
       reason arrives as one error event. */
    CHECK(sbx_open_file(c, kit_path("missing.wav"), &result) == 0 && result == 1);
    CHECK(events.errors == 1 && events.error_number == 1);
    CHECK(strcmp(events.error_text, "File doen't exist") == 0);
    sbx_destroy(c);
}

static void a_run_reports_progress_and_done(void) {
    struct kit_events events;
    sbx_control* c = prepared(&events, kit_path("whole.wav"));
    int32_t result = -1;
    CHECK(sbx_convert_x(c, &result) == 0 && result == 0);
    CHECK(events.done == 1 && events.aborted == 0 && events.errors == 0);
    CHECK(events.progress_count >= 3 && events.last_percent == 100 && !events.progress_falls);
    CHECK(complete_output(kit_path("whole.wav")).data_size == kOutRate * kSeconds);
    sbx_destroy(c);
}

static void cancel_now(struct kit_events* events, int32_t percent) {
    (void)percent;
    /* This runs inside the run's own progress callback, so cancelling must be allowed there,
       unlike sbx_set_format, which is refused with 10. */
    CHECK(sbx_cancel(events->control) == 0);
}

static void cancel_leaves_a_shorter_complete_file(void) {
    struct kit_events events;
    sbx_control* c = prepared(&events, kit_path("cancelled.wav"));
    events.during_progress = cancel_now;
    CHECK(sbx_convert_x(c, NULL) == 0);
    CHECK(events.aborted == 1 && events.done == 0 && events.errors == 0);
    const struct kit_wav wav = complete_output(kit_path("cancelled.wav"));
    /* Less than the full 66150 bytes shows that the run stopped early; complete_output has already
       checked that the header matches the shorter data. */
    CHECK(wav.data_size > 0 && wav.data_size < kOutRate * kSeconds);
    sbx_destroy(c);
}

static void the_window_cuts_the_output(void) {
    struct kit_events events;
    sbx_control* c = prepared(&events, kit_path("window.wav"));
    CHECK(sbx_convert_start_from_sec(c, 1) == 0);
    CHECK(sbx_convert_length_sec(c, 1) == 0);
    CHECK(sbx_convert_x(c, NULL) == 0);
    CHECK(events.done == 1);
    const struct kit_wav wav = complete_output(kit_path("window.wav"));
    /* A second, and what the last block adds past its end. */
    CHECK(wav.data_size >= kOutRate && wav.data_size < 2 * kOutRate);
    sbx_destroy(c);
}

/* The settings beyond the interface: the source's frames and record, the window to the
 * sample, the search quality and an INFO field with their refusals, and a cancel that keeps
 * nothing. */
static void the_settings_beyond_the_interface(void) {
    struct kit_events events;
    sbx_control* c = prepared(&events, kit_path("exact.wav"));
    uint8_t record[64];
    size_t needed = 0;
    int64_t frames = 0;
    int32_t result = -1;
    CHECK(sbx_open_file(c, kit_path("source.wav"), &result) == 0 && result == 0);
    CHECK(sbx_source_frames(c, &frames) == 0 && frames == (int64_t)kRate * kSeconds);
    CHECK(sbx_source_format(c, record, sizeof record, &needed) == 0 && needed >= 16);
    CHECK(record[0] == 1 && record[2] == 2);
    CHECK(sbx_close_file(c) == 0);
    CHECK(sbx_convert_window(c, -1, 0) == 5);
    CHECK(sbx_search_quality(c, 3) == 5);
    CHECK(sbx_set_info_field(c, "IN", "x") == 5);
    CHECK(sbx_convert_window(c, 0.5, 1) == 0);
    CHECK(sbx_search_quality(c, SBX_QUALITY_BEST) == 0);
    CHECK(sbx_set_info_field(c, "INAM", "A title") == 0);
    CHECK(sbx_keep_metadata(c, 0) == 0);
    CHECK(sbx_convert_x(c, NULL) == 0 && events.done == 1);
    /* Exactly 22050 bytes for one second from 0.5 s, with no allowance for a last block as in
       the_window_cuts_the_output. complete_output also demands that the data end the file, so an
       INFO chunk can only stand before it. */
    CHECK(complete_output(kit_path("exact.wav")).data_size == kOutRate);
    sbx_destroy(c);

    sbx_control* d = prepared(&events, kit_path("dropped.wav"));
    events.during_progress = cancel_now;
    CHECK(sbx_keep_cancelled_output(d, 0) == 0);
    CHECK(sbx_convert_x(d, NULL) == 0 && events.aborted == 1);
    CHECK(!kit_read_wav(kit_path("dropped.wav")).read);
    sbx_destroy(d);
}

/* Filled by set_format_now and checked after the run. Zero would mean that the hook was not called
   or the call was accepted, and fails the check for 10. */
static int32_t refused;
static char refusal[64];

/* At the first Progress: the last one, of 100 %, comes once the run has ended. */
static void set_format_now(struct kit_events* events, int32_t percent) {
    (void)percent;
    if (events->progress_count > 1) {
        return;
    }
    refused = sbx_set_format(events->control, "PCM", "8.000 kHz, 8 Bit, Mono");
    /* Copied at once, because sbx_convert_x succeeds later and a successful call clears the
       handle's error. */
    sbx_last_error(events->control, refusal, sizeof refusal, NULL);
}

static void members_during_a_run_return_10(void) {
    struct kit_events events;
    sbx_control* c = prepared(&events, kit_path("refusing.wav"));
    events.during_progress = set_format_now;
    CHECK(sbx_convert_x(c, NULL) == 0);
    CHECK(refused == 10 && strcmp(refusal, "Conversion in progress") == 0);
    CHECK(events.done == 1);
    /* The check for 22050 Hz in there shows that the refused 8000 Hz did not reach the run. */
    complete_output(kit_path("refusing.wav"));
    sbx_destroy(c);
}

/* Failures of the run itself come as error events; the call succeeds. */
static void run_errors_reach_the_error_event(void) {
    static const struct {
        const char* source;
        const char* destination;
        int32_t number;
        int32_t kind; /* the first error's */
        const char* text;
    } cases[] = {
        {"missing.wav", "out.wav", SBX_ERR_SOURCE, SBX_KIND_FILE_MISSING, "Can't open source file"},
        {"source.wav", "no-folder/out.wav", SBX_ERR_NO_FOLDER, SBX_KIND_NO_DESTINATION_FOLDER,
         "Destination folder doesn't exist"},
        {"source.wav", "source.wav", SBX_ERR_IS_SOURCE, SBX_KIND_DESTINATION_IS_SOURCE,
         "Destination is the source file"},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        struct kit_events events;
        char source[512];
        sbx_control* c = prepared(&events, kit_path(cases[i].destination));
        strcpy(source, kit_path(cases[i].source));
        /* Replaces the source.wav that prepared set. In the last row source and destination name
           one file, which must survive the refused run because the cases after this one read it. */
        CHECK(sbx_set_source_file(c, source) == 0);
        CHECK(sbx_convert_x(c, NULL) == 0);
        CHECK(events.errors >= 1 && events.error_number == cases[i].number);
        CHECK(strcmp(events.error_text, cases[i].text) == 0);
        CHECK(events.kinded_errors == events.errors && events.error_kind == cases[i].kind);
        CHECK(events.done == 0);
        sbx_destroy(c);
    }
}

static void quit_loop(void* user) {
    (void)user;
    CHECK(sbx_quit_message_loop() == 0);
}

static void quit_loop_on_error(void* user, int32_t number, const char* description) {
    (void)number;
    (void)description;
    quit_loop(user);
}

static void a_run_from_the_message_loop(void) {
    /* The members are filled by position. A run can end in more than one way, and an ending
       without a handler that quits would leave sbx_run_message_loop waiting. */
    static const sbx_events quitting = {NULL, quit_loop, quit_loop, quit_loop_on_error,
                                        NULL, NULL,      NULL};
    struct kit_events events;
    sbx_control* c = prepared(&events, kit_path("looped.wav"));
    CHECK(sbx_advise(c, &quitting, NULL) == 0);
    CHECK(sbx_convert(c) == 0);
    /* sbx_convert only starts the run; its events are delivered by the loop, so nothing is done
       yet. */
    CHECK(events.done == 0);
    CHECK(sbx_run_message_loop() == 0);
    CHECK(events.done == 1 && events.last_percent == 100);
    complete_output(kit_path("looped.wav"));
    sbx_destroy(c);
}

struct chooser_seen {
    int calls;
    size_t count;
    char title[32];
    int32_t answer; /* -2 picks 8.000 kHz, 8 Bit, Mono of PCM */
};

static int32_t choose(void* user, const char* title, const sbx_format_choice* choices,
                      size_t count) {
    struct chooser_seen* seen = user;
    ++seen->calls;
    seen->count = count;
    /* strncpy adds no terminator to a title of 31 characters or more; the last byte stays 0 from
       the initializer in the_dialog_asks_the_chooser. */
    strncpy(seen->title, title, sizeof seen->title - 1);
    /* Any answer but -2 skips the search and is returned as it is. */
    for (size_t i = 0; seen->answer == -2 && i < count; ++i) {
        if (strcmp(choices[i].tag_name, "PCM") == 0 &&
            strcmp(choices[i].format_name, "8.000 kHz, 8 Bit, Mono") == 0 &&
            choices[i].record_size >= 16 && choices[i].record[4] == 0x40) {
            return (int32_t)i;
        }
    }
    return seen->answer;
}

static void the_dialog_asks_the_chooser(void) {
    struct kit_events events;
    sbx_control* c = prepared(&events, kit_path("unused.wav"));
    struct chooser_seen seen = {0, 0, "", -2};
    char tag[64];
    char format[64];
    uint8_t record[32];
    CHECK(sbx_set_format_chooser(choose, &seen) == 0);
    CHECK(sbx_set_format_dialog(c, 0, 0, 0, 0, "Pick one", tag, sizeof tag, NULL, format,
                                sizeof format, NULL) == 0);
    CHECK(seen.calls == 1 && seen.count > 1 && strcmp(seen.title, "Pick one") == 0);
    CHECK(strcmp(tag, "PCM") == 0 && strcmp(format, "8.000 kHz, 8 Bit, Mono") == 0);
    CHECK(sbx_output_format(c, record, sizeof record, NULL) == 0 && record[4] == 0x40);
    /* -1 stands for the user cancelling: the call still succeeds and the earlier choice remains in
       format. */
    seen.answer = -1;
    CHECK(sbx_set_format_dialog(c, 0, 0, 0, 0, "Cancel it", tag, sizeof tag, NULL, format,
                                sizeof format, NULL) == 0);
    CHECK(seen.calls == 2 && strcmp(format, "8.000 kHz, 8 Bit, Mono") == 0);
    /* The chooser is set without a control, so it does not end with this one; it is removed before
       seen goes out of scope. Without a chooser the dialog call still succeeds, and calls stays 2. */
    CHECK(sbx_set_format_chooser(NULL, NULL) == 0);
    CHECK(sbx_set_format_dialog(c, 0, 0, 0, 0, "Nobody asked", tag, sizeof tag, NULL, format,
                                sizeof format, NULL) == 0);
    CHECK(seen.calls == 2);
    sbx_destroy(c);
}

int main(void) {
    static const struct kit_case cases[] = {
        {"the_source_facts", the_source_facts},
        {"a_run_reports_progress_and_done", a_run_reports_progress_and_done},
        {"cancel_leaves_a_shorter_complete_file", cancel_leaves_a_shorter_complete_file},
        {"the_window_cuts_the_output", the_window_cuts_the_output},
        {"the_settings_beyond_the_interface", the_settings_beyond_the_interface},
        {"members_during_a_run_return_10", members_during_a_run_return_10},
        {"run_errors_reach_the_error_event", run_errors_reach_the_error_event},
        {"a_run_from_the_message_loop", a_run_from_the_message_loop},
        {"the_dialog_asks_the_chooser", the_dialog_asks_the_chooser},
    };
    return kit_run(cases, sizeof cases / sizeof cases[0]);
}
