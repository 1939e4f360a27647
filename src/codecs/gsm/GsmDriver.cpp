#include "codecs/gsm/GsmDriver.h"

#include <sonabrix/Names.h>

#include "codecs/CodecRecords.h"
#include "codecs/gsm/GsmDecoding.h"
#include "codecs/gsm/GsmEncoding.h"
#include "codecs/gsm/GsmFormat.h"
#include "codecs/gsm/GsmLibrary.h"
#include "platform/acm/WaveFormat.h"

namespace sonabrix {
namespace {

// GSM data has no bits per sample: its records say 0.
constexpr std::array<uint16_t, 1> kBits = {0};
constexpr std::array<uint16_t, 1> kMono = {1};

FormatInfo StandardFormat(uint16_t /*tag*/, uint32_t rate, uint16_t /*bits*/, uint16_t channels) {
    return {GsmRecord(rate), RateText(rate) + ", " + ChannelText(channels)};
}

// libgsm may be missing or refuse its state: no conversion then.
template <class Stream> ConversionPlan Open() {
    return [](const StreamSettings&) -> DriverConversion {
        auto stream = std::make_unique<Stream>();
        if (!stream->Ready()) {
            return {nullptr, GsmLibraryFailure()};
        }
        return stream;
    };
}

ConversionPlan Plan(std::span<const uint8_t> source, std::span<const uint8_t> destination) {
    if (const auto from = ReadGsmRecord(source)) {
        return IsPcm16(destination, *from, 1) ? Open<GsmDecoding>() : ConversionPlan{};
    }
    // Records written into files are plain: no extensible destination.
    const auto to = ReadGsmRecord(destination);
    // ReadGsmRecord also accepts an extensible record, so the tag itself is compared to keep only
    // the plain one.
    if (to && ReadWaveFormat(destination).wFormatTag == WAVE_FORMAT_GSM610 &&
        IsPcm16(source, *to, 1)) {
        return Open<GsmEncoding>();
    }
    return {};
}

} // namespace

GsmDriver::GsmDriver()
    : StandardDriver({
          .texts = {.shortName = "Sonabrix GSM 6.10",
                    .longName = "GSM 6.10 codec",
                    .copyright = kSonabrixCopyright,
                    .licensing = "GSM coding by libgsm, Copyright 1992-1994 Jutta Degener and "
                                 "Carsten Bormann, TU Berlin, under the TU Berlin licence.",
                    .features = "Decodes GSM 6.10 full-rate speech in the 65-byte blocks of WAV "
                                "files (two frames, 320 samples) to 16-bit PCM and encodes "
                                "16-bit PCM into them, mono, through libgsm."},
          .tags = {{WAVE_FORMAT_GSM610, "GSM 6.10", "gsm", kGsmRecordSize}},
          .grid = {kGsmRates, kBits, kMono, StandardFormat},
          .plan = Plan,
      }) {}

std::shared_ptr<const AcmDriver> MakeGsmDriver() {
    return std::make_shared<const GsmDriver>();
}

} // namespace sonabrix
