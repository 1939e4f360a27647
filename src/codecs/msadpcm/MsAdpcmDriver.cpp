/*
 * Describes a codec driver to StandardDriver as data plus two functions. StandardFormat builds the
 * records of the format grid, and Plan looks at a source and a destination record and picks
 * decoding, encoding or neither. An accepted plan is a callable that holds the parsed format and
 * makes a new conversion at each call; an empty one means the pair is refused.
 */
#include "codecs/msadpcm/MsAdpcmDriver.h"

#include <sonabrix/Names.h>

#include "codecs/CodecRecords.h"
#include "codecs/msadpcm/MsAdpcmBlockEncoder.h"
#include "codecs/msadpcm/MsAdpcmDecoding.h"
#include "codecs/msadpcm/MsAdpcmEncoding.h"
#include "codecs/msadpcm/MsAdpcmFormat.h"
#include "platform/acm/WaveFormat.h"

namespace sonabrix {
namespace {

using msadpcm::MsAdpcmFormat;

// The standard record: 18 bytes, wSamplesPerBlock, wNumCoef and seven pairs.
constexpr uint32_t kRecordSize = 50;
constexpr std::array<uint16_t, 1> kBits = {4};

// The bit count goes into the name alone: the record is built from rate and channels, with its 4
// bits fixed.
FormatInfo StandardFormat(uint16_t /*tag*/, uint32_t rate, uint16_t bits, uint16_t channels) {
    return {msadpcm::StandardMsAdpcmRecord(rate, channels), SampleFormatName(rate, bits, channels)};
}

// Decoding is tried first, and a source that parses as ADPCM settles the outcome: with a
// destination that doesn't match, the plan is empty and encoding is not considered.
ConversionPlan Plan(std::span<const uint8_t> source, std::span<const uint8_t> destination) {
    if (auto from = msadpcm::ReadMsAdpcmFormat(source)) {
        if (!IsPcm16(destination, from->rate, from->channels)) {
            return {};
        }
        // The lambda owns the format, so it doesn't depend on the record spans after Plan returns,
        // and each call passes a copy on.
        return [format = std::move(*from)](const StreamSettings&) {
            return DriverConversion(std::make_unique<msadpcm::MsAdpcmDecoding>(format));
        };
    }
    // Records written into files are plain: no extensible destination.
    auto to = msadpcm::ReadMsAdpcmFormat(destination);
    // The reader also accepts extensible records, so the plain tag is checked apart; such a record
    // can still be a source. CanEncode likewise limits destinations alone.
    if (to && ReadWaveFormat(destination).wFormatTag == WAVE_FORMAT_ADPCM &&
        msadpcm::MsAdpcmBlockEncoder::CanEncode(*to) && IsPcm16(source, to->rate, to->channels)) {
        return [format = std::move(*to)](const StreamSettings& settings) {
            return DriverConversion(
                std::make_unique<msadpcm::MsAdpcmEncoding>(format, settings.quality));
        };
    }
    return {};
}

} // namespace

MsAdpcmDriver::MsAdpcmDriver()
    : StandardDriver({
          .texts = {.shortName = "Sonabrix MS ADPCM",
                    .longName = "Microsoft ADPCM Codec",
                    .copyright = kSonabrixCopyright,
                    .licensing = kSonabrixLicence,
                    .features = "Decodes Microsoft ADPCM blocks of any consistent size and "
                                "coefficient set to 16-bit PCM, and encodes 16-bit PCM, mono and "
                                "stereo, with a two-path trellis over the codes and the predictor "
                                "of every block chosen by the quality: by how well each pair "
                                "predicts, by a trial coding with every pair, or by the trellis "
                                "with every pair."},
          .tags = {{WAVE_FORMAT_ADPCM, "Microsoft ADPCM", "msadpcm", kRecordSize}},
          .grid = {kCodecRates, kBits, kMonoAndStereo, StandardFormat},
          .plan = Plan,
      }) {}

std::shared_ptr<const AcmDriver> MakeMsAdpcmDriver() {
    return std::make_shared<const MsAdpcmDriver>();
}

} // namespace sonabrix
