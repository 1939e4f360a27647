/* Sonabrix from C: the control behind an opaque handle, one function per member.
 *
 * A host creates a control with sbx_create on the thread that is to run it, calls sbx_init,
 * chooses the output format (sbx_set_format), names the source and the destination, and starts a
 * run with sbx_convert_x (which returns when the run has ended) or sbx_convert (which runs it
 * from the thread's message loop: sbx_run_message_loop or sbx_do_events). The run reports
 * through the events attached with sbx_advise, on the control's thread.
 *
 * Every function that takes a control returns 0 on success, or the error number the member
 * failed with (SBX_ERR_*: 91 for a missing object or a NULL argument, 10 during a run of the
 * same control, 7 when memory ran out, 51 for an internal failure); sbx_last_error gives that
 * number and its text, sbx_last_error_kind its kind. Numbers are shared by several causes (1 for
 * every source problem); the kinds (SBX_KIND_*) tell the causes apart, so a host branches on the
 * kind, never on the text. Failures of a run itself (a missing source, a full disk) are reported
 * as the member reports them: through the error event, with 0 returned.
 *
 * Texts and bytes go out through a buffer the caller owns: `size` bytes at `buffer` (which may
 * be NULL when `size` is 0) receive as much as fits, a text always NUL-terminated, and
 * `*needed` (when not NULL) the size the whole would take, its NUL included. No pointer into
 * the library's memory is handed out, except the texts given to an event for the time of the
 * call. Texts are UTF-8 or the file system's bytes, as the caller gives them. */
#ifndef SONABRIX_SONABRIX_H
#define SONABRIX_SONABRIX_H

#include <stddef.h>
#include <stdint.h>

#if defined(__GNUC__)
#define SBX_API __attribute__((visibility("default")))
#else
#define SBX_API
#endif

#ifdef __cplusplus
#define SBX_NOEXCEPT noexcept
extern "C" {
#else
#define SBX_NOEXCEPT
#endif

typedef struct sbx_control sbx_control;

/* The version of the library these declarations describe; sbx_version gives that of the
 * library loaded, as SBX_VERSION counts it (major * 10000 + minor * 100 + patch). */
#define SBX_VERSION_MAJOR 0
#define SBX_VERSION_MINOR 1
#define SBX_VERSION_PATCH 0
#define SBX_VERSION (SBX_VERSION_MAJOR * 10000 + SBX_VERSION_MINOR * 100 + SBX_VERSION_PATCH)
SBX_API int32_t sbx_version(void) SBX_NOEXCEPT;

/* The error numbers the functions return and the error event reports. */
enum {
    SBX_OK = 0,
    SBX_ERR_SOURCE = 1,         /* the source: missing, unreadable, not supported */
    SBX_ERR_ARGUMENT = 5,       /* an argument the member does not take; a codec missing */
    SBX_ERR_FORMATS = 6,        /* the destination could not be made in the chosen format */
    SBX_ERR_MEMORY = 7,         /* memory ran out */
    SBX_ERR_WRITE = 9,          /* the destination could not be written; also a position out
                                   of range */
    SBX_ERR_IN_PROGRESS = 10,   /* a call that a run of the same control refuses */
    SBX_ERR_IS_SOURCE = 11,     /* the destination is the source */
    SBX_ERR_IS_FOLDER = 12,     /* the destination is a folder */
    SBX_ERR_NO_FOLDER = 13,     /* the destination's folder does not exist */
    SBX_ERR_DENIED = 14,        /* the destination may not be written */
    SBX_ERR_NAME_TOO_LONG = 15, /* the destination's name is too long */
    SBX_ERR_DISK_FULL = 16,     /* the destination's disk is full */
    SBX_ERR_TOO_LARGE = 17,     /* the destination passes a file size limit */
    SBX_ERR_NOT_REPLACED = 18,  /* the complete file could not take the destination's place */
    SBX_ERR_NO_AUDIO = 19,      /* the source decodes to no audio */
    SBX_ERR_ENUM_CODECS = 25,   /* the codec service's enumeration failed */
    SBX_ERR_INTERNAL = 51,      /* a fault of the library itself */
    SBX_ERR_MISSING_OBJECT = 91 /* no object for the member, or a NULL argument */
};

/* The kinds of error, one for each cause; the values are stable. */
enum {
    SBX_KIND_NONE = 0,
    SBX_KIND_FILE_MISSING = 1,
    SBX_KIND_FORMAT_NOT_SUPPORTED = 2,
    SBX_KIND_COULD_NOT_OPEN_FILE = 3,
    SBX_KIND_EMPTY_SOURCE_NAME = 4,
    SBX_KIND_CANT_OPEN_SOURCE = 5,
    SBX_KIND_CANT_INIT_CONVERSION = 6,
    SBX_KIND_INVALID_INFO_ID = 7,
    SBX_KIND_CANT_INIT_FORMATS = 8,
    SBX_KIND_OUT_OF_MEMORY = 9,
    SBX_KIND_CANT_WRITE = 10,
    SBX_KIND_CONVERSION_IN_PROGRESS = 11,
    SBX_KIND_DESTINATION_IS_SOURCE = 12,
    SBX_KIND_DESTINATION_IS_FOLDER = 13,
    SBX_KIND_NO_DESTINATION_FOLDER = 14,
    SBX_KIND_DESTINATION_DENIED = 15,
    SBX_KIND_DESTINATION_NAME_LONG = 16,
    SBX_KIND_DESTINATION_FULL = 17,
    SBX_KIND_DESTINATION_TOO_LARGE = 18,
    SBX_KIND_CANT_REPLACE = 19,
    SBX_KIND_NO_AUDIO = 20,
    SBX_KIND_COULD_NOT_ENUM_CODECS = 21,
    SBX_KIND_MISSING_OBJECT = 22,
    SBX_KIND_INVALID_ARGUMENT = 23,
    SBX_KIND_SUBSCRIPT_OUT_OF_RANGE = 24,
    SBX_KIND_UNKNOWN_TAG = 25,
    SBX_KIND_UNKNOWN_FORMAT = 26,
    SBX_KIND_NO_FORMAT_FOR_SOURCE = 27,
    SBX_KIND_WINDOW_PAST_END = 28,
    SBX_KIND_FOLDER_NOT_MADE = 29,
    SBX_KIND_NO_OUTCOME = 30,
    SBX_KIND_INTERNAL = 31,
    SBX_KIND_AMBIGUOUS_TAG = 32,
    SBX_KIND_DESTINATION_LINK_LOOP = 33,
    SBX_KIND_DESTINATION_IN_SOURCE_TREE = 34,
    SBX_KIND_AMBIGUOUS_FORMAT = 35,
    SBX_KIND_SEVERAL_FORMATS_OF_FIELDS = 36,
    SBX_KIND_NO_FORMAT_OF_FIELDS = 37,
    SBX_KIND_FORMAT_AND_FIELDS = 38,
    SBX_KIND_UNKNOWN_CONTAINER = 39,
    SBX_KIND_INVALID_WRITER_SETTING = 40
};

/* The format enumeration modes of sbx_get_tags; they combine as flags. */
enum {
    SBX_ACM_ALL = 0,
    SBX_ACM_WFORMATTAG = 0x10000,
    SBX_ACM_NCHANNELS = 0x20000,
    SBX_ACM_NSAMPLESPERSEC = 0x40000,
    SBX_ACM_WBITSPERSAMPLE = 0x80000,
    SBX_ACM_CONVERT = 0x100000,
    SBX_ACM_SUGGEST = 0x200000,
    SBX_ACM_HARDWARE = 0x400000,
    SBX_ACM_INPUT = 0x800000,
    SBX_ACM_OUTPUT = 0x1000000
};

/* The control's events, each called on the control's thread with the `user` given to
 * sbx_advise; a NULL member is not called. Texts are valid for the time of the call. A handler
 * may call the control's functions: sbx_cancel from progress cancels the run. */
typedef struct sbx_events {
    void (*progress)(void* user, int32_t percent);
    void (*done)(void* user);
    void (*aborted)(void* user);
    void (*error)(void* user, int32_t number, const char* description);
    void (*tag_codecs)(void* user, const char* tag_name);
    void (*tag_formats)(void* user, const char* format_name);
    /* The error event with its kind (SBX_KIND_*), called after `error`. */
    void (*error_kind)(void* user, int32_t kind, int32_t number, const char* description);
} sbx_events;

/* A new control bound to the calling thread, or NULL when memory ran out. */
SBX_API sbx_control* sbx_create(void) SBX_NOEXCEPT;
/* Ends the control; NULL is ignored. Not from inside one of its own events. */
SBX_API void sbx_destroy(sbx_control* control) SBX_NOEXCEPT;
/* The number of the last call's failure (0 after a success) and its text into `text`. */
SBX_API int32_t sbx_last_error(const sbx_control* control, char* text, size_t size,
                               size_t* needed) SBX_NOEXCEPT;
/* The kind of the last call's failure (SBX_KIND_NONE after a call that succeeded), or
 * SBX_KIND_MISSING_OBJECT for a NULL control. */
SBX_API int32_t sbx_last_error_kind(const sbx_control* control) SBX_NOEXCEPT;
/* The kind's stable short name ("file_missing"), "unknown" for a value that is no kind; returns
 * 0, or 91 for a NULL buffer of a non-zero size. */
SBX_API int32_t sbx_error_kind_name(int32_t kind, char* text, size_t size,
                                    size_t* needed) SBX_NOEXCEPT;

/* Attaches the events (copied: `events` need not outlive the call) with `user`; the same pair
 * may be attached more than once. sbx_unadvise detaches the first attachment of the same
 * `events` pointer and `user`, also from inside an event: its functions are not called again. */
SBX_API int32_t sbx_advise(sbx_control* control, const sbx_events* events, void* user) SBX_NOEXCEPT;
SBX_API int32_t sbx_unadvise(sbx_control* control, const sbx_events* events,
                             void* user) SBX_NOEXCEPT;

/* The members, in the order of the control's interface. `result` (when not NULL) receives the
 * member's own return value. */
SBX_API int32_t sbx_set_source_file(sbx_control* control, const char* path) SBX_NOEXCEPT;
SBX_API int32_t sbx_set_destination(sbx_control* control, const char* path) SBX_NOEXCEPT;
SBX_API int32_t sbx_info_bitrate(sbx_control* control, int32_t* value) SBX_NOEXCEPT;
SBX_API int32_t sbx_info_bits_per_sample(sbx_control* control, int32_t* value) SBX_NOEXCEPT;
SBX_API int32_t sbx_info_channels(sbx_control* control, int16_t* value) SBX_NOEXCEPT;
SBX_API int32_t sbx_info_duration(sbx_control* control, int32_t* value) SBX_NOEXCEPT;
SBX_API int32_t sbx_info_samplerate(sbx_control* control, int32_t* value) SBX_NOEXCEPT;
SBX_API int32_t sbx_info_tag_number(sbx_control* control, int32_t* value) SBX_NOEXCEPT;
SBX_API int32_t sbx_info_name_tag(sbx_control* control, char* text, size_t size,
                                  size_t* needed) SBX_NOEXCEPT;
SBX_API int32_t sbx_cancel(sbx_control* control) SBX_NOEXCEPT;
SBX_API int32_t sbx_convert_x(sbx_control* control, int32_t* result) SBX_NOEXCEPT;
SBX_API int32_t sbx_close_file(sbx_control* control) SBX_NOEXCEPT;
/* The dialog asks the chooser installed with sbx_set_format_chooser; the chosen tag and format
 * names go to `tag` and `format`. */
SBX_API int32_t sbx_set_format_dialog(sbx_control* control, int32_t sample_rate, int16_t channels,
                                      int16_t bits_per_sample, int32_t hwnd_owner,
                                      const char* title, char* tag, size_t tag_size,
                                      size_t* tag_needed, char* format, size_t format_size,
                                      size_t* format_needed) SBX_NOEXCEPT;
SBX_API int32_t sbx_set_format(sbx_control* control, const char* tag,
                               const char* format) SBX_NOEXCEPT;
SBX_API int32_t sbx_convert_start_from_sec(sbx_control* control, int32_t seconds) SBX_NOEXCEPT;
SBX_API int32_t sbx_convert_length_sec(sbx_control* control, int32_t seconds) SBX_NOEXCEPT;
SBX_API int32_t sbx_init(sbx_control* control, int32_t* result) SBX_NOEXCEPT;
SBX_API int32_t sbx_de_init(sbx_control* control, int32_t* result) SBX_NOEXCEPT;
SBX_API int32_t sbx_open_file(sbx_control* control, const char* path, int32_t* result) SBX_NOEXCEPT;
SBX_API int32_t sbx_convert(sbx_control* control) SBX_NOEXCEPT;
SBX_API int32_t sbx_seconds_as_time_string(sbx_control* control, int32_t seconds, char* text,
                                           size_t size, size_t* needed) SBX_NOEXCEPT;
SBX_API int32_t sbx_get_tags(sbx_control* control, int32_t format_tag, int32_t samples_per_sec,
                             int32_t channels, int32_t bits_per_sample, int32_t mode,
                             int32_t* result) SBX_NOEXCEPT;
SBX_API int32_t sbx_get_tag_info(sbx_control* control, const char* tag_name, char* text,
                                 size_t size, size_t* needed) SBX_NOEXCEPT;
SBX_API int32_t sbx_get_formats_by_tag(sbx_control* control, const char* tag_name,
                                       int32_t* result) SBX_NOEXCEPT;

/* Beyond the interface's members, as the C++ control has them: the header switch (non-zero
 * writes the RIFF/WAVE header), the output format record's bytes, dither on bit-depth
 * reductions (non-zero adds it), and the control's form. */
SBX_API int32_t sbx_write_wav_header(sbx_control* control, int value) SBX_NOEXCEPT;
SBX_API int32_t sbx_output_format(sbx_control* control, uint8_t* record, size_t size,
                                  size_t* needed) SBX_NOEXCEPT;
SBX_API int32_t sbx_dither(sbx_control* control, int value) SBX_NOEXCEPT;

/* Beyond the interface's members: the output format as a value. The fields of a format record;
 * `extra` holds the `extra_size` bytes after its 18 fixed ones (an extensible record's valid
 * bits, speaker mask and subformat among them, which `valid_bits` and `channel_mask` are
 * written over). */
typedef struct sbx_format {
    uint16_t tag;          /* the record's own: 1 PCM, 3 IEEE float, 0xFFFE extensible, ... */
    uint16_t sample_tag;   /* what the samples are: the tag, or an extensible one's subformat's */
    uint32_t rate;         /* frames per second */
    uint16_t channels;     /* samples in one frame */
    uint16_t bits;         /* bits of each stored sample; 0 where a codec states none */
    uint16_t valid_bits;   /* of those, the bits that carry the sample */
    uint16_t block_align;  /* bytes of one block */
    uint32_t byte_rate;    /* average bytes per second */
    uint32_t channel_mask; /* the speaker of each channel (extensible); else 0 */
    uint16_t extra_size;
    uint8_t extra[256];
} sbx_format;

/* What a user names of the output format, as `sonabrix convert` takes it: a tag by its whole
 * name or alias (else the one tag the text is part of; NULL: PCM), a format of it by its whole
 * name or whole comma parts of one (NULL: none), or fields (0: not asked for; those not asked
 * for are the source's), not both. Nothing named: PCM (IEEE float for a float source) of the
 * source's rate, channels and bits; a tag alone: what the tag suggests for the source. */
typedef struct sbx_format_request {
    const char* tag;
    const char* format;
    uint32_t rate;
    uint32_t channels;
    uint32_t bits;
    uint32_t bitrate; /* bits per second */
} sbx_format_request;

/* How a format was chosen (sbx_chosen_format.how). */
enum {
    SBX_CHOSEN_BY_FORMAT_NAME = 1,
    SBX_CHOSEN_BY_FIELDS = 2,
    SBX_CHOSEN_BY_SOURCE_SHAPE = 3,
    SBX_CHOSEN_BY_TAG_SUGGESTION = 4
};

/* The format chosen, with the catalogue's names of its tag and of it (cut to fit, NUL
 * ended). */
typedef struct sbx_chosen_format {
    sbx_format format;
    char tag_name[128];
    char format_name[128];
    int32_t how; /* SBX_CHOSEN_BY_* */
} sbx_chosen_format;

/* Chooses the output format the request names for the WAV file `source` (opened for its shape
 * and closed again; NULL: no source, so fields and names must say it all), sets it as
 * sbx_set_output_format sets it and, when `chosen` is not NULL, stores it there. A request that
 * names several tags or formats, or none, fails with 5 and its kind (SBX_KIND_UNKNOWN_TAG,
 * _AMBIGUOUS_TAG, _UNKNOWN_FORMAT, _AMBIGUOUS_FORMAT, _SEVERAL_FORMATS_OF_FIELDS,
 * _NO_FORMAT_OF_FIELDS, _FORMAT_AND_FIELDS, _NO_FORMAT_FOR_SOURCE), the text listing them; a
 * source that cannot be opened with the error it raised; the output format stays as it was. A
 * tag alone asks for its suggestion as sbx_get_tags with SBX_ACM_SUGGEST does, events too. */
SBX_API int32_t sbx_choose_format(sbx_control* control, const sbx_format_request* request,
                                  const char* source, sbx_chosen_format* chosen) SBX_NOEXCEPT;
/* Sets the format the next runs write to exactly this one, with no name search; 5 for an
 * extra_size beyond the extra bytes. */
SBX_API int32_t sbx_set_output_format(sbx_control* control, const sbx_format* format) SBX_NOEXCEPT;
/* The format the next runs write, as a value; 5 where its extra bytes are more than `extra`
 * holds (sbx_output_format gives the whole record). */
SBX_API int32_t sbx_output_format_value(sbx_control* control, sbx_format* format) SBX_NOEXCEPT;

/* Beyond the interface's members, the rest of the C++ control's settings and facts: the window
 * to the sample in seconds (start, and length or 0 to the end; error 5 for a negative or
 * non-finite value), how hard the ADPCM encoders search (SBX_QUALITY_*), whether the source's
 * metadata is carried (non-zero, the default) and an INFO field set for the next runs (an empty
 * value removes it; error 5 for an id that is not four printable ASCII characters), whether a
 * cancelled run keeps its shorter file (non-zero: in a new destination's place, or beside one
 * that existed, which keeps its old file) or leaves the destination as it was (until set, a new
 * destination keeps it and one that existed only its old file), and the opened source's format
 * record and sample frames (-1 when nothing tells them). */
enum { SBX_QUALITY_FAST = 0, SBX_QUALITY_DEFAULT = 1, SBX_QUALITY_BEST = 2 };
SBX_API int32_t sbx_convert_window(sbx_control* control, double start_seconds,
                                   double length_seconds) SBX_NOEXCEPT;
SBX_API int32_t sbx_search_quality(sbx_control* control, int quality) SBX_NOEXCEPT;
SBX_API int32_t sbx_keep_metadata(sbx_control* control, int value) SBX_NOEXCEPT;
SBX_API int32_t sbx_set_info_field(sbx_control* control, const char* id,
                                   const char* value) SBX_NOEXCEPT;
SBX_API int32_t sbx_keep_cancelled_output(sbx_control* control, int value) SBX_NOEXCEPT;
SBX_API int32_t sbx_source_format(sbx_control* control, uint8_t* record, size_t size,
                                  size_t* needed) SBX_NOEXCEPT;
SBX_API int32_t sbx_source_frames(sbx_control* control, int64_t* frames) SBX_NOEXCEPT;
SBX_API int32_t sbx_resize(sbx_control* control, int32_t width, int32_t height) SBX_NOEXCEPT;
SBX_API int32_t sbx_width(sbx_control* control, int32_t* value) SBX_NOEXCEPT;
SBX_API int32_t sbx_height(sbx_control* control, int32_t* value) SBX_NOEXCEPT;

/* The picture on the control's face, PNG bytes; returns 0, or 7 when memory ran out. */
SBX_API int32_t sbx_picture(uint8_t* png, size_t size, size_t* needed) SBX_NOEXCEPT;

/* The calling thread's message loop, which carries sbx_convert's runs. Each returns 0, or the
 * number of a failure no control could take (7 when memory ran out). */
SBX_API int32_t sbx_do_events(void) SBX_NOEXCEPT;
SBX_API int32_t sbx_run_message_loop(void) SBX_NOEXCEPT;
SBX_API int32_t sbx_quit_message_loop(void) SBX_NOEXCEPT;

/* One entry of the format-choice dialog, valid for the time of the chooser's call. */
typedef struct sbx_format_choice {
    const char* tag_name;
    const char* format_name;
    const uint8_t* record; /* the format record, little-endian WAVEFORMATEX bytes */
    size_t record_size;
} sbx_format_choice;

/* Returns the index of the choice taken, or a negative number when the user cancels. */
typedef int32_t (*sbx_format_chooser)(void* user, const char* title,
                                      const sbx_format_choice* choices, size_t count);

/* Installs the chooser of the process's format-choice dialogs; NULL removes it, after which
 * every dialog is cancelled. Returns 0, or 7 when memory ran out. */
SBX_API int32_t sbx_set_format_chooser(sbx_format_chooser chooser, void* user) SBX_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* SONABRIX_SONABRIX_H */
