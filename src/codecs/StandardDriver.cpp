/*
 * Answers a codec driver's questions from one row of data. Tags and their standard formats come
 * from the row's own functions where set, otherwise from its grid, and each tag's list is built
 * once and then shared. Support for a conversion is decided by asking the row for a plan, and
 * opening it runs such a plan with the stream's settings. The free functions at the end build the
 * grids of linear sample formats.
 */
#include "codecs/StandardDriver.h"

#include <algorithm>

#include <sonabrix/Names.h>

#include "codecs/CodecRecords.h"

namespace sonabrix {

// row_ is declared before formats_, so the size is read from the row already moved in. Listed
// holds a once_flag, which cannot be moved, hence a fixed array instead of a vector.
StandardDriver::StandardDriver(CodecRow row)
    : row_(std::move(row)), formats_(std::make_unique<Listed[]>(row_.tags.size())) {}

MMRESULT StandardDriver::Details(DriverTexts& out) const {
    out = row_.texts;
    return MMSYSERR_NOERROR;
}

MMRESULT StandardDriver::FormatTags(std::vector<FormatTagInfo>& out) const {
    out.clear();
    for (std::size_t i = 0; i < row_.tags.size(); ++i) {
        const CodecTag& t = row_.tags[i];
        // Counting the formats builds the tag's list if no earlier call has.
        out.push_back(
            {t.tag, t.name, t.formatSize, static_cast<uint32_t>(TagFormats(i).size()), t.alias});
    }
    return MMSYSERR_NOERROR;
}

MMRESULT StandardDriver::Formats(uint16_t tag, std::vector<FormatInfo>& out) const {
    const auto it = std::ranges::find(row_.tags, tag, &CodecTag::tag);
    if (it == row_.tags.end()) {
        return ACMERR_NOTPOSSIBLE;
    }
    out = TagFormats(static_cast<std::size_t>(it - row_.tags.begin()));
    return MMSYSERR_NOERROR;
}

std::vector<FormatInfo> StandardDriver::Suggest(std::span<const uint8_t> source) const {
    if (row_.suggest != nullptr) {
        return row_.suggest(source);
    }
    // Without its own suggest function a row needs a grid with a format function and at least one
    // bits value and channel count, as these are used unchecked.
    const FormatGrid& grid = row_.grid;
    const auto shape = SuggestedShape(source, grid.rates);
    if (!shape) {
        return {};
    }
    // The channel counts ascend, so the last is the largest: a stereo source becomes mono for a
    // grid of mono only.
    const uint16_t channels = std::min(shape->channels, grid.channels.back());
    std::vector<FormatInfo> out;
    for (const CodecTag& t : row_.tags) {
        out.push_back(grid.format(t.tag, shape->rate, grid.bits.front(), channels));
    }
    return out;
}

bool StandardDriver::CanConvert(std::span<const uint8_t> source,
                                std::span<const uint8_t> destination) const {
    // The plan is made but not run, so a coder that cannot be set up shows only in MakeConversion,
    // as an empty conversion.
    return static_cast<bool>(row_.plan(source, destination));
}

DriverConversion StandardDriver::MakeConversion(std::span<const uint8_t> source,
                                                std::span<const uint8_t> destination,
                                                const StreamSettings& settings) const {
    const ConversionPlan plan = row_.plan(source, destination);
    return plan ? plan(settings) : DriverConversion{};
}

uint32_t StandardDriver::MaxFormatSize() const {
    uint32_t size = 0;
    for (const CodecTag& t : row_.tags) {
        size = std::max(size, t.formatSize);
    }
    return size;
}

std::optional<FormatInfo> StandardDriver::FormatNamed(uint16_t tag, std::string_view name) const {
    const auto fields = ReadNamedFields(name);
    if (!fields || fields->channels == 0 || row_.grid.format == nullptr ||
        std::ranges::find(row_.tags, tag, &CodecTag::tag) == row_.tags.end()) {
        return std::nullopt;
    }
    const auto channels = static_cast<uint16_t>(fields->channels);
    FormatInfo format = row_.grid.format(tag, fields->samplesPerSec,
                                         static_cast<uint16_t>(fields->bitsPerSample), channels);
    // A record whose frame is too wide for its block align is refused by the plan.
    if (format.name != name ||
        !row_.plan(Pcm16Record(fields->samplesPerSec, channels), format.record)) {
        return std::nullopt;
    }
    return format;
}

const std::vector<FormatInfo>& StandardDriver::TagFormats(std::size_t index) const {
    // The array's elements stay writable in this const method because unique_ptr does not pass on
    // its constness. After call_once a list is not changed again, so the returned reference can be
    // read from several threads while the driver lives.
    Listed& listed = formats_[index];
    std::call_once(listed.once, [&] {
        const uint16_t tag = row_.tags[index].tag;
        if (row_.formats != nullptr) {
            listed.formats = row_.formats(tag);
        } else {
            AppendGridFormats(row_.grid, tag, listed.formats);
        }
    });
    return listed.formats;
}

void AppendGridFormats(const FormatGrid& grid, uint16_t tag, std::vector<FormatInfo>& out) {
    // Channels vary fastest: with bits 8 and 16 and channels 1 and 2, the second rate starts at
    // the fifth format.
    for (const uint32_t rate : grid.rates) {
        for (const uint16_t bits : grid.bits) {
            for (const uint16_t channels : grid.channels) {
                out.push_back(grid.format(tag, rate, bits, channels));
            }
        }
    }
}

std::vector<FormatInfo> SampleFormatGrids(uint16_t tag, std::span<const uint16_t> firstBits,
                                          std::span<const uint16_t> laterBits,
                                          std::span<const uint16_t> allBits) {
    std::vector<FormatInfo> out;
    // One depth gives 16 formats at kPcmRates (8 rates by 2 channel counts), 6 at kHighRates and 6
    // at kSurroundRates.
    for (const FormatGrid& grid :
         {FormatGrid{kPcmRates, firstBits, kMonoAndStereo, SampleFormat},
          FormatGrid{kPcmRates, laterBits, kMonoAndStereo, SampleFormat},
          FormatGrid{kHighRates, allBits, kMonoAndStereo, SampleFormat},
          FormatGrid{kSurroundRates, allBits, kSurroundChannels, SampleFormat}}) {
        AppendGridFormats(grid, tag, out);
    }
    return out;
}

FormatInfo SampleFormat(uint16_t tag, uint32_t rate, uint16_t bits, uint16_t channels) {
    // SampleRecord takes channels before bits, LayoutFormatName bits before channels; swapped
    // integers would still compile.
    return {SampleRecord(tag, rate, channels, bits), LayoutFormatName(rate, bits, channels)};
}

} // namespace sonabrix
