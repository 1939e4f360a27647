// The MP3 file writer: encodes the PCM of a run with LAME (encoders/mp3/LameFileStream) into an
// MP3 file that starts with an ID3v2.4 tag of the run's metadata and the encoder's texts, then
// the LAME/Xing frame, which DeInit writes back with the stream's frame count, seek table,
// encoder delay and padding, so that decoders play it gapless and seek in it. Like the WAV
// writer, the file takes the destination's place only when the run ends complete
// (fileio/ReplacingFile); a cancelled run (Discard) leaves the destination as it was.
//
//     EncMP3 mp3;
//     mp3.Settings({.mode = Mp3Mode::Vbr, .quality = 2});   // lame -V2
//     mp3.Metadata(runMetadata);                             // ID3v2 from its LIST INFO
//     int32_t chunk = 0;
//     mp3.Init("take.mp3", 44100, 2, 16, chunk);             // chunk: bytes per Encode
//     mp3.Encode(pcm);                                        // ... in stream order
//     mp3.DeInit();                                           // 0: the file is in place
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "encoders/TextFields.h"
#include "encoders/mp3/Id3v2Tag.h"
#include "encoders/mp3/LameFileStream.h"
#include "encoders/mp3/Mp3Settings.h"
#include "fileio/ReplacingFile.h"

namespace sonabrix {

class EncMP3 final : public TextFieldsWriter {
public:
    EncMP3() = default;
    ~EncMP3() override { Discard(); }
    EncMP3(const EncMP3&) = delete;
    EncMP3& operator=(const EncMP3&) = delete;

    // Bytes of the file written since Init, the tag included.
    double BytesProcessed() const override { return BytesProcessed_; }
    std::string Extension() const override { return "mp3"; }

    // How the next runs encode; lame -V4 until set (or Prepare).
    void Settings(const Mp3Settings& settings) {
        Settings_ = settings;
        SettingsProblem_.clear();
    }
    const Mp3Settings& Settings() const { return Settings_; }
    // The metadata the next run's tag is made of, taken by that run's Init. The encoder's texts
    // (Title ...) set beside it win over its fields.
    void Metadata(RunMetadata next) { NextMetadata_ = std::move(next); }
    // Pictures for the next run's tag, taken by its Init.
    void Pictures(std::vector<Id3Picture> next) { NextPictures_ = std::move(next); }
    // The run's settings (Mp3SettingsFrom; a problem with them fails the next Init) and
    // metadata, for the next Init.
    void Prepare(WriterRun run) override;

    // 0 running; 4 LAME cannot encode this PCM with the settings (InitFailure says why: the
    // settings, the channels, the bits, the library); 1 the file cannot be created (Fault says
    // why). PCM is 8-bit unsigned or 16, 24 or 32-bit signed (or float, SourceRecord), 1 or 2
    // channels, any rate LAME takes. A run still open is ended first.
    WriterStatus Init(const std::string& dstFilename, int32_t srcSampleRate, int16_t srcChannels,
                      int16_t srcBitsPerSample, int32_t& cbPCMData) override;
    // Init for PCM of that format: IEEE float (or the extensible float subformat) of 32 or 64
    // bits is taken too, full scale at 1.0 and clipped past it.
    WriterStatus Init(const std::string& destination, const AudioFormat& pcm,
                      int32_t& cbPCMData) override;
    // Encodes the chunk and writes what LAME gives out. 0; 6 more than Init's chunk size;
    // 8 outside a run; 9 a write or LAME failed, and from then on every call. A trailing part
    // of a frame waits for the next chunk.
    WriterStatus Encode(std::span<const uint8_t> pcm) override;
    // Flushes LAME, writes its last frames and the LAME/Xing frame over the placeholder, and
    // puts the file in the destination's place: 0, or 9 with the destination left as it was.
    // A part of a frame still waiting is dropped: it is no sample.
    WriterStatus DeInit() override;
    // Ends a run without keeping its output.
    void Discard() override;

    // Why the last Init failed other than by the file; empty otherwise.
    std::string InitFailure() const override { return InitFailure_; }
    OutputFault Fault() const override { return Fault_; }
    void PlaceBeside(bool value) override { PlaceBeside_ = value; }
    bool ReplacesAFile() const override { return Output.Replaces(); }
    const std::string& PlacedAt() const override { return Output.Placed(); }
    // The record of the PCM the run takes; LAME's MP3 has none.
    std::vector<std::vector<uint8_t>> StreamFormats() const override;
    // The rate of the run's MP3 stream (LAME's choice); 0 outside a run.
    int32_t OutputRate() const { return Lame.OutputRate(); }

    // Frames of PCM per Encode chunk: eight MPEG-1 frames.
    static constexpr int32_t kChunkFrames = 9216;

private:
    bool Running() const { return Lame.IsOpen(); }
    // The tag's texts: the metadata's fields, then the encoder's texts over them.
    std::vector<Id3Text> TagTexts(const RunMetadata& meta) const;
    // Checks the PCM and the settings and sets LAME up: empty, or why not.
    std::string StartLame(int32_t rate, int16_t channels, int16_t bits);
    // Splits whole frames of `pcm` into Left and Right; the frames split.
    std::size_t Split(std::span<const uint8_t> pcm);
    bool Write(std::span<const uint8_t> bytes);
    bool WriteLameTag();
    void Failed(OutputFault otherwise);
    void ReleaseRun();

    Mp3Settings Settings_;
    RunMetadata NextMetadata_;
    std::vector<Id3Picture> NextPictures_;
    std::string SettingsProblem_; // of the settings Prepare gave
    std::vector<uint8_t> RunRecord;
    LameFileStream Lame;
    ReplacingFile Output;
    bool PlaceBeside_ = false;
    OutputFault Fault_ = OutputFault::None;
    std::string InitFailure_;
    double BytesProcessed_ = 0;
    bool WriteFailed = false;

    int16_t Channels = 0;
    int16_t Bits = 0;
    bool Float = false;     // the run's samples are IEEE float
    bool NextFloat = false; // the format Init was given says float
    std::size_t FrameBytes = 0;
    std::size_t ChunkBytes = 0;
    // Bytes of a frame that a chunk ended inside, completed by the next.
    std::vector<uint8_t> Partial;
    std::vector<int32_t> Left, Right;
    std::vector<uint8_t> Out;
    int64_t TagBytes = 0; // the ID3v2 tag before the LAME/Xing frame
};

} // namespace sonabrix
