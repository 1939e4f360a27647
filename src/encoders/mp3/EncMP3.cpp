/*
 * Turns interleaved PCM into an MP3 file: Init sets LAME up, opens the output and writes the ID3v2
 * tag, Encode feeds LAME and writes what it returns, and DeInit flushes, rewrites the LAME/Xing
 * frame and commits. A run is open as long as the LAME handle is, so ReleaseRun ends it by closing
 * that handle. Samples pass through Split into Left and Right, then through LAME into Out and
 * through Write to the file. WriteFailed is sticky: once set, nothing more is encoded or written,
 * and DeInit gives up the output instead of committing it.
 */
#include "encoders/mp3/EncMP3.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <new>
#include <utility>

#include <sonabrix/AudioFormat.h>

#include "platform/Bytes.h"
#include "platform/acm/WaveFormat.h"
#include "platform/file/FileSystem.h"

namespace sonabrix {
namespace {

// A sample of `bits` at `b`, as a full-scale 32-bit one; unsigned arithmetic, so that the
// shifts of negative samples are defined.
int32_t FullScale(std::span<const uint8_t> b, int16_t bits) {
    switch (bits) {
    case 8:
        // 8-bit PCM is unsigned with silence at 0x80, so flipping the top bit makes it signed:
        // 0x80 becomes 0, 0xFF becomes 0x7F000000 and 0x00 the most negative value.
        return static_cast<int32_t>((uint32_t{b[0]} ^ 0x80u) << 24);
    case 16:
        return static_cast<int32_t>((uint32_t{b[0]} << 16) | (uint32_t{b[1]} << 24));
    case 24:
        return static_cast<int32_t>((uint32_t{b[0]} << 8) | (uint32_t{b[1]} << 16) |
                                    (uint32_t{b[2]} << 24));
    default:
        return static_cast<int32_t>(uint32_t{b[0]} | (uint32_t{b[1]} << 8) |
                                    (uint32_t{b[2]} << 16) | (uint32_t{b[3]} << 24));
    }
}

// A float sample of `bits` at `b`, as a full-scale 32-bit one, clipped at full scale.
int32_t FullScaleFloat(std::span<const uint8_t> b, int16_t bits) {
    const double v = bits == 32 ? static_cast<double>(std::bit_cast<float>(ReadLE32(b, 0)))
                                : std::bit_cast<double>(ReadLE64(b, 0));
    // NaN goes to 0: std::clamp keeps it, and it has no integer.
    const double scaled =
        std::isnan(v) ? 0.0 : std::clamp(v * 2147483648.0, -2147483648.0, 2147483647.0);
    // The clamp comes first so that the rounded value fits 32 bits: 1.0 scales to 2147483648, one
    // too many, and is held at 2147483647, while -1.0 fits exactly.
    return static_cast<int32_t>(std::lround(scaled));
}

} // namespace

// DeInit comes first because it may still commit the previous run, and it sets Fault_, which is
// cleared only after it. Every failure after StartLame goes through ReleaseRun, so that Running()
// is false again when Init does not return Ok.
WriterStatus EncMP3::Init(const std::string& dstFilename, int32_t srcSampleRate,
                          int16_t srcChannels, int16_t srcBitsPerSample, int32_t& cbPCMData) {
    DeInit();
    Fault_ = OutputFault::None;
    InitFailure_.clear();
    // Metadata, pictures and the float flag are moved out before anything can fail, so they serve
    // this one Init, even a refused one, and cannot leak into a later run.
    const RunMetadata meta = std::exchange(NextMetadata_, {});
    const std::vector<Id3Picture> pictures = std::exchange(NextPictures_, {});
    Float = std::exchange(NextFloat, false);
    InitFailure_ = StartLame(srcSampleRate, srcChannels, srcBitsPerSample);
    if (!InitFailure_.empty()) {
        return WriterStatus::NoConversion;
    }
    const auto sampleTag = Float ? WAVE_FORMAT_IEEE_FLOAT : WAVE_FORMAT_PCM;
    RunRecord = AudioFormat::Samples(static_cast<uint32_t>(srcSampleRate),
                                     static_cast<uint16_t>(srcChannels),
                                     static_cast<uint16_t>(srcBitsPerSample), sampleTag)
                    .Record();
    Channels = srcChannels;
    Bits = srcBitsPerSample;
    // For 16-bit stereo a frame is 2 * 2 = 4 bytes and a chunk 9216 * 4 = 36864 bytes. StartLame
    // has limited channels and bits by now, so FrameBytes is not zero and Split can divide by it.
    FrameBytes = static_cast<std::size_t>(Channels) * static_cast<std::size_t>(Bits / 8);
    ChunkBytes = kChunkFrames * FrameBytes;
    try {
        Left.assign(kChunkFrames + 1, 0);
        Right.assign(kChunkFrames + 1, 0);
        // OutputRoom already contains the room a flush needs, so DeInit can use the same buffer.
        Out.assign(LameFileStream::OutputRoom(kChunkFrames + 1), 0);
        // Partial never holds more than one frame, so with this reserve Encode fills it without
        // allocating.
        Partial.reserve(FrameBytes);
    } catch (const std::bad_alloc&) {
        ReleaseRun();
        InitFailure_ = "not enough memory for the MP3 encoder";
        return WriterStatus::NoConversion;
    }
    // The file is opened only after LAME has accepted the format and the buffers exist, so a
    // refused setting does not get as far as the destination.
    Fault_ = Output.Open(dstFilename);
    if (Fault_ != OutputFault::None) {
        ReleaseRun();
        return WriterStatus::NotCreated;
    }
    cbPCMData = static_cast<int32_t>(ChunkBytes);
    BytesProcessed_ = 0;
    // Must be cleared before the tag is written: Write refuses everything while it is set.
    WriteFailed = false;
    const std::vector<uint8_t> tag = Id3v2Tag(TagTexts(meta), pictures);
    // Also the offset of LAME's first frame, to which WriteLameTag seeks back; 0 when there is no
    // tag.
    TagBytes = static_cast<int64_t>(tag.size());
    // A tag that could not be written shows in the first Encode.
    Write(tag);
    return WriterStatus::Ok;
}

WriterStatus EncMP3::Init(const std::string& destination, const AudioFormat& pcm,
                          int32_t& cbPCMData) {
    // The other Init has no parameter for the sample type, so it is handed over in NextFloat,
    // which that Init resets. Called directly, it therefore takes the samples as integers.
    NextFloat = pcm.sampleTag == WAVE_FORMAT_IEEE_FLOAT;
    return Init(destination, static_cast<int32_t>(pcm.rate), static_cast<int16_t>(pcm.channels),
                static_cast<int16_t>(pcm.bits), cbPCMData);
}

void EncMP3::Prepare(WriterRun run) {
    // A problem found here is only kept; StartLame reports it when the next Init runs.
    Settings_ = Mp3SettingsFrom(run.settings, SettingsProblem_);
    Metadata(std::move(run.metadata));
}

std::string EncMP3::StartLame(int32_t rate, int16_t channels, int16_t bits) {
    if (!SettingsProblem_.empty()) {
        return SettingsProblem_;
    }
    const bool integer = bits == 8 || bits == 16 || bits == 24 || bits == 32;
    // Float decides which widths count: 64 bits pass only as float, 8, 16 and 24 only as integers,
    // and 32 as either.
    if (Float ? bits != 32 && bits != 64 : !integer) {
        return std::string("MP3 is encoded from ") +
               (Float ? "32 or 64-bit float" : "8, 16, 24 or 32-bit PCM") + ", not " +
               std::to_string(bits) + "-bit";
    }
    return Lame.Open(Settings_, rate, channels);
}

std::vector<std::vector<uint8_t>> EncMP3::StreamFormats() const {
    if (!Running()) {
        return {};
    }
    return {RunRecord};
}

std::vector<Id3Text> EncMP3::TagTexts(const RunMetadata& meta) const {
    std::vector<Id3Text> texts = Id3TextsFromInfo(meta.metadata.info);
    const std::pair<const char*, const std::string*> overrides[] = {
        {"TIT2", &Texts.Title},    {"TPE1", &Texts.Artist},     {"TALB", &Texts.Album},
        {"TDRC", &Texts.SongYear}, {"TRCK", &Texts.TrackNr},    {"TCON", &Texts.Genre},
        {"COMM", &Texts.Comment},  {"TCOP", &Texts.Copyright},  {"TENC", &Texts.EncodedBy},
        {"TCOM", &Texts.Composer}, {"TOPE", &Texts.OrigArtist},
    };
    for (const auto& [frame, text] : overrides) {
        // Empty texts must be skipped, since SetId3Text takes an empty text as an order to remove
        // the frame and would drop what the metadata gave.
        if (!text->empty()) {
            SetId3Text(texts, frame, *text);
        }
    }
    return texts;
}

// Takes whole frames only and leaves the remainder to the caller: 10 bytes of 4-byte frames give 2
// frames and 2 bytes over. Mono samples go into both arrays. The caller keeps pcm within
// ChunkBytes, for which Left and Right are sized.
std::size_t EncMP3::Split(std::span<const uint8_t> pcm) {
    const std::size_t frames = pcm.size() / FrameBytes;
    const auto width = static_cast<std::size_t>(Bits / 8);
    for (std::size_t f = 0; f < frames; ++f) {
        const auto frame = pcm.subspan(f * FrameBytes, FrameBytes);
        if (Float) {
            Left[f] = FullScaleFloat(frame, Bits);
            Right[f] = Channels == 2 ? FullScaleFloat(frame.subspan(width), Bits) : Left[f];
        } else {
            Left[f] = FullScale(frame, Bits);
            Right[f] = Channels == 2 ? FullScale(frame.subspan(width), Bits) : Left[f];
        }
    }
    return frames;
}

// Chunks may end anywhere inside a frame. Up to two LAME calls follow: one for the frame completed
// from Partial, one for the whole frames after it, in stream order.
WriterStatus EncMP3::Encode(std::span<const uint8_t> pcm) {
    if (WriteFailed) {
        return WriterStatus::WriteFailed;
    }
    if (!Running()) {
        return WriterStatus::Refused;
    }
    if (pcm.size() > ChunkBytes) {
        return WriterStatus::ChunkTooLarge;
    }
    // The frame a chunk ended inside first, alone.
    if (!Partial.empty()) {
        // With 4-byte frames and 3 bytes waiting, 1 byte is taken from the chunk; a shorter chunk
        // is used up whole and the frame goes on waiting.
        const std::size_t take = std::min(FrameBytes - Partial.size(), pcm.size());
        Partial.insert(Partial.end(), pcm.begin(), pcm.begin() + static_cast<std::ptrdiff_t>(take));
        pcm = pcm.subspan(take);
        if (Partial.size() < FrameBytes) {
            return WriterStatus::Ok;
        }
        const std::size_t one = Split(Partial);
        Partial.clear();
        const int written =
            Lame.Encode(std::span(Left).first(one), std::span(Right).first(one), Out);
        // The sign is tested before the cast, as a negative count would turn into a huge size. If
        // Write failed, it has already set Fault_, and Failed keeps that cause.
        if (written < 0 || !Write(std::span(Out).first(static_cast<std::size_t>(written)))) {
            Failed(OutputFault::WriteFailed);
            return WriterStatus::WriteFailed;
        }
    }
    const std::size_t frames = Split(pcm);
    const auto rest = pcm.subspan(frames * FrameBytes);
    // Partial is empty at this point, so the 0 to FrameBytes - 1 bytes left over replace nothing.
    Partial.assign(rest.begin(), rest.end());
    if (frames == 0) {
        return WriterStatus::Ok;
    }
    const int written =
        Lame.Encode(std::span(Left).first(frames), std::span(Right).first(frames), Out);
    if (written < 0 || !Write(std::span(Out).first(static_cast<std::size_t>(written)))) {
        Failed(OutputFault::WriteFailed);
        return WriterStatus::WriteFailed;
    }
    return WriterStatus::Ok;
}

bool EncMP3::Write(std::span<const uint8_t> bytes) {
    if (WriteFailed) {
        return false;
    }
    if (bytes.empty()) {
        return true;
    }
    // A short write counts as a failure too, not only an error return.
    if (FileWrite(Output.file(), bytes) != static_cast<int32_t>(bytes.size())) {
        WriteFailed = true;
        Fault_ = OutputFaultOf(FileLastFault(Output.file()), OutputFault::WriteFailed);
        return false;
    }
    BytesProcessed_ += static_cast<double>(bytes.size());
    return true;
}

bool EncMP3::WriteLameTag() {
    std::array<uint8_t, LameFileStream::kTagRoom> frame{};
    const std::size_t size = Lame.LametagFrame(frame);
    // A device or a FIFO cannot go back: it keeps the placeholder, which decoders read as a
    // stream of unknown length.
    if (size == 0 || Output.InPlace()) {
        return true;
    }
    FileRef& file = Output.file();
    // The end is remembered and sought again after the frame is overwritten, so the file position
    // is back behind the last frame. The bytes replace the placeholder, so BytesProcessed_ does
    // not grow.
    const int64_t end = FilePos(file);
    if (FileSeek(file, TagBytes, platform::FILE_BEGIN) != TagBytes ||
        FileWrite(file, std::span(frame).first(size)) != static_cast<int32_t>(size) ||
        FileSeek(file, end, platform::FILE_BEGIN) != end) {
        WriteFailed = true;
        Fault_ = OutputFaultOf(FileLastFault(file), OutputFault::WriteFailed);
        return false;
    }
    return true;
}

// The order matters: LAME gives its final header frame only after the flush, and the commit has to
// follow both. Without an open run this does nothing, so a second call is harmless.
WriterStatus EncMP3::DeInit() {
    if (!Running()) {
        return WriterStatus::Ok;
    }
    if (!WriteFailed) {
        const int flushed = Lame.Flush(Out);
        if (flushed < 0) {
            Failed(OutputFault::WriteFailed);
        } else if (Write(std::span(Out).first(static_cast<std::size_t>(flushed)))) {
            WriteLameTag();
        }
    }
    if (!WriteFailed) {
        Fault_ = std::exchange(PlaceBeside_, false) ? Output.CommitBeside() : Output.Commit();
    } else if (Fault_ == OutputFault::None) {
        Fault_ = OutputFault::WriteFailed;
    }
    // After a failure the output gets here uncommitted, and the Discard inside ReleaseRun drops
    // it.
    ReleaseRun();
    return Fault_ == OutputFault::None ? WriterStatus::Ok : WriterStatus::WriteFailed;
}

void EncMP3::Discard() {
    if (Running()) {
        ReleaseRun();
    }
}

// Keeps the first cause: `otherwise` is used only when no more exact fault was recorded, as when
// LAME itself fails.
void EncMP3::Failed(OutputFault otherwise) {
    WriteFailed = true;
    if (Fault_ == OutputFault::None) {
        Fault_ = otherwise;
    }
}

// Fault_, InitFailure_ and WriteFailed are left alone, so that they can still be asked for after
// the run.
void EncMP3::ReleaseRun() {
    Lame.Close();
    Output.Discard();
    RunRecord.clear();
    Partial.clear();
    Left = {};
    Right = {};
    Out = {};
}

} // namespace sonabrix
