/*
 * Describes the MP3 codec to StandardDriver: its texts, its one format tag, and the callbacks that
 * list formats, suggest one and plan a conversion. Plan looks only at the two format records and
 * returns a function that opens the decoder or encoder later, when a stream needs it.
 */
#include "codecs/mp3/Mp3Driver.h"

#include "codecs/CodecRecords.h"
#include "codecs/mp3/LameLibrary.h"
#include "codecs/mp3/Mp3Decoding.h"
#include "codecs/mp3/Mp3Encoding.h"
#include "codecs/mp3/Mp3Format.h"
#include "codecs/mp3/Mp3StandardFormats.h"
#include "codecs/mp3/Mp3Suggestion.h"
#include "codecs/mp3/Mpg123Library.h"
#include "platform/acm/WaveFormat.h"

namespace sonabrix {
namespace {

// The source is tried as MP3 first, and once it reads as such, encoding is no longer considered.
// Rate and channels must match on both sides, as nothing here resamples or mixes: 44100 Hz stereo
// MP3 to 44100 Hz stereo PCM gets a plan, to 22050 Hz an empty one.
ConversionPlan Plan(std::span<const uint8_t> source, std::span<const uint8_t> destination) {
    if (const auto from = ReadMp3DecodingRecord(source)) {
        if (!IsPcm16(destination, from->rate, from->channels)) {
            return {};
        }
        // The format is captured by value because the parsed record is local to Plan and the
        // function outlives it. If opening fails, the null conversion carries the library's
        // failure text.
        return [format = *from](const StreamSettings&) -> DriverConversion {
            if (auto decoding = Mp3Decoding::Open(format)) {
                return decoding;
            }
            return {nullptr, Mpg123LibraryFailure()};
        };
    }
    const auto to = ReadMp3EncodingRecord(destination);
    if (to && IsPcm16(source, to->rate, to->channels)) {
        return [format = *to](const StreamSettings&) -> DriverConversion {
            if (auto encoding = Mp3Encoding::Open(format)) {
                return encoding;
            }
            return {nullptr, LameLibraryFailure()};
        };
    }
    return {};
}

} // namespace

// The formats callback ignores its tag, since the driver lists just one.
Mp3Driver::Mp3Driver()
    : StandardDriver({
          .texts = {.shortName = "Sonabrix MPEG Layer-3",
                    .longName = "MPEG Layer-3 codec",
                    .copyright = kSonabrixCopyright,
                    .licensing = "Encodes with LAME (GNU LGPL 2 or later) and decodes with "
                                 "libmpg123 (GNU LGPL 2.1), both linked as libraries.",
                    .features = "Encodes 16-bit PCM to MPEG audio Layer III at constant bit "
                                "rates from 8 to 320 kbit/s with LAME, and decodes Layer III "
                                "streams of constant, variable or free bit rate to 16-bit PCM "
                                "with libmpg123, without the delay and padding a LAME or Xing "
                                "header states; 8000 to 48000 Hz, mono and stereo."},
          .tags = {{WAVE_FORMAT_MPEGLAYER3, "MPEG Layer-3", "mp3", kMp3RecordSize}},
          // The bit rates offered depend on the rate: no grid.
          .grid = {},
          .formats = [](uint16_t /*tag*/) { return Mp3StandardFormats(); },
          .suggest = SuggestMp3,
          .plan = Plan,
      }) {}

std::shared_ptr<const AcmDriver> MakeMp3Driver() {
    return std::make_shared<const Mp3Driver>();
}

} // namespace sonabrix
