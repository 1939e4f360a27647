// The FLAC file source: a native FLAC stream ("fLaC", also after an ID3v2 tag as the flac tool
// allows one), decoded by libFLAC into PCM at the stream's bits, rounded up to whole bytes with
// the valid bits kept, as a WAV file holds them.
#pragma once

#include "sources/decoded/DecodedSource.h"

namespace sonabrix {

class FlacSource final : public DecodedSource {
public:
    std::vector<std::string> Extensions() const override { return {"flac"}; }
    bool Claims(FileRef& file) const override;

private:
    std::optional<DecodedStream> Open(FileRef file, std::string& why) override;
};

} // namespace sonabrix
