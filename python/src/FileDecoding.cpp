#include "FileDecoding.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <optional>
#include <span>

#include <sonabrix/cSonabrix.h>

#include "control/ControlErrors.h"
#include "engine/cPCM.h"
#include "platform/Bytes.h"
#include "platform/acm/WaveFormat.h"
#include "sources/DecWAV.h"

namespace sonabrix::python {
namespace {

// Half a second of 48 kHz 7.1 float, a whole number of samples of every width.
constexpr std::size_t kBlockBytes = 48000 * 8 * 4 / 2;
// Reserved at most before the first sample, whatever a header claims.
constexpr std::size_t kMostReserved = std::size_t{1} << 28;

// The first error the control reports.
struct FirstError final : cSonabrixEvents {
    std::optional<ErrorEvent> error;
    void Error(int32_t number, const std::string& description) override {
        if (!error) {
            error = ErrorEvent{number, description};
        }
    }
};

// Opens the file as the control does, so that a file it refuses fails with the same error.
void CheckAsTheControlDoes(const std::string& path) {
    cSonabrix control;
    FirstError sink;
    control.Advise(sink);
    control.Init();
    if (control.OpenFile(path) != 0 || sink.error) {
        const ErrorEvent e = sink.error.value_or(ErrorOf(ControlError::CouldNotOpenFile));
        throw AutomationError(e.number, e.text);
    }
}

// How one sample of the converter's output is stored.
struct SampleKind {
    uint16_t bits;
    bool isFloat;
    std::size_t Bytes() const { return bits / 8u; }
};

float ToFloat(std::span<const uint8_t> s, SampleKind kind) {
    switch (kind.bits) {
    case 8:
        return static_cast<float>(s[0] - 128) / 128.0f;
    case 16:
        return static_cast<float>(static_cast<int16_t>(ReadLE16(s, 0))) / 32768.0f;
    case 24: {
        // The top byte's sign carried over the 32-bit word, then the low byte dropped.
        const auto v = static_cast<int32_t>(static_cast<uint32_t>(s[0]) << 8 |
                                            static_cast<uint32_t>(s[1]) << 16 |
                                            static_cast<uint32_t>(s[2]) << 24) /
                       256;
        return static_cast<float>(v) / 8388608.0f;
    }
    case 32:
        if (kind.isFloat) {
            return std::bit_cast<float>(ReadLE32(s, 0));
        }
        return static_cast<float>(static_cast<int32_t>(ReadLE32(s, 0)) / 2147483648.0);
    default:
        return static_cast<float>(std::bit_cast<double>(ReadLE64(s, 0)));
    }
}

void Append(std::vector<int16_t>& out, std::span<const uint8_t> bytes, SampleKind) {
    const std::size_t at = out.size();
    out.resize(at + bytes.size() / 2);
    std::memcpy(out.data() + at, bytes.data(), bytes.size() / 2 * 2);
}

void Append(std::vector<float>& out, std::span<const uint8_t> bytes, SampleKind kind) {
    const std::size_t width = kind.Bytes();
    std::size_t next = out.size();
    out.resize(next + bytes.size() / width);
    for (std::size_t at = 0; at + width <= bytes.size(); at += width) {
        out[next++] = ToFloat(bytes.subspan(at, width), kind);
    }
}

template <typename Sample> DecodedFile<Sample> Decode(const std::string& path, bool keepFloat) {
    CheckAsTheControlDoes(path);
    auto source = std::make_shared<DecWAV>();
    if (source->OpenSource(path) != SourceStatus::Ok) {
        Throw(ControlError::CouldNotOpenFile);
    }
    cPCM converter;
    converter.SetKeepFloat(keepFloat);
    if (!converter.InitConversion(source, nullptr, !keepFloat) || converter.OutputChannels() <= 0) {
        Throw(ControlError::CantInitConversion);
    }
    const auto record = converter.OutputRecord();
    const SampleKind kind{ReadWaveFormat(record).wBitsPerSample,
                          EffectiveFormatTag(record) == WAVE_FORMAT_IEEE_FLOAT};
    DecodedFile<Sample> decoded{{}, converter.OutputSamplerate(), converter.OutputChannels()};
    const double frames = source->Duration() / 1000.0 * decoded.rate + decoded.rate;
    decoded.samples.reserve(static_cast<std::size_t>(
        std::clamp(frames * decoded.channels, 0.0, static_cast<double>(kMostReserved))));

    // Converter blocks need not end on a sample: a part sample waits for the rest.
    std::vector<uint8_t> buffer(kBlockBytes);
    std::vector<uint8_t> part;
    for (;;) {
        auto block = converter.NextSamples(buffer);
        if (!part.empty() && !block.empty()) {
            const std::size_t take = std::min(kind.Bytes() - part.size(), block.size());
            part.insert(part.end(), block.begin(),
                        block.begin() + static_cast<std::ptrdiff_t>(take));
            block = block.subspan(take);
            if (part.size() == kind.Bytes()) {
                Append(decoded.samples, part, kind);
                part.clear();
            }
        }
        const std::size_t whole = block.size() / kind.Bytes() * kind.Bytes();
        Append(decoded.samples, block.first(whole), kind);
        part.insert(part.end(), block.begin() + static_cast<std::ptrdiff_t>(whole), block.end());
        if (converter.EndOfStream()) {
            break;
        }
    }
    if (decoded.samples.empty() && converter.SourceBytes() > 0) {
        Throw(ControlError::NoAudio);
    }
    // A last frame the data holds only part of is dropped, as the other readers drop it.
    decoded.samples.resize(decoded.samples.size() / static_cast<std::size_t>(decoded.channels) *
                           static_cast<std::size_t>(decoded.channels));
    converter.CloseConverter();
    source->CloseSource();
    return decoded;
}

} // namespace

DecodedFile<int16_t> DecodeAsInt16(const std::string& path) {
    return Decode<int16_t>(path, false);
}

DecodedFile<float> DecodeAsFloat(const std::string& path) {
    return Decode<float>(path, true);
}

} // namespace sonabrix::python
