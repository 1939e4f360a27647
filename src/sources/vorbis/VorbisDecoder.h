// libvorbisfile reading an Ogg Vorbis file through the file layer, its samples handed out as
// 32-bit floats in the WAVE channel order. A chain of streams is read whole when every link has
// the first one's rate and channels; one whose links differ is refused at opening, as no one
// record describes it. A hole in the data (a lost page) is counted, decoding going on after it;
// the end of the stream then reports the holes as a failure.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "fileio/FileRef.h"
#include "fileio/WavMetadata.h"
#include "sources/decoded/FrameDecoder.h"
#include "sources/vorbis/VorbisLibrary.h"

namespace sonabrix {

class VorbisDecoder final : public FrameDecoder {
public:
    struct StreamInfo {
        uint32_t rate = 0;
        uint16_t channels = 0;
        int64_t frames = -1; // -1: unknown
        int32_t bitrate = 0; // bits per second, on average
    };

    // Reads the headers; nothing, with `why` set, when the file holds no Vorbis stream that
    // can be decoded.
    static std::unique_ptr<VorbisDecoder> Open(const VorbisLibrary& vorbis, FileRef file,
                                               std::string& why);
    // Open's first step: the decoder before it has read anything.
    VorbisDecoder(const VorbisLibrary& vorbis, FileRef file);
    ~VorbisDecoder() override;
    VorbisDecoder(const VorbisDecoder&) = delete;
    VorbisDecoder& operator=(const VorbisDecoder&) = delete;

    Step Next(std::vector<uint8_t>& out) override;
    bool Seek(int64_t frame) override;
    std::string Failure() const override { return failure_; }

    const StreamInfo& Info() const { return info_; }
    // The first link's comments as the WAV metadata.
    WavMetadata Metadata();

private:
    static size_t OnRead(void* into, size_t size, size_t count, void* self);
    static int OnSeek(void* self, ogg_int64_t offset, int whence);
    static long OnTell(void* self);

    const VorbisLibrary& vorbis_;
    FileRef file_;
    OggVorbis_File vf_{};
    bool opened_ = false;
    StreamInfo info_;
    std::array<int, 255> order_{};
    uint64_t holes_ = 0;
    std::string failure_;
};

} // namespace sonabrix
