// What a driver installed in the codec service provides: its texts, its format tags and their
// standard formats, suggestions, and conversions between two format records.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <sonabrix/EncoderQuality.h>

#include "platform/acm/Acm.h"

namespace sonabrix {

struct DriverTexts {
    std::string shortName;
    std::string longName;
    std::string copyright;
    std::string licensing;
    std::string features;
    uint32_t support = ACMDRIVERDETAILS_SUPPORTF_CODEC;
};

struct FormatTagInfo {
    uint16_t tag = 0;
    std::string name;
    uint32_t formatSize = 0; // the largest record of the tag
    uint32_t standardFormats = 0;
    std::string alias; // the short name hosts take beside the name ("ima"); may be empty
};

struct FormatInfo {
    std::vector<uint8_t> record; // 18 + cbSize bytes
    std::string name;
};

// Bytes taken from the source and written to the destination by one conversion call.
struct Transfer {
    std::size_t consumed = 0;
    std::size_t produced = 0;
};

// One conversion between two format records, made by a driver. The stream that owns it applies
// the calling rules (whole blocks, the end of the stream, the caller's buffer sizes).
class AcmConversion {
public:
    virtual ~AcmConversion() = default;

    // Bytes of one source block: the unit in which source is taken.
    virtual uint32_t SourceBlockBytes() const = 0;
    // The source bytes the conversion may wait for mid-stream before it takes any, whole blocks.
    virtual uint64_t SourceAtOnce() const { return SourceBlockBytes(); }
    // An upper bound of the destination bytes that srcBytes of source give, the end of the
    // stream included.
    virtual uint64_t DestinationBound(uint64_t srcBytes) const = 0;
    // The largest whole number of source blocks whose output fits into dstBytes, and at least
    // one block.
    virtual uint64_t SourceFor(uint64_t dstBytes) const = 0;
    // Forgets every state, as at the start of a stream.
    virtual void Reset() = 0;
    // Converts from src into dst, never writing more than dst.size(). Without `end` src holds
    // whole blocks and a conversion may leave some unconsumed; with `end` src is the last of
    // the stream (it may end inside a block) and what the conversion holds back is handed out
    // as room allows. A call with end that consumes and produces nothing means it is drained.
    virtual Transfer Convert(std::span<const uint8_t> src, std::span<uint8_t> dst, bool end) = 0;
};

// What one run asks of every conversion it opens, given with the opening: the record cannot say
// it, and two runs on one thread or on two may ask differently.
struct StreamSettings {
    // TPDF dither where the PCM converter reduces the bit depth (24 or 32-bit or float to 16,
    // 16 to 8); false rounds.
    bool dither = false;
    // How hard the IMA ADPCM and Microsoft ADPCM encoders search.
    EncoderQuality quality = EncoderQuality::Default;
};

// A conversion a driver opened, or why it could not when a codec library was the reason.
struct DriverConversion {
    DriverConversion() = default;
    // Implicit, so that a plan returns the conversion it made as it is.
    template <class Conversion>
    DriverConversion(std::unique_ptr<Conversion> opened) : conversion(std::move(opened)) {}
    DriverConversion(std::nullptr_t, std::string missing) : missingLibrary(std::move(missing)) {}

    std::unique_ptr<AcmConversion> conversion; // nullptr when none was opened
    std::string missingLibrary; // the library that could not be loaded, naming it; or empty
};

class AcmDriver {
public:
    virtual ~AcmDriver() = default;

    // Non-zero makes the driver enumeration stop with this result when it reaches the driver:
    // how tests reproduce a failing enumeration.
    virtual MMRESULT EnumStatus() const { return MMSYSERR_NOERROR; }
    virtual MMRESULT Details(DriverTexts& out) const = 0;
    virtual MMRESULT Open() const { return MMSYSERR_NOERROR; }
    virtual MMRESULT FormatTags(std::vector<FormatTagInfo>& out) const = 0;
    // How many tags FormatTags gives, for drivers that can tell without counting their formats.
    virtual std::size_t FormatTagCount() const {
        std::vector<FormatTagInfo> tags;
        FormatTags(tags);
        return tags.size();
    }
    // The standard formats of one tag, in enumeration order.
    virtual MMRESULT Formats(uint16_t tag, std::vector<FormatInfo>& out) const = 0;
    // The destination formats this driver suggests for a source record.
    virtual std::vector<FormatInfo> Suggest(std::span<const uint8_t> source) const = 0;
    // Whether OpenConversion would succeed; drivers answer without building the conversion.
    virtual bool CanConvert(std::span<const uint8_t> source,
                            std::span<const uint8_t> destination) const = 0;
    // The conversion between the two records with the run's settings; none when this driver
    // cannot convert between them, with the codec library it could not load when that was why.
    virtual DriverConversion MakeConversion(std::span<const uint8_t> source,
                                            std::span<const uint8_t> destination,
                                            const StreamSettings& settings) const = 0;
    // The conversion alone; nullptr when there is none.
    std::unique_ptr<AcmConversion> OpenConversion(std::span<const uint8_t> source,
                                                  std::span<const uint8_t> destination,
                                                  const StreamSettings& settings = {}) const {
        return MakeConversion(source, destination, settings).conversion;
    }
    // The size of the largest record of any of the driver's tags.
    virtual uint32_t MaxFormatSize() const = 0;
    // The format of one of the driver's tags that carries exactly this name, standard or not:
    // how a format is reached by its fields ("22.222 kHz, 24 Bit, Stereo"). Nothing when the
    // driver makes no format of that name.
    virtual std::optional<FormatInfo> FormatNamed(uint16_t /*tag*/,
                                                  std::string_view /*name*/) const {
        return std::nullopt;
    }
};

} // namespace sonabrix
