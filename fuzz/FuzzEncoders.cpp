// Every installed encoder from 16-bit PCM: the input picks one of the formats the catalogue
// lists (every installed codec's formats, PCM of every depth among them), the searching
// encoders' quality and the bytes offered per call; the rest is the samples, at the format's
// rate and channels. Checked: every listed format is reached from PCM of its shape, a drained
// stream's output stays inside its size bound, a second pass after the restart gives the same
// bytes, and the output decodes again: to the very samples for 16 bits and more and for float,
// to as many frames for the other formats of one frame per block (8-bit PCM, G.711), to at least
// as many for the block codecs (ADPCM, GSM), whose last block is filled.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include <sonabrix/cSonabrix.h>

#include "CatalogueFormats.h"
#include "Require.h"
#include "StreamDrive.h"
#include "codecs/BuiltInDrivers.h"
#include "codecs/CodecRecords.h"
#include "platform/Bytes.h"
#include "platform/acm/Acm.h"
#include "platform/acm/AcmStream.h"
#include "platform/acm/WaveFormat.h"

namespace {

using namespace sonabrix;
using fuzz::DriveStream;
using fuzz::Pass;
using fuzz::Require;

//   0..1  the format: an index into the catalogue's list (modulo its size)
//   2     the searching encoders' quality (an index into kEncoderQualityNames, modulo its size)
//   3..4  source bytes offered per call
//   5..   the samples, 16-bit little-endian, interleaved
constexpr std::size_t kFixed = 5;
// Each call's destination holds the whole output (within these limits): the decoder target
// drives destinations too small for a block.
constexpr std::size_t kMinDestination = 1024;
constexpr std::size_t kMaxDestination = std::size_t{4} << 20;

// A stream the core opened with the run's settings, and the bound of its whole output.
struct Opened {
    std::unique_ptr<AcmStream> stream;
    std::optional<uint32_t> bound;
    std::size_t Destination() const {
        return std::clamp<std::size_t>(bound.value_or(kMaxDestination), kMinDestination,
                                       kMaxDestination);
    }
    fuzz::StreamCall Call() const {
        return
            [s = stream.get()](ACMSTREAMHEADER& h, uint32_t flags) { return s->Convert(h, flags); };
    }
};

Opened Open(std::span<const uint8_t> from, std::span<const uint8_t> to, std::size_t bytes,
            const StreamSettings& settings) {
    Opened o;
    o.stream = AcmStream::Open(from, to, settings).stream;
    if (o.stream) {
        o.bound = o.stream->DestinationBound(static_cast<uint32_t>(bytes));
    }
    return o;
}

Pass Encode(const Opened& opened, std::span<const uint8_t> samples, std::size_t window) {
    const Pass pass = DriveStream(opened.Call(), samples, window, opened.Destination());
    if (pass.drained && opened.bound) {
        Require(pass.output.size() <= *opened.bound, "the stream's size bounds its output");
    }
    return pass;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, std::size_t size) {
    InstallBuiltInDrivers();
    const auto input = std::span(bytes, size);
    if (size < kFixed) {
        return 0;
    }
    const FormatChoice& format =
        fuzz::CatalogueFormats()[ReadLE16(input, 0) % fuzz::CatalogueFormats().size()];
    const StreamSettings settings{
        .quality = kEncoderQualityNames[input[2] % kEncoderQualityNames.size()].quality};
    const std::size_t window = std::max<std::size_t>(1, ReadLE16(input, 3));
    const WAVEFORMATEX shape = ReadWaveFormat(format.record);
    const auto pcm = SampleRecord(WAVE_FORMAT_PCM, shape.nSamplesPerSec, shape.nChannels, 16);
    const std::size_t frameBytes = std::size_t{2} * shape.nChannels;
    auto samples = input.subspan(kFixed);
    samples = samples.first(samples.size() / frameBytes * frameBytes);

    const Opened encoder = Open(pcm, format.record, samples.size(), settings);
    Require(encoder.stream != nullptr, "every listed format is reached from PCM of its shape");
    const Pass first = Encode(encoder, samples, window);
    const Pass again = Encode(encoder, samples, window);
    Require(first.output == again.output, "a restarted stream encodes the same bytes");
    if (!first.drained) {
        return 0;
    }

    const Opened decoder = Open(format.record, pcm, first.output.size(), StreamSettings{});
    Require(decoder.stream != nullptr, "what an encoder writes has a decoder");
    const Pass decoded =
        DriveStream(decoder.Call(), first.output, first.output.size() + 1, decoder.Destination());
    if (!decoded.drained) {
        return 0;
    }
    const uint16_t tag = EffectiveFormatTag(format.record);
    const std::size_t in = samples.size() / frameBytes;
    const std::size_t out = decoded.output.size() / frameBytes;
    // Frames per block as the record layer knows them: none for a format it cannot time by
    // blocks (MP3, whose encoder adds a delay), so its frame count goes unchecked.
    const auto perBlock = FramesPerBlock(format.record);
    if ((tag == WAVE_FORMAT_PCM && shape.wBitsPerSample >= 16) || tag == WAVE_FORMAT_IEEE_FLOAT) {
        Require(std::ranges::equal(decoded.output, samples), "16 bits and more keep the samples");
    } else if (perBlock == 1u) {
        Require(out == in, "a codec of one frame per block keeps the frame count");
    } else if (perBlock) {
        Require(out >= in, "a block codec loses no frame");
    }
    return 0;
}
