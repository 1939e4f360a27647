// An open conversion stream: applies the calling rules of a stream (whole source blocks, the
// start and the end of the stream, the caller's buffer sizes) around a driver's conversion.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/acm/AcmDriver.h"

namespace sonabrix {

// Where in the stream one conversion call stands.
struct StreamStep {
    bool start = false; // forget every state first, as at the start of a stream
    bool end = false;   // the source given is the last; hand out what the codec holds back
};

class AcmStream {
public:
    explicit AcmStream(std::unique_ptr<AcmConversion> conversion);

    struct Opened;
    // The stream from source to destination with the installed drivers and the run's settings,
    // in stages through PCM where no driver does it whole; no stream when there is no way.
    static Opened Open(std::span<const uint8_t> source, std::span<const uint8_t> destination,
                       const StreamSettings& settings);

    // An upper bound of the destination bytes that sourceBytes give, the end included; nothing
    // when the bound is 0 or does not fit 32 bits.
    std::optional<uint32_t> DestinationBound(uint32_t sourceBytes) const;
    // The largest whole number of source blocks whose output fits destinationBytes (at least
    // one block); nothing when that does not fit 32 bits.
    std::optional<uint32_t> SourceFor(uint32_t destinationBytes) const;
    // The records the stream goes through, as Open found the way: the source's, the output of
    // each stage, the destination's last. Empty for a stream made from a conversion alone.
    const std::vector<std::vector<uint8_t>>& Formats() const { return formats_; }
    // Converts from src into dst, never writing past dst; mid-stream only whole source blocks
    // are taken.
    Transfer Convert(std::span<const uint8_t> src, std::span<uint8_t> dst, StreamStep step);

    // The handle-shaped forms, for the service's operations.
    MMRESULT Size(uint32_t cbInput, uint32_t& cbOutput, uint32_t fdwSize) const;
    MMRESULT Convert(ACMSTREAMHEADER& header, uint32_t fdwConvert);

private:
    std::unique_ptr<AcmConversion> conversion_;
    std::vector<std::vector<uint8_t>> formats_;
};

struct AcmStream::Opened {
    std::unique_ptr<AcmStream> stream; // nullptr when there is no way
    // Without a stream: the codec library that could not be loaded, when that was why.
    std::string missingLibrary;
};

} // namespace sonabrix
