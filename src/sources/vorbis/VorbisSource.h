// The Ogg Vorbis file source: an Ogg file whose first packet is a Vorbis identification header,
// decoded by libvorbisfile into 32-bit float samples at the stream's rate.
#pragma once

#include "sources/decoded/DecodedSource.h"

namespace sonabrix {

class VorbisSource final : public DecodedSource {
public:
    std::vector<std::string> Extensions() const override { return {"ogg", "oga"}; }
    bool Claims(FileRef& file) const override;

private:
    std::optional<DecodedStream> Open(FileRef file, std::string& why) override;
};

} // namespace sonabrix
