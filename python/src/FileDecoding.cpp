#include "FileDecoding.h"

#include <algorithm>
#include <optional>

#include <sonabrix/cSonabrix.h>

#include "control/ControlErrors.h"
#include "engine/cPCM.h"
#include "platform/acm/WaveFormat.h"
#include "sources/DecWAV.h"

namespace sonabrix::python {
namespace {

// What ReadAll asks the converter for at a time beyond the caller's memory.
constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
// The most ExpectedBytes gives, whatever a header claims.
constexpr double kMostExpected = double(std::size_t{1} << 31);

// The first error the control reports.
struct FirstError final : cSonabrixEvents {
    std::optional<ErrorEvent> error;
    void ErrorWithKind(ErrorKind kind, int32_t number, const std::string& description) override {
        if (!error) {
            error = ErrorEvent{kind, number, description};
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
        const ErrorEvent e = sink.error.value_or(ErrorOf(ErrorKind::CouldNotOpenFile));
        throw AutomationError(e.kind, e.number, e.text);
    }
}

} // namespace

std::size_t SampleFacts::FrameBytes() const {
    return static_cast<std::size_t>(channels) * std::max<std::size_t>(bits / 8u, 1);
}

FileDecoder::FileDecoder(const std::string& path, bool keepDepth)
    : source_(std::make_shared<DecWAV>()), converter_(std::make_unique<cPCM>()) {
    CheckAsTheControlDoes(path);
    if (source_->OpenSource(path) != SourceStatus::Ok) {
        Throw(ErrorKind::CouldNotOpenFile);
    }
    converter_->SetKeepFloat(keepDepth);
    if (!converter_->InitConversion(source_, nullptr, !keepDepth) ||
        converter_->OutputChannels() <= 0) {
        Throw(ErrorKind::CantInitConversion);
    }
    const AudioFormat& out = converter_->Output();
    facts_ = {converter_->OutputSamplerate(), converter_->OutputChannels(), out.bits,
              out.StandardTag() == WAVE_FORMAT_IEEE_FLOAT};
}

FileDecoder::~FileDecoder() {
    converter_->CloseConverter();
    source_->CloseSource();
}

std::size_t FileDecoder::ExpectedBytes() const {
    const double bytes = (source_->Duration() / 1000.0 + 0.5) * facts_.rate *
                         static_cast<double>(facts_.FrameBytes());
    return static_cast<std::size_t>(std::clamp(bytes, 0.0, kMostExpected));
}

std::size_t FileDecoder::ReadAll(std::span<uint8_t> first, std::vector<uint8_t>& rest) {
    // The converter fills what it is given unless the data ends.
    int32_t got = 0;
    converter_->GetSamples(first, got);
    const auto inFirst = static_cast<std::size_t>(std::max(got, 0));
    bool full = inFirst == first.size();
    while (full) {
        const std::size_t at = rest.size();
        rest.resize(at + kBlockBytes);
        converter_->GetSamples(std::span(rest).subspan(at), got);
        const auto taken = static_cast<std::size_t>(std::max(got, 0));
        rest.resize(at + taken);
        full = taken == kBlockBytes;
    }
    if (inFirst == 0 && rest.empty() && converter_->SourceBytes() > 0) {
        Throw(ErrorKind::NoAudio);
    }
    // A last frame the data holds only part of is dropped, as the other readers drop it.
    const std::size_t whole = (inFirst + rest.size()) / facts_.FrameBytes() * facts_.FrameBytes();
    if (whole <= inFirst) {
        rest.clear();
        return whole;
    }
    rest.resize(whole - inFirst);
    return inFirst;
}

} // namespace sonabrix::python
