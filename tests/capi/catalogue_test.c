/* The catalogue queries and the event tables: names reach the events with the host's pointer,
 * and detached tables hear nothing more. */
#include <string.h>

#include "capi_kit.h"

/* An initialised control whose events go to the recorder, which looks out for `wanted`. */
static sbx_control* recording(struct kit_events* events, const char* wanted) {
    sbx_control* c = sbx_create();
    kit_events_reset(events, c);
    /* Has to follow the reset, which would clear the name again. */
    strcpy(events->wanted_name, wanted);
    /* `events` is registered by address, so the caller keeps it alive until the control is
       destroyed. */
    CHECK(sbx_advise(c, &kit_recorder, events) == 0);
    CHECK(sbx_init(c, NULL) == 0);
    return c;
}

/* Asks for tags with the recorder attached and expects PCM among several names, none of them
   empty, and no error event. */
static void tags_reach_the_events(void) {
    struct kit_events events;
    sbx_control* c = recording(&events, "PCM");
    int32_t result = -1;
    CHECK(sbx_get_tags(c, 0, 0, 0, 0, SBX_ACM_ALL, &result) == 0);
    CHECK(result > 0);
    CHECK(events.names > 1 && !events.empty_name && events.wanted_seen);
    CHECK(events.errors == 0);
    sbx_destroy(c);
}

static void formats_of_a_tag_reach_the_events(void) {
    struct kit_events events;
    sbx_control* c = recording(&events, "44.100 kHz, 16 Bit, Stereo");
    int32_t result = -1;
    CHECK(sbx_get_formats_by_tag(c, "PCM", &result) == 0);
    /* The result is one less than the number of names sent: ten names go with a result of 9. */
    CHECK(events.names == result + 1 && events.wanted_seen && !events.empty_name);
    sbx_destroy(c);
}

static void tag_info_is_four_lines(void) {
    sbx_control* c = sbx_create();
    char text[1024];
    size_t needed = 0;
    int lines = 0;
    CHECK(sbx_init(c, NULL) == 0);
    CHECK(sbx_get_tag_info(c, "PCM", text, sizeof text, &needed) == 0);
    CHECK(needed == strlen(text) + 1);
    /* Steps past both characters of each CR LF, so a line end is counted once; the fourth line
       must end in one too. */
    for (const char* at = strstr(text, "\r\n"); at != NULL; at = strstr(at + 2, "\r\n")) {
        ++lines;
    }
    CHECK(lines == 4);
    /* An unknown tag is no error: the call succeeds with an empty text, whose terminator alone
       makes `needed` 1. */
    CHECK(sbx_get_tag_info(c, "No such tag", text, sizeof text, &needed) == 0);
    CHECK(text[0] == '\0' && needed == 1);
    sbx_destroy(c);
}

/* A pair attached twice hears every event twice until detached, once per sbx_unadvise. */
static void each_attachment_hears_until_detached(void) {
    sbx_control* c = sbx_create();
    struct kit_events events;
    int32_t result = 0;
    int heard[3];
    kit_events_reset(&events, c);
    CHECK(sbx_init(c, NULL) == 0);
    CHECK(sbx_advise(c, &kit_recorder, &events) == 0);
    CHECK(sbx_advise(c, &kit_recorder, &events) == 0);
    for (int round = 0; round < 3; ++round) {
        events.names = 0;
        CHECK(sbx_get_formats_by_tag(c, "PCM", &result) == 0);
        heard[round] = events.names;
        /* The third round detaches a pair that is no longer attached, which must succeed as well. */
        CHECK(sbx_unadvise(c, &kit_recorder, &events) == 0);
    }
    /* With a result of 9, the rounds hear 20, 10 and 0 names. */
    CHECK(heard[0] == 2 * (result + 1) && heard[1] == result + 1 && heard[2] == 0);
    sbx_destroy(c);
}

/* The user pointer of the detaching table: it carries what sbx_unadvise needs to name the same
   attachment from inside the event. */
struct self_detaching {
    sbx_control* control;
    const sbx_events* table;
    int heard;
};

static void detach_on_first_name(void* user, const char* name) {
    struct self_detaching* s = user;
    (void)name;
    ++s->heard;
    /* `s` goes along because the table and its user pointer together name the attachment. */
    CHECK(sbx_unadvise(s->control, s->table, s) == 0);
}

/* A table that detaches itself from inside an event hears no more names of it. */
static void a_table_can_detach_itself_in_an_event(void) {
    static const sbx_events table = {NULL, NULL, NULL, NULL, detach_on_first_name, NULL, NULL};
    sbx_control* c = sbx_create();
    struct self_detaching s = {c, &table, 0};
    struct kit_events events;
    kit_events_reset(&events, c);
    CHECK(sbx_init(c, NULL) == 0);
    CHECK(sbx_advise(c, &table, &s) == 0);
    /* Attached second, the recorder shows that names still reach other tables after the first has
       left. */
    CHECK(sbx_advise(c, &kit_recorder, &events) == 0);
    CHECK(sbx_get_tags(c, 0, 0, 0, 0, SBX_ACM_ALL, NULL) == 0);
    CHECK(s.heard == 1 && events.names > 1);
    /* A second query shows that the detachment outlasts the call it was made in. */
    CHECK(sbx_get_tags(c, 0, 0, 0, 0, SBX_ACM_ALL, NULL) == 0);
    CHECK(s.heard == 1);
    sbx_destroy(c);
}

int main(void) {
    static const struct kit_case cases[] = {
        {"tags_reach_the_events", tags_reach_the_events},
        {"formats_of_a_tag_reach_the_events", formats_of_a_tag_reach_the_events},
        {"tag_info_is_four_lines", tag_info_is_four_lines},
        {"each_attachment_hears_until_detached", each_attachment_hears_until_detached},
        {"a_table_can_detach_itself_in_an_event", a_table_can_detach_itself_in_an_event},
    };
    return kit_run(cases, sizeof cases / sizeof cases[0]);
}
