/*
 * Describes the IMA ADPCM codec to StandardDriver as data: texts, a format tag, a grid of standard
 * formats and a planning function. Plan tries the source record first and then the destination, so
 * the side that holds IMA ADPCM sets the direction. It answers with a factory for the decoding or
 * encoding stream, or with an empty plan for a pair it does not take.
 */
#include "codecs/ima/ImaAdpcmDriver.h"

#include <sonabrix/Names.h>

#include "codecs/CodecRecords.h"
#include "codecs/ima/ImaAdpcmDecoding.h"
#include "codecs/ima/ImaAdpcmEncoding.h"
#include "codecs/ima/ImaAdpcmFormat.h"
#include "platform/acm/WaveFormat.h"

namespace sonabrix {
namespace {

constexpr std::array<uint16_t, 1> kBits = {4};

FormatInfo StandardFormat(uint16_t /*tag*/, uint32_t rate, uint16_t bits, uint16_t channels) {
    // At 22050 Hz stereo the block align is 256 x 2 x 2 = 1024 bytes: 8 of header and 127 groups
    // of 8, so 1 + 127 x 8 = 1017 samples per channel.
    return {ImaAdpcmRecord(rate, channels, ImaStandardBlockAlign(rate, channels)),
            SampleFormatName(rate, bits, channels)};
}

ConversionPlan Plan(std::span<const uint8_t> source, std::span<const uint8_t> destination) {
    if (const auto from = ReadImaAdpcmRecord(source)) {
        // Neither direction resamples or mixes, so the PCM side must have the same rate and
        // channels.
        if (!IsPcm16(destination, from->rate, from->channels)) {
            return {};
        }
        // Captures the format by value, since `from` is gone by the time the factory runs.
        return [format = *from](const StreamSettings&) {
            return DriverConversion(std::make_unique<ImaAdpcmDecoding>(format));
        };
    }
    // Records written into files are plain: no extensible destination.
    const auto to = ReadImaAdpcmRecord(destination);
    // ReadImaAdpcmRecord accepts extensible records as well, hence the separate look at the tag.
    if (to && ReadWaveFormat(destination).wFormatTag == WAVE_FORMAT_IMA_ADPCM &&
        IsPcm16(source, to->rate, to->channels)) {
        return [format = *to](const StreamSettings& settings) {
            return DriverConversion(std::make_unique<ImaAdpcmEncoding>(format, settings.quality));
        };
    }
    return {};
}

} // namespace

ImaAdpcmDriver::ImaAdpcmDriver()
    : StandardDriver({
          .texts = {.shortName = "Sonabrix IMA ADPCM",
                    .longName = "IMA ADPCM Codec",
                    .copyright = kSonabrixCopyright,
                    .licensing = kSonabrixLicence,
                    .features = "Decodes IMA ADPCM blocks of any consistent size to 16-bit PCM "
                                "by the IMA recommended arithmetic, and encodes 16-bit PCM with "
                                "a beam search over the codes (two, five or eight paths by the "
                                "quality), mono and stereo."},
          .tags = {{WAVE_FORMAT_IMA_ADPCM, "IMA ADPCM", "ima", kImaRecordSize}},
          .grid = {kCodecRates, kBits, kMonoAndStereo, StandardFormat},
          .plan = Plan,
      }) {}

std::shared_ptr<const AcmDriver> MakeImaAdpcmDriver() {
    return std::make_shared<const ImaAdpcmDriver>();
}

} // namespace sonabrix
