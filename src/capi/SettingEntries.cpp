// The control's settings and facts beyond its contract: the window to the sample, the search
// quality, metadata, what a cancel keeps, and the opened source's record and frames.
#include <sonabrix/EncoderQuality.h>

#include "capi/CopyOut.h"
#include "capi/Guarded.h"
#include "platform/ErrorTable.h"

using sonabrix::cSonabrix;
using sonabrix::EncoderQuality;
using namespace sonabrix::capi;

// The cast in sbx_search_quality relies on these values being equal; if either side is renumbered,
// the build stops here.
static_assert(static_cast<int>(EncoderQuality::Fast) == SBX_QUALITY_FAST &&
              static_cast<int>(EncoderQuality::Default) == SBX_QUALITY_DEFAULT &&
              static_cast<int>(EncoderQuality::Best) == SBX_QUALITY_BEST);

extern "C" {

int32_t sbx_convert_window(sbx_control* control, double start_seconds,
                           double length_seconds) noexcept {
    return Guarded(control, [&](cSonabrix& c) { c.ConvertWindow(start_seconds, length_seconds); });
}

int32_t sbx_search_quality(sbx_control* control, int quality) noexcept {
    return Guarded(control, [&](cSonabrix& c) {
        // Checked before the cast, so an out-of-range number ends as the InvalidArgument failure
        // and never reaches SearchQuality.
        if (quality < SBX_QUALITY_FAST || quality > SBX_QUALITY_BEST) {
            sonabrix::Throw(sonabrix::ErrorKind::InvalidArgument);
        }
        c.SearchQuality(static_cast<EncoderQuality>(quality));
    });
}

int32_t sbx_keep_metadata(sbx_control* control, int value) noexcept {
    // Any nonzero value means on: -1 and 2 count as 1 does.
    return Guarded(control, [&](cSonabrix& c) { c.KeepMetadata(value != 0); });
}

int32_t sbx_set_info_field(sbx_control* control, const char* id, const char* value) noexcept {
    // A NULL id or value throws before SetInfoField is entered, and the call returns 91. An empty
    // string passes Required and goes on to SetInfoField.
    return Guarded(control, [&](cSonabrix& c) { c.SetInfoField(Required(id), Required(value)); });
}

int32_t sbx_keep_cancelled_output(sbx_control* control, int value) noexcept {
    return Guarded(control, [&](cSonabrix& c) { c.KeepCancelledOutput(value != 0); });
}

int32_t sbx_source_format(sbx_control* control, uint8_t* record, size_t size,
                          size_t* needed) noexcept {
    // When SourceFormat throws, CopyBytes is not entered, so nothing is written to the caller's
    // buffers.
    return Guarded(control,
                   [&](cSonabrix& c) { CopyBytes(c.SourceFormat(), record, size, needed); });
}

int32_t sbx_source_frames(sbx_control* control, int64_t* frames) noexcept {
    // SourceFrames runs even when frames is NULL, so its failure is still reported; without one
    // the call returns 0 and stores nothing.
    return Guarded(control, [&](cSonabrix& c) { Put(frames, c.SourceFrames()); });
}

} // extern "C"
