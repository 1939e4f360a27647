#include "engine/cPCM.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/Numeric.h"
#include "sources/cSoundInf.h"

namespace sonabrix {
namespace {

// No real format needs more than this for half a second; a header that asks for more is hostile
// and would only exhaust memory.
constexpr int32_t kMaxBlockBytes = 64 << 20;

// 8 or 16 bits; deeper sources of `tag` PCM keep their container (24 or 32 bits, 64-bit
// integers 32), of `tag` IEEE float their width.
int16_t NormalisedDepth(uint16_t tag, uint16_t bits) {
    if (tag == WAVE_FORMAT_IEEE_FLOAT && (bits == 32 || bits == 64)) {
        return static_cast<int16_t>(bits);
    }
    if (tag == WAVE_FORMAT_PCM && bits > 16) {
        return bits > 24 ? int16_t{32} : int16_t{24};
    }
    return bits < 8 ? int16_t{8} : (bits > 8 ? int16_t{16} : int16_t{8});
}

} // namespace

int32_t cPCM::OutputSamplerate() const {
    return static_cast<int32_t>(OutputFormat.rate);
}

int16_t cPCM::OutputChannels() const {
    return static_cast<int16_t>(OutputFormat.channels);
}

int16_t cPCM::OutputBitsPerSample() const {
    return static_cast<int16_t>(OutputFormat.bits);
}

std::span<uint8_t> cPCM::OutputBytesView() {
    // The codec writes little-endian PCM bytes straight into the 16-bit samples the hook sees.
    static_assert(std::endian::native == std::endian::little);
    return {reinterpret_cast<uint8_t*>(OutputBuffer.data()), OutputBuffer.size() * 2};
}

bool cPCM::OpenStream(int16_t depth, uint16_t tag) {
    // The source's speaker positions travel on with its samples, so that a writer keeping the
    // layout can keep them too.
    const AudioFormat& in = SourceStream->Format();
    const auto bits = static_cast<uint16_t>(depth);
    if (in.channels > 2 && MaskFitsChannels(in.channelMask, in.channels)) {
        OutputFormat =
            AudioFormat::ExtensibleSamples(in.rate, in.channels, bits, tag, in.channelMask);
    } else {
        // 8 and 16 bits are always PCM.
        OutputFormat = AudioFormat::Samples(in.rate, in.channels, bits,
                                            depth <= 16 ? uint16_t{WAVE_FORMAT_PCM} : tag);
    }
    OutputRecord_ = OutputFormat.Record();
    auto opened = AcmStream::Open(SourceStream->WFXPointer(), OutputRecord_, Settings);
    Stream = std::move(opened.stream);
    if (!Stream && Missing.empty()) {
        Missing = std::move(opened.missingLibrary);
    }
    return Stream != nullptr;
}

bool cPCM::InitConversion(std::shared_ptr<cSoundSTRM> stream, cCallback* DSPCallback,
                          bool Force16Bit) {
    if (!stream) {
        return false;
    }
    CloseConverter();
    Missing.clear();
    SourceBytesRead = 0;
    SourceStream = std::move(stream);
    const AudioFormat& in = SourceStream->Format();
    const uint16_t tag = in.sampleTag;
    const bool floatOut = tag == WAVE_FORMAT_IEEE_FLOAT && KeepFloat;
    // Codec sources, and float ones not kept, come out at 8 or 16 bits.
    const uint16_t deepTag = floatOut || tag == WAVE_FORMAT_PCM ? tag : uint16_t{0};
    int16_t depth = NormalisedDepth(deepTag, in.bits);
    if (SourceStream->info().Force16Bit() || Force16Bit) {
        depth = 16;
    }
    const uint16_t outTag = floatOut && depth > 16 ? tag : uint16_t{WAVE_FORMAT_PCM};
    if (!OpenStream(depth, outTag)) {
        // Only the caller's demand for 16 bits rules out the other depth.
        if (Force16Bit || !OpenStream(depth == 16 ? int16_t{8} : int16_t{16}, WAVE_FORMAT_PCM)) {
            SourceStream.reset();
            return false;
        }
    }
    OutputBytes = RoundToInt32(OutputFormat.byteRate * 500.0 / 1000.0);
    const auto inputBytes = OutputBytes <= 0 || OutputBytes > kMaxBlockBytes
                                ? std::nullopt
                                : Stream->SourceFor(static_cast<uint32_t>(OutputBytes));
    if (!inputBytes || *inputBytes > static_cast<uint32_t>(kMaxBlockBytes)) {
        Stream.reset();
        OutputBytes = 0;
        SourceStream.reset();
        return false;
    }
    InputBytes = static_cast<int32_t>(*inputBytes);
    OutputBuffer = ZeroedArray<int16_t>((static_cast<std::size_t>(OutputBytes) + 1) / 2);
    InputBuffer = ZeroedBuffer(static_cast<std::size_t>(InputBytes));
    Callback = DSPCallback;
    SourceEnded = false;
    Drained = false;
    FirstBlock = true;
    LeftoverBytes = 0;
    ReadPosition = 0;
    ConvertedBytes = 0;
    return true;
}

bool cPCM::GetSamples(std::span<uint8_t> pBuffer, int32_t& cBytesReturned) {
    if (!SourceStream) {
        return false;
    }
    const int32_t cBytes = SaturateCast<int32_t>(pBuffer.size());
    cBytesReturned = 0;
    const auto out = OutputBytesView();
    const auto copy = [&](int32_t n) {
        std::copy_n(out.begin() + ReadPosition, n, pBuffer.begin() + cBytesReturned);
        ReadPosition += n;
        cBytesReturned += n;
    };
    while (cBytesReturned < cBytes) {
        if (ConvertedBytes == 0) {
            if (!RefillOutput()) {
                break;
            }
            continue;
        }
        const int32_t need = cBytes - cBytesReturned;
        const int32_t left = ConvertedBytes - ReadPosition;
        if (left >= need) {
            copy(need);
        } else {
            copy(left);
            if (!RefillOutput()) {
                break;
            }
        }
    }
    return true;
}

std::span<const uint8_t> cPCM::NextSamples(std::span<uint8_t> pBuffer) {
    const int32_t need = SaturateCast<int32_t>(pBuffer.size());
    // Short of the block's end, so EndOfStream has no reason to refill the block under them.
    if (SourceStream && need > 0 && ConvertedBytes - ReadPosition > need) {
        const auto lent = OutputBytesView().subspan(static_cast<std::size_t>(ReadPosition),
                                                    static_cast<std::size_t>(need));
        ReadPosition += need;
        return lent;
    }
    int32_t got = 0;
    GetSamples(pBuffer, got);
    return pBuffer.first(static_cast<std::size_t>(std::max(got, 0)));
}

bool cPCM::PassesStored() const {
    if (!SourceStream || !Stream || !SourceStream->HandsOutStored()) {
        return false;
    }
    const AudioFormat& in = SourceStream->Format();
    const AudioFormat& out = OutputFormat;
    return in.tag == WAVE_FORMAT_PCM && out.tag == WAVE_FORMAT_PCM && in.channels == out.channels &&
           in.rate == out.rate && in.byteRate == out.byteRate && in.blockAlign == out.blockAlign &&
           in.bits == out.bits;
}

void cPCM::RefillStored() {
    if (SourceStream->TakeStored(static_cast<std::size_t>(InputBytes), StoredBlock) !=
        SourceStatus::Ok) {
        SourceEnded = true;
        Drained = true; // a copy holds nothing back
    }
    SourceBytesRead += StoredBlock.bytes;
    ReadPosition = 0;
    ConvertedBytes = static_cast<int32_t>(StoredBlock.bytes);
}

FileRange cPCM::NextStored(std::size_t bytes) {
    FileRange out{StoredBlock.file, StoredBlock.offset + ReadPosition, 0};
    const auto want = SaturateCast<int64_t>(bytes);
    while (out.bytes < want) {
        if (ReadPosition >= ConvertedBytes) {
            if (SourceEnded) {
                break;
            }
            RefillStored();
            if (out.bytes == 0) {
                out = {StoredBlock.file, StoredBlock.offset, 0};
            } else if (StoredBlock.offset != out.offset + out.bytes) {
                break; // not one stretch: the new block comes with the next call
            }
        }
        const int64_t take = std::min<int64_t>(want - out.bytes, ConvertedBytes - ReadPosition);
        out.bytes += take;
        ReadPosition += static_cast<int32_t>(take);
    }
    return out;
}

bool cPCM::RefillOutput() {
    if (SourceEnded) {
        // What the codec still holds (a resampler's tail, an encoder's delay) comes out with
        // further END calls; the first one that yields nothing means the stream is drained.
        if (!Drained) {
            const Transfer t = ConvertBlock(LeftoverBytes, true);
            if (t.consumed > 0 || t.produced > 0) {
                ReadPosition = 0;
                ConvertedBytes = static_cast<int32_t>(t.produced);
                NotifyCallback();
                return true;
            }
            Drained = true;
        }
        ConvertedBytes = 0;
        ReadPosition = 0;
        return false;
    }
    int32_t delivered = 0;
    const auto room = InputBuffer.span().subspan(static_cast<std::size_t>(LeftoverBytes));
    if (SourceStream->Read(room, delivered) != SourceStatus::Ok) {
        SourceEnded = true;
    }
    delivered = std::clamp(delivered, 0, static_cast<int32_t>(room.size()));
    SourceBytesRead += delivered;
    const Transfer t = ConvertBlock(LeftoverBytes + delivered, SourceEnded);
    ReadPosition = 0;
    ConvertedBytes = static_cast<int32_t>(t.produced);
    // A full input buffer the codec takes nothing of would be offered again and again.
    if (!SourceEnded && ConvertedBytes == 0 && LeftoverBytes >= InputBytes) {
        LeftoverBytes = 0;
    }
    NotifyCallback();
    return true;
}

Transfer cPCM::ConvertBlock(int32_t sourceLength, bool end) {
    const Transfer t =
        Stream->Convert(InputBuffer.span().first(static_cast<std::size_t>(sourceLength)),
                        OutputBytesView().first(static_cast<std::size_t>(OutputBytes)),
                        {.start = FirstBlock, .end = end});
    FirstBlock = false;
    LeftoverBytes = sourceLength - static_cast<int32_t>(t.consumed);
    if (LeftoverBytes > 0) {
        std::memmove(InputBuffer.data(), InputBuffer.data() + t.consumed,
                     static_cast<std::size_t>(LeftoverBytes));
    }
    return t;
}

void cPCM::NotifyCallback() {
    if (ConvertedBytes == 0 || OutputBitsPerSample() != 16 || Callback == nullptr) {
        return;
    }
    Callback->Samples(OutputBuffer.span(), ConvertedBytes, OutputChannels());
}

bool cPCM::EndOfStream() {
    if (!SourceStream || !Stream) {
        return false;
    }
    // Once the last block is handed out, one more END call tells whether the codec held
    // anything back; the data it yields then comes with the next chunk.
    if (SourceEnded && !Drained && ReadPosition >= ConvertedBytes) {
        RefillOutput();
    }
    return SourceEnded && Drained && ReadPosition >= ConvertedBytes;
}

bool cPCM::CloseConverter() {
    Stream.reset();
    InputBuffer = {};
    OutputBuffer = {};
    SourceEnded = false;
    Drained = false;
    ConvertedBytes = 0;
    ReadPosition = 0;
    InputBytes = 0;
    OutputBytes = 0;
    LeftoverBytes = 0;
    StoredBlock = {};
    return true;
}

} // namespace sonabrix
