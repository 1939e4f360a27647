// A codec driver as one row of data and its plan: the row holds the driver's texts, its tags and
// the grid of its standard formats; the plan says which conversions the driver makes and builds
// the block coder of each. Whether the driver converts two records is whether its plan for them
// exists, and the conversion opened is the one that plan builds, so the two never disagree.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "platform/acm/AcmDriver.h"

namespace sonabrix {

inline constexpr const char* kSonabrixCopyright = "Copyright (C) the Sonabrix developers";
inline constexpr const char* kSonabrixLicence =
    "Part of Sonabrix, under the licence of the library.";

inline constexpr std::array<uint16_t, 2> kMonoAndStereo = {1, 2};

// Builds the conversion of a plan with the run's settings; none when the coder cannot get what it
// needs (a codec library missing or refusing its state). An empty plan means the driver makes no
// such conversion.
using ConversionPlan = std::function<DriverConversion(const StreamSettings& settings)>;

// The standard formats of every tag: for each rate, for each bits value, every channel count.
struct FormatGrid {
    std::span<const uint32_t> rates;
    std::span<const uint16_t> bits;
    std::span<const uint16_t> channels; // ascending
    // The record and name of one standard format of a tag.
    FormatInfo (*format)(uint16_t tag, uint32_t rate, uint16_t bits, uint16_t channels) = nullptr;
};

// Appends the grid's formats of a tag: for each rate, for each bits value, every channel count.
void AppendGridFormats(const FormatGrid& grid, uint16_t tag, std::vector<FormatInfo>& out);

// The standard formats of a linear-sample tag, in the order they were added, so that what the
// first ones were found by stays: mono and stereo at kPcmRates in `firstBits`, then in
// `laterBits`, then every depth of `allBits` at kHighRates, then quad, 5.1 and 7.1 at
// kSurroundRates.
std::vector<FormatInfo> SampleFormatGrids(uint16_t tag, std::span<const uint16_t> firstBits,
                                          std::span<const uint16_t> laterBits,
                                          std::span<const uint16_t> allBits);

// A linear sample format (PCM or IEEE float) of any rate, bits and channels, as the PCM and float
// codecs list theirs: a plain record for mono and stereo (PCM up to 16 bits), else extensible
// with the standard speaker mask; named like "48.000 kHz, 24 Bit, 5.1".
FormatInfo SampleFormat(uint16_t tag, uint32_t rate, uint16_t bits, uint16_t channels);

struct CodecTag {
    uint16_t tag = 0;
    std::string name;        // the long name the catalogue lists: "IMA ADPCM"
    std::string alias;       // the short, stable name hosts take beside it: "ima"
    uint32_t formatSize = 0; // the largest record of the tag
};

struct CodecRow {
    DriverTexts texts;
    std::vector<CodecTag> tags;
    FormatGrid grid;
    // Instead of the grid's formats, when set: the standard formats of a tag in enumeration order.
    std::vector<FormatInfo> (*formats)(uint16_t tag) = nullptr;
    // Instead of the grid's suggestion, when set. The grid suggests, for a plain PCM source, one
    // format per tag at the grid rate nearest the source's, with the source's channels up to the
    // most the grid has, at the grid's first bits.
    std::vector<FormatInfo> (*suggest)(std::span<const uint8_t> source) = nullptr;
    // The conversion between a source and a destination record.
    ConversionPlan (*plan)(std::span<const uint8_t> source,
                           std::span<const uint8_t> destination) = nullptr;
};

class StandardDriver : public AcmDriver {
public:
    explicit StandardDriver(CodecRow row);

    MMRESULT Details(DriverTexts& out) const final;
    MMRESULT FormatTags(std::vector<FormatTagInfo>& out) const final;
    std::size_t FormatTagCount() const final { return row_.tags.size(); }
    MMRESULT Formats(uint16_t tag, std::vector<FormatInfo>& out) const final;
    std::vector<FormatInfo> Suggest(std::span<const uint8_t> source) const final;
    bool CanConvert(std::span<const uint8_t> source,
                    std::span<const uint8_t> destination) const final;
    DriverConversion MakeConversion(std::span<const uint8_t> source,
                                    std::span<const uint8_t> destination,
                                    const StreamSettings& settings) const final;
    uint32_t MaxFormatSize() const final;
    // A format of the grid's kind at any rate, bits and channel count its name gives, when the
    // plan converts 16-bit PCM of that rate and channels into it.
    std::optional<FormatInfo> FormatNamed(uint16_t tag, std::string_view name) const final;

private:
    // The standard formats of the row's tag at `index`, made on first use and kept: every
    // listing asks for them, but a run mostly lists one driver, and naming every format of
    // every driver at start-up was most of a short conversion's work.
    const std::vector<FormatInfo>& TagFormats(std::size_t index) const;

    struct Listed {
        std::once_flag once;
        std::vector<FormatInfo> formats;
    };

    CodecRow row_;
    std::unique_ptr<Listed[]> formats_; // one per tag of the row
};

} // namespace sonabrix
