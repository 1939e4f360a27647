// The WAV file writer: converts the PCM of a run through one conversion stream of the codec
// service into the chosen output format (PCM or anything an installed codec produces) and writes
// it to a file, with a RIFF/WAVE header in front unless told not to. The file takes the
// destination's place only when the run ends complete (fileio/ReplacingFile). Its own members
// choose the output format, which survives runs.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <sonabrix/AudioFormat.h>

#include "encoders/ContainerWriter.h"
#include "encoders/PositionMapping.h"
#include "fileio/ReplacingFile.h"
#include "fileio/WavMetadata.h"
#include "platform/ByteQueue.h"
#include "platform/ZeroedBuffer.h"
#include "platform/acm/AcmStream.h"

namespace sonabrix {

class Catalogue;
struct WavLayout;

class EncWAV final : public ContainerWriter {
public:
    EncWAV();
    ~EncWAV() override;
    EncWAV(const EncWAV&) = delete;
    EncWAV& operator=(const EncWAV&) = delete;

    void Title(const std::string& strTitle) override { Texts.Title = strTitle; }
    std::string Title() const override { return Texts.Title; }
    void Album(const std::string& strAlbum) override { Texts.Album = strAlbum; }
    std::string Album() const override { return Texts.Album; }
    void Artist(const std::string& strArtist) override { Texts.Artist = strArtist; }
    std::string Artist() const override { return Texts.Artist; }
    void SongYear(const std::string& strSongYear) override { Texts.SongYear = strSongYear; }
    std::string SongYear() const override { return Texts.SongYear; }
    void Genre(const std::string& strGenre) override { Texts.Genre = strGenre; }
    std::string Genre() const override { return Texts.Genre; }
    void Comment(const std::string& strComment) override { Texts.Comment = strComment; }
    std::string Comment() const override { return Texts.Comment; }
    void TrackNr(const std::string& strTrackNr) override { Texts.TrackNr = strTrackNr; }
    std::string TrackNr() const override { return Texts.TrackNr; }
    void EncodedBy(const std::string& strEncodedBy) override { Texts.EncodedBy = strEncodedBy; }
    std::string EncodedBy() const override { return Texts.EncodedBy; }
    void LinkTo(const std::string& strLinkTo) override { Texts.LinkTo = strLinkTo; }
    std::string LinkTo() const override { return Texts.LinkTo; }
    void Copyright(const std::string& strCopyright) override { Texts.Copyright = strCopyright; }
    std::string Copyright() const override { return Texts.Copyright; }
    void Composer(const std::string& strComposer) override { Texts.Composer = strComposer; }
    std::string Composer() const override { return Texts.Composer; }
    void OrigArtist(const std::string& text) override { Texts.OrigArtist = text; }
    std::string OrigArtist() const override { return Texts.OrigArtist; }

    // Output taken since Init: in the file or waiting in the write block; after a failed write,
    // what reached the file.
    double BytesProcessed() const override { return BytesProcessed_; }
    std::string Extension() const override { return "wav"; }
    // Converts what the codec left and drains it into the file, writes the last batch, completes
    // the header and puts the file in the destination's place. 9 when any of it failed (Fault
    // says why): the output is then dropped and the destination left as it was; else 0.
    WriterStatus DeInit() override;
    // Ends a run without keeping its output: the destination stays as it was.
    void Discard() override;
    // true makes the next DeInit leave the destination as it is and put the file beside it
    // (ReplacingFile::CommitBeside).
    void PlaceBeside(bool value) override { PlaceBeside_ = value; }
    // Whether the run's destination was a file when its output was opened.
    bool ReplacesAFile() const override { return Output.Replaces(); }
    // The name the last DeInit put the file under.
    const std::string& PlacedAt() const override { return Output.Placed(); }
    // 0 running; 4 the PCM cannot be converted to the output format; 1 the file cannot be
    // created (Fault says why). A header that could not be written shows in the first Encode
    // (9). A run still open is ended first.
    WriterStatus Init(const std::string& dstFilename, int32_t srcSampleRate, int16_t srcChannels,
                      int16_t srcBitsPerSample, int32_t& cbPCMData) override;
    // Init for PCM of any format the converters hand out (IEEE float, an extensible layout).
    WriterStatus Init(const std::string& dstFilename, const AudioFormat& pcm,
                      int32_t& cbPCMData) override;
    // One conversion and at most one write: the output joins the write block, which is written
    // first when the output might not fit beside it. 0 converted; 6 the chunk does not fit the
    // input block; 8 the codec refused it before using any source bytes (after it had used
    // some, a refusal drops the chunk with 0); 9 a write failed or the output would take the
    // file past what a 64-bit offset reaches, and from then on every call.
    WriterStatus Encode(std::span<const uint8_t> pcm) override;
    // True during a run whose output is this PCM format itself, so that its data go to the
    // file as they are: EncodeStored may take them.
    bool CopiesUnchanged(const AudioFormat& pcm) const override;
    // Encode for such a run, given where the data lie in a source file instead of the bytes: the
    // kernel moves them into the file, batched up to kCopyBatch, so nothing passes through
    // memory. The statuses are Encode's. A source cut short before its data are moved ends the
    // output where it ends.
    WriterStatus EncodeStored(const FileRange& range) override;
    // Why the last Init, Encode or DeInit failed with the file; None after a success or a
    // codec's failure.
    OutputFault Fault() const override { return Fault_; }

    // The metadata the next run writes in its header, with its positions mapped to what the run
    // writes; taken by that run's Init, so that the run after it writes none unless given some.
    void Metadata(RunMetadata next) { NextMetadata_ = std::move(next); }

    // The PCM bytes the next run will be given, where known; taken by that run's Init. A run
    // whose output may reach 2 GiB (that converts more, or an unknown length) reserves a chunk
    // for the 64-bit sizes RF64 needs past 4 GiB; any other writes the plain header, whose data
    // start at 46 for an 18-byte record, and fails with TooLarge rather than pass 4 GiB.
    void ExpectedInput(std::optional<uint64_t> pcmBytes) { NextInputBytes = pcmBytes; }
    // What the run asks of the conversion (dither, the encoders' search); for the next Init,
    // defaults until set.
    void SetStreamSettings(const StreamSettings& settings) { Settings_ = settings; }
    // After an Init that could not open the conversion: the codec library that could not be
    // loaded, when that was why; empty otherwise.
    const std::string& MissingLibrary() const { return Missing_; }
    std::string InitFailure() const override { return Missing_; }
    // The run's metadata, PCM record, expected length and stream settings, through the setters
    // above; WriteWAVHeader stays as it was set.
    void Prepare(WriterRun run) override;

    bool WriteWAVHeader() const { return WriteWAVHeader_; }
    void WriteWAVHeader(bool value) { WriteWAVHeader_ = value; }
    // The records the run's conversion goes through, from the PCM given to the record written;
    // empty outside a run.
    std::vector<std::vector<uint8_t>> StreamFormats() const override;

    // The names stored with the output format.
    std::string FormatTag() const { return FormatTag_; }
    std::string FormatID() const { return FormatID_; }
    // Takes the format the catalogue finds by tag and format name, stored under the names as
    // passed. Names that match no format throw AutomationError 5 (UnknownTag when no tag's name
    // takes sTag, else UnknownFormat) and leave the format as it was.
    int32_t SetFormatACM(Catalogue& catalogue, const std::string& sTag, const std::string& sFormat);
    // Takes the record as given, with its two names.
    void SetFormat(std::span<const uint8_t> record, const std::string& strFmtID,
                   const std::string& strFmtTag);
    // Lets the user choose among the formats the given PCM converts to (0 picks 44100 Hz,
    // 2 channels, 16 bits); 7 when nothing was chosen.
    int32_t SelectFormat(int32_t samplerate, int16_t channels, int16_t bitspersample,
                         int32_t hwndOwner, const std::string& Title);

    // The output record: the first FormatLength bytes of the format buffer.
    std::span<const uint8_t> FormatRecord() const;
    std::size_t FormatBufferSize() const { return FormatBuffer.size(); }

    static constexpr uint32_t InputBlockSize = 8388608;
    // Output collected for one write. Below 512 KiB a PCM copy's kernel time still falls as the
    // block grows; above it only resident memory grows.
    static constexpr uint32_t WriteBlockSize = 524288;
    // The most stored data waiting for one kernel copy; moving them costs no memory.
    static constexpr int64_t kCopyBatch = 8 << 20;

private:
    bool Running() const { return Stream != nullptr; }
    // The status of an Encode outside a run: it depends on what the last conversion used.
    WriterStatus RefusedStatus() const {
        return LastConsumed == 0 ? WriterStatus::Refused : WriterStatus::Ok;
    }
    // Converts what is carried followed by the chunk (the chunk where it is, when nothing is
    // carried) and carries what the codec left; the bytes produced.
    uint32_t Convert(std::span<const uint8_t> chunk, StreamStep step);
    // The most output the codec gives for sourceBytes.
    uint32_t OutputBound(uint32_t sourceBytes) const;
    // Writes the batch when outputBytes more would take it past WriteBlockSize; false when the
    // write failed.
    bool MakeRoom(uint32_t outputBytes);
    // Adds what the codec just produced behind the batch; false when it would take the file
    // past its limit or, for the first output of a file without header, its write failed.
    bool Take(uint32_t produced);
    bool WriteBatch();
    // Moves the stored data waiting into the file; false when that failed.
    bool CopyPending();
    // Records the fault of a failed file call, `otherwise` when the layer gives none better.
    void FileFailed(OutputFault otherwise);
    // False when output was lost: a write failed or the file reached its limit.
    bool Drain();
    // Writes the data's pad byte and the final header over the one Init wrote, RF64 when the
    // file passed the 32-bit sizes; false when either did not reach the file. Output that cannot
    // seek (a FIFO) keeps the header of unknown sizes.
    bool FinishHeader();
    // The sample frames of the output so far: of its data where a block is one frame, else
    // those of the PCM taken, at the output's rate.
    uint64_t OutputFrames() const;
    // A count of input PCM frames at the output's rate.
    uint64_t AtOutputRate(uint64_t inputFrames) const;
    // Whether the run's output may reach 2 GiB or 2^31 frames, given the PCM it is to take.
    bool MayGrowLarge(std::optional<uint64_t> pcmBytes) const;
    // The run's header layout with these metadata chunks.
    WavLayout RunLayout(std::span<const uint8_t> chunks) const;
    PositionMap MetadataMap(std::optional<uint64_t> outputFrames) const;
    void ReleaseRun();

    EncoderTexts Texts;
    ZeroedBuffer FormatBuffer; // 128 KiB, of which a run touches the record
    int32_t FormatLength = 0;
    std::string FormatID_;
    std::string FormatTag_;
    bool WriteWAVHeader_ = true;
    double BytesProcessed_ = 0;

    ZeroedBuffer OutputBlock;
    uint32_t OutputBlockSize = 0;
    std::unique_ptr<AcmStream> Stream;
    // Source bytes the last conversion took; kept between runs.
    std::size_t LastConsumed = 0;
    ReplacingFile Output;
    bool PlaceBeside_ = false;
    OutputFault Fault_ = OutputFault::None;
    StreamSettings Settings_;
    std::string Missing_;

    // Source bytes the codec left unconsumed, converted first by the next call.
    ByteQueue Carried;
    // Output at the front of the output block, not yet written.
    uint32_t BatchBytes = 0;
    // Stored data taken by EncodeStored, not yet moved: one stretch of one file.
    FileRange PendingCopy;
    // The layout the run's file was started with; changing the format or WriteWAVHeader during
    // a run does not move the data.
    std::vector<uint8_t> RunRecord;
    AudioFormat RunFormat; // RunRecord's
    bool RunWritesHeader = false;
    bool RunFact = false; // the output's format is not PCM: its header has a fact chunk
    std::optional<uint64_t> NextInputBytes;
    bool RunSizesChunk = true; // the header reserves room for RF64's sizes
    int64_t RunMaxFileBytes = 0;
    RunMetadata NextMetadata_;
    RunMetadata RunMeta;
    // The metadata chunks of the header Init wrote; the final header's take no more room.
    std::vector<uint8_t> RunChunks;
    uint32_t InputFrameBytes = 0; // of the PCM the run takes
    uint32_t InputRate = 0;       // of the PCM the run takes
    uint64_t InputBytes = 0;      // PCM the run has taken
    int64_t HeaderBytes = 0;
    int64_t DataBytes = 0;
    bool WriteFailed = false;
};

} // namespace sonabrix
