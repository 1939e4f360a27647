// Turns the raw data of an open source into PCM of the source's rate and channels through one
// conversion stream, half a second at a time, and hands it out in chunks of any size: 8 or 16
// bits, or for a deeper PCM source its own depth (24 or 32 bits; 64-bit integers as 32), and for
// a float source, when asked to keep float, float of its width. What the codec holds back at
// the end of the data is drained before EndOfStream.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/cCallback.h"
#include "platform/ZeroedBuffer.h"
#include "platform/acm/AcmStream.h"
#include "platform/acm/WaveFormat.h"
#include "sources/cSoundSTRM.h"

namespace sonabrix {

class cPCM {
public:
    cPCM() = default;
    cPCM(const cPCM&) = delete;
    cPCM& operator=(const cPCM&) = delete;

    // True once the source has ended, the stream is drained and every PCM byte handed out.
    bool EndOfStream();
    int32_t OutputSamplerate() const;
    int16_t OutputChannels() const;
    int16_t OutputBitsPerSample() const;
    // What GetSamples hands out: plain PCM, or IEEE float when float is kept.
    const AudioFormat& Output() const { return OutputFormat; }
    // Output's record, made once as the stream opened.
    std::span<const uint8_t> OutputRecord() const { return OutputRecord_; }
    // The records the conversion goes through, the source's first; empty when none is open.
    std::vector<std::vector<uint8_t>> StreamFormats() const {
        return Stream ? Stream->Formats() : std::vector<std::vector<uint8_t>>{};
    }
    // Whether a float source is handed out as float of its width (bit for bit) rather than as
    // 16-bit PCM; for the next InitConversion. A caller that turns it on must take the samples
    // by OutputRecord, since OutputBitsPerSample alone does not tell float from PCM.
    void SetKeepFloat(bool keep) { KeepFloat = keep; }
    // What the run asks of the conversion (dither, the encoders' search); for the next
    // InitConversion, defaults until set.
    void SetStreamSettings(const StreamSettings& settings) { Settings = settings; }
    // After an InitConversion that failed: the codec library that could not be loaded, when
    // that was why; empty otherwise.
    const std::string& MissingLibrary() const { return Missing; }
    // Fills pBuffer unless the source has no more data; false when never initialised.
    bool GetSamples(std::span<uint8_t> pBuffer, int32_t& cBytesReturned);
    // The bytes GetSamples would put into pBuffer. When they lie inside the current block, short
    // of its end, they are lent where they are instead: valid until the next GetSamples,
    // NextSamples, InitConversion or CloseConverter (EndOfStream leaves them).
    std::span<const uint8_t> NextSamples(std::span<uint8_t> pBuffer);
    // True when the converter only copies its source: plain PCM in, the same record out, from
    // a source that hands its data out as stored. Its blocks can then be taken by NextStored.
    bool PassesStored() const;
    // NextSamples for a converter that PassesStored: where in the source's file the bytes
    // NextSamples would hand out lie, one stretch, with nothing read; the source is taken as it
    // would be read, half a second ahead, so its position moves as before.
    FileRange NextStored(std::size_t bytes);
    bool CloseConverter();
    // Source bytes read since InitConversion: a run whose source gave bytes but no PCM had data
    // its codec could not decode.
    int64_t SourceBytes() const { return SourceBytesRead; }
    bool InitConversion(std::shared_ptr<cSoundSTRM> stream, cCallback* DSPCallback,
                        bool Force16Bit);

private:
    // Converts the input buffer's first sourceLength bytes into the output buffer and moves
    // what the codec left to the buffer's front.
    Transfer ConvertBlock(int32_t sourceLength, bool end);
    bool RefillOutput();
    // Takes the next half second of a stored source as the current block.
    void RefillStored();
    void NotifyCallback();
    // The stream to `depth` bits of `tag` (PCM, or IEEE float for 32 and 64 bits).
    bool OpenStream(int16_t depth, uint16_t tag);
    // The output buffer as the bytes the codec writes (samples are little-endian).
    std::span<uint8_t> OutputBytesView();

    AudioFormat OutputFormat;
    std::vector<uint8_t> OutputRecord_ = std::vector<uint8_t>(kWaveFormatSize);
    bool KeepFloat = false;
    StreamSettings Settings;
    std::string Missing;
    std::unique_ptr<AcmStream> Stream;
    // Half a second each, of which a short source touches only what it fills.
    ZeroedBuffer InputBuffer;
    ZeroedArray<int16_t> OutputBuffer;
    int32_t InputBytes = 0;
    int32_t OutputBytes = 0;
    int32_t ReadPosition = 0;
    int32_t ConvertedBytes = 0;
    bool SourceEnded = false;
    // The stream has been asked with END until it produced nothing.
    bool Drained = false;
    bool FirstBlock = true;
    std::shared_ptr<cSoundSTRM> SourceStream;
    cCallback* Callback = nullptr;
    int32_t LeftoverBytes = 0;
    FileRange StoredBlock; // the current block of NextStored
    int64_t SourceBytesRead = 0;
};

} // namespace sonabrix
