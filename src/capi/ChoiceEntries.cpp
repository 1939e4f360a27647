// The output format as a value: chosen by the library's rule from a request, set exactly, and
// read back.
#include <algorithm>
#include <cstring>

#include <sonabrix/SourceSetup.h>

#include "capi/Guarded.h"
#include "platform/ErrorTable.h"

using sonabrix::AudioFormat;
using sonabrix::cSonabrix;
using namespace sonabrix::capi;

// The chosen way leaves sbx_choose_format by a plain cast, which is right just as long as these
// numbers agree; a change on one side stops the build.
static_assert(static_cast<int32_t>(sonabrix::ChosenBy::FormatName) == SBX_CHOSEN_BY_FORMAT_NAME &&
                  static_cast<int32_t>(sonabrix::ChosenBy::Fields) == SBX_CHOSEN_BY_FIELDS &&
                  static_cast<int32_t>(sonabrix::ChosenBy::SourceShape) ==
                      SBX_CHOSEN_BY_SOURCE_SHAPE &&
                  static_cast<int32_t>(sonabrix::ChosenBy::TagSuggestion) ==
                      SBX_CHOSEN_BY_TAG_SUGGESTION,
              "the C ways are the library's");

namespace {

// 0 in the C request means "not asked", so a rate of 48000 becomes a demand and a rate of 0 none.
std::optional<uint32_t> Asked(uint32_t value) {
    return value == 0 ? std::nullopt : std::optional(value);
}

sonabrix::FormatRequest FromC(const sbx_format_request& r) {
    sonabrix::FormatRequest request;
    // NULL leaves the tag unset, which differs from an empty string: that one is passed on as a
    // set, empty tag.
    if (r.tag != nullptr) {
        request.tag = r.tag;
    }
    if (r.format != nullptr) {
        request.format = r.format;
    }
    request.fields = {Asked(r.rate), Asked(r.channels), Asked(r.bits), Asked(r.bitrate)};
    return request;
}

AudioFormat FromC(const sbx_format& f) {
    // The size is the caller's own number and bounds the copy below, so it is checked before extra
    // is read.
    if (f.extra_size > sizeof f.extra) {
        sonabrix::Throw(sonabrix::ErrorKind::InvalidArgument);
    }
    return {f.tag,          f.sample_tag,
            f.rate,         f.channels,
            f.bits,         f.valid_bits,
            f.block_align,  f.byte_rate,
            f.channel_mask, std::vector<uint8_t>(f.extra, f.extra + f.extra_size)};
}

void ToC(const AudioFormat& f, sbx_format& out) {
    // Checked before out is written, so a refused format leaves it as it was.
    if (f.extra.size() > sizeof out.extra) {
        sonabrix::Throw(sonabrix::ErrorKind::InvalidArgument);
    }
    // The whole struct is assigned, with extra zeroed, so bytes past extra_size are 0 and not left
    // from an earlier use.
    out = {
        f.tag,       f.sampleTag,  f.rate,     f.channels,    f.bits,
        f.validBits, f.blockAlign, f.byteRate, f.channelMask, static_cast<uint16_t>(f.extra.size()),
        {}};
    std::ranges::copy(f.extra, out.extra);
}

template <std::size_t N> void CopyName(const std::string& name, char (&area)[N]) {
    // One place is kept for the NUL: in an area of 8, a name of 10 bytes is cut to 7 and the NUL
    // goes to index 7.
    const std::size_t length = std::min(name.size(), N - 1);
    std::memcpy(area, name.data(), length);
    area[length] = '\0';
}

} // namespace

extern "C" {

int32_t sbx_choose_format(sbx_control* control, const sbx_format_request* request,
                          const char* source, sbx_chosen_format* chosen) noexcept {
    return Guarded(control, [&](cSonabrix& c) {
        const sonabrix::FormatRequest asked = FromC(*Required(request));
        sonabrix::OpenedSource opened;
        // Without a source, opened stays as constructed, and the choice is made from that default
        // shape.
        if (source != nullptr) {
            auto found = sonabrix::SourceSetup(asked, 0).Open(c, source);
            // A refusal comes back as a value; throwing it here leaves before ChooseFormat is
            // reached.
            if (const auto* refused = std::get_if<sonabrix::SetupRefusal>(&found)) {
                throw sonabrix::AutomationError(refused->kind, refused->number, refused->text);
            }
            opened = std::get<sonabrix::OpenedSource>(std::move(found));
        }
        const auto result = c.ChooseFormat(asked, opened.shape);
        if (const auto* refused = std::get_if<sonabrix::FormatRefusal>(&result)) {
            throw sonabrix::AutomationError(refused->kind, refused->number, refused->text);
        }
        // chosen may be NULL: the choice is made all the same, just not reported.
        if (chosen != nullptr) {
            const auto& made = std::get<sonabrix::ChosenFormat>(result);
            // Filled as a local and assigned last, because ToC can throw; *chosen then keeps its
            // old content.
            sbx_chosen_format out{};
            ToC(made.format, out.format);
            CopyName(made.tagName, out.tag_name);
            CopyName(made.formatName, out.format_name);
            out.how = static_cast<int32_t>(made.how);
            *chosen = out;
        }
    });
}

int32_t sbx_set_output_format(sbx_control* control, const sbx_format* format) noexcept {
    // FromC runs before SetOutputFormat, so an oversized extra is refused without the control
    // being touched.
    return Guarded(control, [&](cSonabrix& c) { c.SetOutputFormat(FromC(*Required(format))); });
}

int32_t sbx_output_format_value(sbx_control* control, sbx_format* format) noexcept {
    return Guarded(control, [&](cSonabrix& c) {
        ToC(AudioFormat::FromRecord(c.OutputFormat()), *Required(format));
    });
}

} // extern "C"
