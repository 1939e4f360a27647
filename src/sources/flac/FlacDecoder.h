// libFLAC's stream decoder reading a file through the file layer: the samples of each frame
// packed little-endian in the smallest whole bytes that hold the stream's bits, left-justified
// as WAVE files hold them (8-bit samples unsigned). A frame whose channels or bits differ from
// the stream's STREAMINFO ends the decoding, as does a decoder that stops moving through the
// file. Damaged frames (lost sync, a bad header, a CRC mismatch) are counted and decoding goes
// on as libFLAC resumes it; the end of the stream then reports them as a failure.
#pragma once

#include <FLAC/stream_decoder.h>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fileio/FileRef.h"
#include "fileio/WavMetadata.h"
#include "sources/decoded/FrameDecoder.h"
#include "sources/flac/FlacLibrary.h"

namespace sonabrix {

class FlacDecoder final : public FrameDecoder {
public:
    // What STREAMINFO states.
    struct StreamInfo {
        uint32_t rate = 0;
        uint16_t channels = 0;
        uint16_t bits = 0;
        uint64_t frames = 0; // 0: not stated
    };

    // Reads the file's metadata; nothing, with `why` set, when libFLAC is missing or the file
    // holds no stream it can decode.
    static std::unique_ptr<FlacDecoder> Open(const FlacLibrary& flac, FileRef file,
                                             std::string& why);
    // Open's first step: the decoder before it has read anything.
    FlacDecoder(const FlacLibrary& flac, FileRef file);
    ~FlacDecoder() override;
    FlacDecoder(const FlacDecoder&) = delete;
    FlacDecoder& operator=(const FlacDecoder&) = delete;

    Step Next(std::vector<uint8_t>& out) override;
    bool Seek(int64_t frame) override;
    std::string Failure() const override { return failure_; }

    const StreamInfo& Info() const { return info_; }
    WavMetadata TakeMetadata() { return std::move(metadata_); }
    int64_t FileLength() const { return length_; }

private:
    static FLAC__StreamDecoderReadStatus OnRead(const FLAC__StreamDecoder*, FLAC__byte buffer[],
                                                size_t* bytes, void* self);
    static FLAC__StreamDecoderSeekStatus OnSeek(const FLAC__StreamDecoder*, FLAC__uint64 offset,
                                                void* self);
    static FLAC__StreamDecoderTellStatus OnTell(const FLAC__StreamDecoder*, FLAC__uint64* offset,
                                                void* self);
    static FLAC__StreamDecoderLengthStatus OnLength(const FLAC__StreamDecoder*,
                                                    FLAC__uint64* length, void* self);
    static FLAC__bool OnEof(const FLAC__StreamDecoder*, void* self);
    static FLAC__StreamDecoderWriteStatus OnWrite(const FLAC__StreamDecoder*,
                                                  const FLAC__Frame* frame,
                                                  const FLAC__int32* const buffer[], void* self);
    static void OnMetadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* block,
                           void* self);
    static void OnError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status,
                        void* self);

    FLAC__StreamDecoderWriteStatus Pack(const FLAC__Frame& frame,
                                        const FLAC__int32* const buffer[]);
    bool Ended() const;

    const FlacLibrary& flac_;
    FileRef file_;
    int64_t length_ = -1;
    FLAC__StreamDecoder* decoder_ = nullptr;
    std::optional<StreamInfo> streamInfo_;
    StreamInfo info_;
    WavMetadata metadata_;
    std::vector<uint8_t> decoded_; // of the frames decoded since the last Next
    uint64_t damaged_ = 0;
    std::string firstDamage_;
    std::string failure_;
    bool shapeChanged_ = false;
    bool readFailed_ = false; // a read of the file layer failed
};

} // namespace sonabrix
