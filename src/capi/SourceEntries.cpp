// The source members: its name, opening and closing it, and its facts.
#include "capi/CopyOut.h"
#include "capi/Guarded.h"

using sonabrix::cSonabrix;
using namespace sonabrix::capi;

namespace {

// A getter's value into `value`.
template <typename T, typename Getter>
int32_t Fact(sbx_control* control, T* value, Getter getter) noexcept {
    // T comes from the caller's pointer and may differ from the getter's return type; the cast
    // brings them together, as Put needs one T for both its arguments. The getter runs even when
    // `value` is NULL, so its failure is still reported.
    return Guarded(control, [&](cSonabrix& c) { Put(value, static_cast<T>((c.*getter)())); });
}

} // namespace

extern "C" {

int32_t sbx_set_source_file(sbx_control* control, const char* path) noexcept {
    return Guarded(control, [&](cSonabrix& c) { c.SourceFile(Required(path)); });
}

int32_t sbx_info_bitrate(sbx_control* control, int32_t* value) noexcept {
    return Fact(control, value, &cSonabrix::Info_Bitrate);
}

int32_t sbx_info_bits_per_sample(sbx_control* control, int32_t* value) noexcept {
    return Fact(control, value, &cSonabrix::Info_BitsPerSample);
}

int32_t sbx_info_channels(sbx_control* control, int16_t* value) noexcept {
    return Fact(control, value, &cSonabrix::Info_Channels);
}

int32_t sbx_info_duration(sbx_control* control, int32_t* value) noexcept {
    return Fact(control, value, &cSonabrix::Info_Duration);
}

int32_t sbx_info_samplerate(sbx_control* control, int32_t* value) noexcept {
    return Fact(control, value, &cSonabrix::Info_Samplerate);
}

int32_t sbx_info_tag_number(sbx_control* control, int32_t* value) noexcept {
    return Fact(control, value, &cSonabrix::Info_TagNumber);
}

// A text cannot go through Fact, which stores a single value; CopyText cuts it to the buffer
// instead.
int32_t sbx_info_name_tag(sbx_control* control, char* text, size_t size, size_t* needed) noexcept {
    return Guarded(control, [&](cSonabrix& c) { CopyText(c.Info_NameTag(), text, size, needed); });
}

int32_t sbx_close_file(sbx_control* control) noexcept {
    return Guarded(control, [](cSonabrix& c) { c.CloseFile(); });
}

// A returned 0 means that OpenFile did not throw, not what it answered: a host has to look at
// `*result` as well. When it throws, `*result` keeps its old value.
int32_t sbx_open_file(sbx_control* control, const char* path, int32_t* result) noexcept {
    return Guarded(control, [&](cSonabrix& c) { Put(result, c.OpenFile(Required(path))); });
}

} // extern "C"
