/*
 * Fills a table of libopusenc function pointers and offers it to the Opus writer. Both accessors
 * ask Loaded, one for the usable table and the other for the reason there is none, so callers
 * check OpusEnc() for null before calling through it.
 */
#include "encoders/opus/OpusEncLibrary.h"

#include "codecs/CodecLibrary.h"

namespace sonabrix {
namespace {

// Stops at the first name that does not bind and returns false, so true means that the whole table
// is filled.
bool Bind(platform::SharedLibrary& so, OpusEncLibrary& f) {
    return so.Bind(f.commentsCreate, "ope_comments_create") &&
           so.Bind(f.commentsAdd, "ope_comments_add") &&
           so.Bind(f.commentsDestroy, "ope_comments_destroy") &&
           so.Bind(f.createCallbacks, "ope_encoder_create_callbacks") &&
           so.Bind(f.writeFloat, "ope_encoder_write_float") &&
           so.Bind(f.drain, "ope_encoder_drain") && so.Bind(f.destroy, "ope_encoder_destroy") &&
           so.Bind(f.ctl, "ope_encoder_ctl") && so.Bind(f.strerror, "ope_strerror");
}

const LoadedLibrary<OpusEncLibrary>& Loaded() {
    // The soname of the ABI opusenc.h describes.
    return LoadCodecLibrary<OpusEncLibrary>("libopusenc.so.0", Bind);
}

} // namespace

const OpusEncLibrary* OpusEnc() {
    return Loaded().Usable();
}

const std::string& OpusEncLibraryFailure() {
    return Loaded().Failure();
}

} // namespace sonabrix
