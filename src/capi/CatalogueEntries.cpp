// Setting the control up and down, and its catalogue queries.
#include "capi/CopyOut.h"
#include "capi/Guarded.h"

using sonabrix::cSonabrix;
using namespace sonabrix::capi;

extern "C" {

// The returned number tells only whether the call failed; what Init gives goes to `*result`, which
// may be NULL and is left untouched when Init throws.
int32_t sbx_init(sbx_control* control, int32_t* result) noexcept {
    return Guarded(control, [&](cSonabrix& c) { Put(result, c.Init()); });
}

int32_t sbx_de_init(sbx_control* control, int32_t* result) noexcept {
    return Guarded(control, [&](cSonabrix& c) { Put(result, c.DeInit()); });
}

int32_t sbx_get_tags(sbx_control* control, int32_t format_tag, int32_t samples_per_sec,
                     int32_t channels, int32_t bits_per_sample, int32_t mode,
                     int32_t* result) noexcept {
    return Guarded(control, [&](cSonabrix& c) {
        Put(result, c.GetTags(format_tag, samples_per_sec, channels, bits_per_sample,
                              static_cast<sonabrix::eTagsMode>(mode)));
    });
}

// A NULL tag_name gives 91 before the control is asked. A host can call once with a NULL text and
// size 0 to get `*needed`, then again with a buffer of that size; a shorter one gets a cut text
// and still returns 0.
int32_t sbx_get_tag_info(sbx_control* control, const char* tag_name, char* text, size_t size,
                         size_t* needed) noexcept {
    return Guarded(control, [&](cSonabrix& c) {
        CopyText(c.GetTagInfo(Required(tag_name)), text, size, needed);
    });
}

int32_t sbx_get_formats_by_tag(sbx_control* control, const char* tag_name,
                               int32_t* result) noexcept {
    return Guarded(control,
                   [&](cSonabrix& c) { Put(result, c.GetFormatsByTag(Required(tag_name))); });
}

} // extern "C"
