/* Converts a WAV file through Sonabrix's C interface, printing the source's facts and the run's
 * progress.
 *
 *     cc convert.c $(pkg-config --cflags --libs sonabrix) -o convert
 *     ./convert SOURCE DESTINATION [TAG FORMAT]
 *
 * TAG and FORMAT name the output format as `sonabrix convert --tag TAG --format FORMAT` takes
 * them (sbx_choose_format: a whole name or alias, a whole format name or parts naming one);
 * without them, PCM of the source's rate, channels and bits. Exit status: 0 done, 1 an error,
 * 130 cancelled. */
#include <stdio.h>

#include <sonabrix/sonabrix.h>

struct run {
    int32_t shown; /* the last percent printed */
    int done;
    int failed;
    int aborted;
};

static void on_progress(void* user, int32_t percent) {
    struct run* run = user;
    if (percent != run->shown) {
        printf("progress %3d%%\n", (int)percent);
        run->shown = percent;
    }
}

static void on_done(void* user) {
    ((struct run*)user)->done = 1;
}

static void on_aborted(void* user) {
    ((struct run*)user)->aborted = 1;
}

/* The kind tells the causes apart where the number does not (1 for every source problem). */
static void on_error(void* user, int32_t kind, int32_t number, const char* description) {
    char name[64];
    ((struct run*)user)->failed = 1;
    sbx_error_kind_name(kind, name, sizeof name, NULL);
    fprintf(stderr, "error %d (%s): %s\n", (int)number, name, description);
    if (kind == SBX_KIND_FILE_MISSING) {
        fprintf(stderr, "name a WAV file that exists\n");
    }
}

/* True when the call succeeded; otherwise prints the control's last error. */
static int ok(sbx_control* control, int32_t number) {
    char text[256];
    char name[64];
    if (number == 0) {
        return 1;
    }
    sbx_last_error(control, text, sizeof text, NULL);
    sbx_error_kind_name(sbx_last_error_kind(control), name, sizeof name, NULL);
    fprintf(stderr, "error %d (%s): %s\n", (int)number, name, text);
    return 0;
}

/* Prints the source's rate, channels, bits and duration; false when it cannot be opened. */
static int show_source(sbx_control* control, struct run* run, const char* source) {
    int32_t opened = 0, rate = 0, bits = 0, duration = 0;
    int16_t channels = 0;
    char tag[128];
    char length[32];
    if (!ok(control, sbx_open_file(control, source, &opened)) || opened != 0 || run->failed) {
        return 0;
    }
    if (!ok(control, sbx_info_samplerate(control, &rate)) ||
        !ok(control, sbx_info_channels(control, &channels)) ||
        !ok(control, sbx_info_bits_per_sample(control, &bits)) ||
        !ok(control, sbx_info_duration(control, &duration)) ||
        !ok(control, sbx_info_name_tag(control, tag, sizeof tag, NULL)) ||
        !ok(control,
            sbx_seconds_as_time_string(control, duration / 1000, length, sizeof length, NULL))) {
        return 0;
    }
    printf("source: %s, %d Hz, %d channels, %d bits, %s\n", tag, (int)rate, (int)channels,
           (int)bits, length);
    return ok(control, sbx_close_file(control));
}

/* Sets the output format the request names for the source and prints it. */
static int choose(sbx_control* control, const char* source, const char* tag, const char* format) {
    const sbx_format_request request = {tag, format, 0, 0, 0, 0};
    sbx_chosen_format chosen;
    if (!ok(control, sbx_choose_format(control, &request, source, &chosen))) {
        return 0;
    }
    printf("format: %s, %s\n", chosen.tag_name, chosen.format_name);
    return 1;
}

int main(int argc, char** argv) {
    struct run run = {-1, 0, 0, 0};
    const sbx_events events = {on_progress, on_done, on_aborted, NULL, NULL, NULL, on_error};
    sbx_control* control;
    int converted;
    if (argc != 3 && argc != 5) {
        fprintf(stderr, "usage: %s SOURCE DESTINATION [TAG FORMAT]\n", argv[0]);
        return 2;
    }
    control = sbx_create();
    if (control == NULL) {
        fprintf(stderr, "out of memory\n");
        return 1;
    }
    converted = ok(control, sbx_advise(control, &events, &run)) &&
                ok(control, sbx_init(control, NULL)) && show_source(control, &run, argv[1]) &&
                choose(control, argv[1], argc == 5 ? argv[3] : NULL, argc == 5 ? argv[4] : NULL) &&
                ok(control, sbx_set_source_file(control, argv[1])) &&
                ok(control, sbx_set_destination(control, argv[2])) &&
                ok(control, sbx_convert_x(control, NULL)) && run.done;
    sbx_destroy(control);
    if (converted) {
        printf("done: %s\n", argv[2]);
        return 0;
    }
    return run.aborted ? 130 : 1;
}
