// The Ogg Opus file source: an Ogg file whose first packet is an OpusHead, decoded by
// libopusfile into 32-bit float samples at 48 kHz, the rate every Opus stream decodes at; the
// original rate its header states is among the metadata's notes.
#pragma once

#include "sources/decoded/DecodedSource.h"

namespace sonabrix {

class OpusSource final : public DecodedSource {
public:
    std::vector<std::string> Extensions() const override { return {"opus"}; }
    bool Claims(FileRef& file) const override;

private:
    std::optional<DecodedStream> Open(FileRef file, std::string& why) override;
};

} // namespace sonabrix
