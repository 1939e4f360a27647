/*
 * Encodes PCM to a FLAC file through libFLAC's stream encoder. Init checks the format, opens the
 * output and starts the encoder; Encode widens packed samples to 32-bit integers and hands them
 * over; DeInit finishes the stream and commits the file. libFLAC returns its bytes through the
 * static callbacks, which reach the object by the pointer given at init and gather output in
 * batch_ before it goes to the file. writeFailed_ is the shared stop sign: once set, no more
 * output is accepted and DeInit discards the file. A run not ended by DeInit is discarded by the
 * next Init or the destructor.
 */
#include "encoders/flac/EncFLAC.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <utility>

#include "encoders/VorbisComments.h"
#include "platform/acm/WaveFormat.h"

namespace sonabrix {
namespace {

// flac's own choices: a seek point every 10 seconds and 8 KiB of padding for later tags.
constexpr uint32_t kSeekSeconds = 10;
constexpr uint32_t kPaddingBytes = 8192;
// Output gathered for one write.
constexpr std::size_t kBatchBytes = 512 * 1024;
// Used when the run's settings name no level.
constexpr int32_t kDefaultLevel = 5;
// The application id of the RIFF parts flac --keep-foreign-metadata stores.
constexpr std::array<FLAC__byte, 4> kRiffApplication = {'r', 'i', 'f', 'f'};
constexpr uint16_t kPcmTag = 1;
constexpr uint16_t kFloatTag = 3;
constexpr uint32_t kMaxChannels = 8;
constexpr uint32_t kMinBits = 4;
constexpr uint32_t kMaxBits = 32;
// The highest rate a FLAC header's 20-bit field holds.
constexpr uint32_t kMaxRate = 1048575;
// The streamable subset's limits: past them a file is still FLAC, but not every player's.
constexpr uint32_t kSubsetBits = 24;
constexpr uint32_t kSubsetRate = 655350;

// An extensible record's speaker layout, in the comment flac writes and flac -d restores it
// from (a decoder without it takes FLAC's default layout of the channel count).
std::optional<VorbisComment> ChannelMaskComment(const AudioFormat& pcm) {
    if (!pcm.IsExtensible()) {
        return std::nullopt;
    }
    char text[16];
    // Pads to at least four hex digits, so a mask of 3 becomes "0x0003". Eight digits with the
    // prefix and NUL still fit the buffer.
    std::snprintf(text, sizeof text, "0x%04X", pcm.channelMask);
    return VorbisComment{"WAVEFORMATEXTENSIBLE_CHANNEL_MASK", text};
}

} // namespace

// The metadata blocks handed to libFLAC, which keeps pointers to them until the run ends.
struct EncFLAC::Blocks {
    const FlacLibrary& f;
    std::vector<FLAC__StreamMetadata*> list;

    explicit Blocks(const FlacLibrary& library) : f(library) {}
    ~Blocks() {
        for (FLAC__StreamMetadata* block : list) {
            f.deleteBlock(block);
        }
    }
    // A copy would delete the same blocks a second time.
    Blocks(const Blocks&) = delete;
    Blocks& operator=(const Blocks&) = delete;

    // The list owns the returned block, so callers must not delete it. Null when it could not be
    // made; the list then stays as it was. The order of the calls is the order of the blocks
    // handed to the encoder.
    FLAC__StreamMetadata* Add(FLAC__MetadataType type) {
        FLAC__StreamMetadata* block = f.newBlock(type);
        if (block != nullptr) {
            list.push_back(block);
        }
        return block;
    }
};

EncFLAC::EncFLAC() : EncFLAC(LoadedFlacLibrary()) {}

EncFLAC::EncFLAC(FlacLibraryRef library) : library_(std::move(library)) {}

EncFLAC::~EncFLAC() {
    Discard();
}

// Returns why the format cannot be stored, or an empty text when it can. Float is tested ahead of
// the general tag test so that its message can name the way out.
std::string EncFLAC::Unstorable(const AudioFormat& f) {
    if (f.sampleTag == kFloatTag) {
        return "FLAC holds integer samples, not IEEE float: give --bits 16, 24 or 32";
    }
    if (f.sampleTag != kPcmTag) {
        return "FLAC is given no PCM";
    }
    if (f.channels < 1 || f.channels > kMaxChannels) {
        return "FLAC holds 1 to 8 channels, not " + std::to_string(f.channels);
    }
    if (f.bits < kMinBits || f.bits > kMaxBits) {
        return "FLAC holds 4 to 32 bits per sample, not " + std::to_string(f.bits);
    }
    if (f.rate < 1 || f.rate > kMaxRate) {
        return "FLAC holds rates of 1 to 1048575 Hz, not " + std::to_string(f.rate);
    }
    // Samples must be packed in the fewest whole bytes: 20-bit stereo needs 2 * 3 = 6 bytes per
    // frame, and the same samples in 4-byte containers (8 bytes per frame) are refused.
    if (f.blockAlign != f.channels * ((f.bits + 7u) / 8u)) {
        return "FLAC is given PCM whose frames are not whole samples";
    }
    return {};
}

WriterStatus EncFLAC::Init(const std::string& dstFilename, int32_t srcSampleRate,
                           int16_t srcChannels, int16_t srcBitsPerSample, int32_t& cbPCMData) {
    // Negative values become 0, which is out of range, instead of wrapping: -1 channels would
    // otherwise turn into 65535.
    const auto field = [](auto value) {
        return static_cast<uint16_t>(std::max<int32_t>(value, 0));
    };
    return Init(dstFilename,
                AudioFormat::Samples(static_cast<uint32_t>(std::max(srcSampleRate, 0)),
                                     field(srcChannels), field(srcBitsPerSample)),
                cbPCMData);
}

WriterStatus EncFLAC::Init(const std::string& dstFilename, const AudioFormat& pcm,
                           int32_t& cbPCMData) {
    // Must come before the resets below: discarding an open run sets writeFailed_, which the new
    // run needs false.
    Discard();
    // The prepared settings serve one run. next_ is reset afterwards, so the following run starts
    // from defaults unless it is given its own.
    run_ = std::move(next_);
    run_.pcm = pcm;
    next_ = {};
    fault_ = OutputFault::None;
    failure_.clear();
    writeFailed_ = false;
    written_ = 0;
    if (!library_.functions) {
        failure_ = library_.failure;
        return WriterStatus::NoConversion;
    }
    // Checked before the output is opened, so a refused format does not touch the destination.
    if (failure_ = Unstorable(pcm); !failure_.empty()) {
        return WriterStatus::NoConversion;
    }
    sampleBytes_ = (pcm.bits + 7u) / 8u;
    frameBytes_ = pcm.blockAlign;
    chunkBytes_ = kChunkFrames * frameBytes_;
    if (fault_ = output_.Open(dstFilename); fault_ != OutputFault::None) {
        return WriterStatus::NotCreated;
    }
    // Position and batch are reset before the encoder opens, because libFLAC already writes the
    // stream marker and metadata blocks while it initializes.
    position_ = 0;
    batch_.clear();
    batch_.reserve(kBatchBytes);
    if (!OpenEncoder(pcm.rate, pcm.channels, pcm.bits)) {
        ReleaseRun();
        output_.Discard();
        return WriterStatus::NoConversion;
    }
    samples_.resize(std::size_t{kChunkFrames} * pcm.channels);
    // Set only on success: the most bytes one Encode call takes, matching the room in samples_.
    cbPCMData = static_cast<int32_t>(chunkBytes_);
    return WriterStatus::Ok;
}

// Settings and metadata must all be in place before initStream, since libFLAC refuses changes
// afterwards. The result gathers in `set`, whose short-circuiting skips the remaining library
// calls after a failure. On false, failure_ holds the reason and the caller releases what was
// made.
bool EncFLAC::OpenEncoder(uint32_t rate, uint32_t channels, uint32_t bits) {
    const FlacLibrary& f = *library_.functions;
    encoder_ = f.create();
    if (encoder_ == nullptr) {
        failure_ = "libFLAC could not make an encoder";
        return false;
    }
    blocks_ = std::make_unique<Blocks>(f);
    const int32_t level = run_.settings.flacLevel.value_or(kDefaultLevel);
    // 0 where the length is not known beforehand.
    const uint64_t frames = run_.expectedPcmBytes.value_or(0) / frameBytes_;
    // The subset flag is dropped for 32-bit samples, for instance, because libFLAC would refuse
    // them with it set.
    bool set = f.setChannels(encoder_, channels) && f.setBits(encoder_, bits) &&
               f.setRate(encoder_, rate) &&
               f.setSubset(encoder_, bits <= kSubsetBits && rate <= kSubsetRate) &&
               f.setLevel(encoder_, static_cast<uint32_t>(level));
    if (frames > 0) {
        set = set && f.setTotalSamples(encoder_, frames);
    }
    FLAC__StreamMetadata* comments = blocks_->Add(FLAC__METADATA_TYPE_VORBIS_COMMENT);
    set = set && comments != nullptr;
    std::vector<VorbisComment> texts = VorbisCommentsOf(run_.metadata.metadata);
    if (const auto mask = ChannelMaskComment(run_.pcm)) {
        texts.push_back(*mask);
    }
    for (const VorbisComment& c : texts) {
        FLAC__StreamMetadata_VorbisComment_Entry entry{};
        // The entry's memory is made by commentEntry; false tells appendComment not to copy it, so
        // the block takes it over and deletes it with itself.
        set = set && f.commentEntry(&entry, c.name.c_str(), c.value.c_str()) &&
              f.appendComment(comments, entry, false);
    }
    // Seek points can be spread only over a known length. At 44100 Hz they stand 441000 frames
    // apart.
    if (frames > 0) {
        FLAC__StreamMetadata* seekTable = blocks_->Add(FLAC__METADATA_TYPE_SEEKTABLE);
        set = set && seekTable != nullptr &&
              f.appendSeekPoints(seekTable, rate * kSeekSeconds, frames) &&
              f.sortSeekPoints(seekTable, true);
    }
    for (auto& part : run_.foreignRiff) {
        FLAC__StreamMetadata* riff = blocks_->Add(FLAC__METADATA_TYPE_APPLICATION);
        set = set && riff != nullptr;
        if (set) {
            std::ranges::copy(kRiffApplication, riff->data.application.id);
            // The last argument asks for a copy of the data, so the block does not share memory
            // with run_.
            set = f.setApplicationData(riff, part.data(), static_cast<uint32_t>(part.size()), true);
        }
    }
    FLAC__StreamMetadata* padding = blocks_->Add(FLAC__METADATA_TYPE_PADDING);
    set = set && padding != nullptr;
    if (padding != nullptr) {
        padding->length = kPaddingBytes;
    }
    set = set && f.setMetadata(encoder_, blocks_->list.data(),
                               static_cast<uint32_t>(blocks_->list.size()));
    // The callbacks get `this`, so the object must stay at its address until the run ends. They
    // can run inside this very call. No metadata callback is given: libFLAC updates the header at
    // the end by seeking back.
    if (!set || f.initStream(encoder_, &WriteCallback, &SeekCallback, &TellCallback, nullptr,
                             this) != FLAC__STREAM_ENCODER_INIT_STATUS_OK) {
        failure_ = "libFLAC refused a stream of " + std::to_string(rate) + " Hz, " +
                   std::to_string(channels) + " channels, " + std::to_string(bits) + " bits";
        return false;
    }
    return true;
}

WriterStatus EncFLAC::Encode(std::span<const uint8_t> pcm) {
    if (!Running()) {
        return WriterStatus::Refused;
    }
    if (writeFailed_) {
        return WriterStatus::WriteFailed;
    }
    if (pcm.size() > chunkBytes_) {
        return WriterStatus::ChunkTooLarge;
    }
    // Only whole frames are encoded: 10 bytes at 4 bytes per frame give 2 frames.
    const std::size_t frames = pcm.size() / frameBytes_;
    // Frame bytes over sample bytes is the channel count, so this counts the samples of all
    // channels.
    const std::size_t count = frames * (frameBytes_ / sampleBytes_);
    // Samples narrower than their bytes sit in the upper bits, while libFLAC wants them
    // right-aligned: 20 bits in 3 bytes are shifted down by 4, 16 bits in 2 bytes by 0.
    const uint32_t shift = 8 * sampleBytes_ - run_.pcm.bits;
    for (std::size_t i = 0; i < count; ++i) {
        const uint8_t* s = pcm.data() + i * sampleBytes_;
        uint32_t value = 0;
        for (uint32_t b = 0; b < sampleBytes_; ++b) {
            value |= uint32_t{s[b]} << (8 * b);
        }
        int32_t sample = 0;
        if (sampleBytes_ == 1) {
            sample = static_cast<int32_t>(value) - 128; // WAV's 8-bit samples are unsigned
        } else {
            // Sign-extended from the sample's top byte.
            const uint32_t top = 32 - 8 * sampleBytes_;
            // For 24 bits, 0xFFFFFF becomes 0xFFFFFF00 and, shifted back with its sign, -1. The
            // left shift is done unsigned so that no signed value overflows.
            sample = static_cast<int32_t>(value << top) >> top;
        }
        samples_[i] = sample >> shift;
    }
    // Empty input skips the library and succeeds.
    if (frames > 0 &&
        !library_.functions->process(encoder_, samples_.data(), static_cast<uint32_t>(frames))) {
        writeFailed_ = true;
        // A fault recorded by the write callback is more exact, so it is kept.
        if (fault_ == OutputFault::None) {
            fault_ = OutputFault::WriteFailed;
        }
        return WriterStatus::WriteFailed;
    }
    return WriterStatus::Ok;
}

WriterStatus EncFLAC::DeInit() {
    // Without an open run there is nothing to end, which counts as success.
    if (!Running()) {
        return WriterStatus::Ok;
    }
    // The order matters. Finishing sends the last frames and the header update through the
    // callbacks, which may set writeFailed_, so the flag is read afterwards; Flush then writes
    // what is still in the batch.
    const bool finished = library_.functions->finish(encoder_) && !writeFailed_ && Flush();
    if (finished) {
        // Asking to place the file beside holds for one commit, as the exchange clears the flag.
        // The commit can itself fail, and its fault decides the status returned below.
        fault_ = std::exchange(placeBeside_, false) ? output_.CommitBeside() : output_.Commit();
    } else {
        output_.Discard();
        if (fault_ == OutputFault::None) {
            fault_ = OutputFault::WriteFailed;
        }
    }
    ReleaseRun();
    return fault_ == OutputFault::None ? WriterStatus::Ok : WriterStatus::WriteFailed;
}

void EncFLAC::Discard() {
    if (!Running()) {
        return;
    }
    // Deleting the encoder finishes its stream: nothing more of it is to reach the file.
    writeFailed_ = true;
    // The encoder goes before the output, because its callbacks use the output's file.
    ReleaseRun();
    output_.Discard();
}

void EncFLAC::ReleaseRun() {
    if (encoder_ != nullptr) {
        // Destroyed before the blocks, to which it still holds pointers.
        library_.functions->destroy(encoder_);
        encoder_ = nullptr;
    }
    blocks_.reset();
    // Drops bytes not yet written; DeInit has flushed them by now if the run succeeded.
    batch_.clear();
}

std::vector<std::vector<uint8_t>> EncFLAC::StreamFormats() const {
    if (!Running()) {
        return {};
    }
    return {run_.pcm.Record()};
}

bool EncFLAC::Write(std::span<const uint8_t> bytes) {
    if (writeFailed_) {
        return false;
    }
    // With 500000 bytes waiting, another 30000 would pass 524288, so the batch is written first. A
    // single piece larger than the batch size is still taken whole, and Flush splits it.
    if (batch_.size() + bytes.size() > kBatchBytes && !Flush()) {
        return false;
    }
    batch_.insert(batch_.end(), bytes.begin(), bytes.end());
    // Counts the bytes taken from libFLAC, not the file's length: header bytes rewritten at the
    // end count again.
    written_ += bytes.size();
    return true;
}

bool EncFLAC::Flush() {
    if (batch_.empty()) {
        return true;
    }
    std::span<const uint8_t> rest = batch_;
    // A write may take fewer bytes than offered, so the loop goes on from where it stopped. A
    // result of 0 counts as failure; otherwise the loop could run forever.
    while (!rest.empty()) {
        const std::size_t part = std::min<std::size_t>(rest.size(), kBatchBytes);
        const int32_t wrote = FileWrite(output_.file(), rest.first(part));
        if (wrote <= 0) {
            FileFailed();
            return false;
        }
        rest = rest.subspan(static_cast<std::size_t>(wrote));
        position_ += static_cast<uint64_t>(wrote);
    }
    batch_.clear();
    return true;
}

bool EncFLAC::Seek(uint64_t offset) {
    // Waiting bytes belong at the old position and must reach the file before it moves.
    if (!Flush()) {
        return false;
    }
    if (FileSeek(output_.file(), static_cast<int64_t>(offset), platform::FILE_BEGIN) !=
        static_cast<int64_t>(offset)) {
        return false;
    }
    position_ = offset;
    return true;
}

// Call it right after the failed operation, while the file still reports that fault. The flag
// stays set until the next Init.
void EncFLAC::FileFailed() {
    writeFailed_ = true;
    fault_ = OutputFaultOf(FileLastFault(output_.file()), OutputFault::WriteFailed);
}

FLAC__StreamEncoderWriteStatus EncFLAC::WriteCallback(const FLAC__StreamEncoder*,
                                                      const FLAC__byte buffer[], size_t bytes,
                                                      uint32_t, uint32_t, void* self) {
    // The fatal status makes the libFLAC call that is under way fail, which is how Encode and
    // DeInit learn of it.
    return static_cast<EncFLAC*>(self)->Write({buffer, bytes})
               ? FLAC__STREAM_ENCODER_WRITE_STATUS_OK
               : FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
}

FLAC__StreamEncoderSeekStatus EncFLAC::SeekCallback(const FLAC__StreamEncoder*, FLAC__uint64 to,
                                                    void* self) {
    auto& writer = *static_cast<EncFLAC*>(self);
    // A FIFO or a device keeps the header of unknown length and MD5 that came first.
    if (writer.output_.InPlace()) {
        return FLAC__STREAM_ENCODER_SEEK_STATUS_UNSUPPORTED;
    }
    return writer.Seek(to) ? FLAC__STREAM_ENCODER_SEEK_STATUS_OK
                           : FLAC__STREAM_ENCODER_SEEK_STATUS_ERROR;
}

// The position counts the bytes still in the batch: 4096 written and 100 waiting give 4196.
// libFLAC notes such offsets to find the header again, so leaving the batch out would send its
// later update to the wrong place. Like the seek callback, it reports an output written in place
// as unsupported, which libFLAC does not treat as an error.
FLAC__StreamEncoderTellStatus EncFLAC::TellCallback(const FLAC__StreamEncoder*, FLAC__uint64* at,
                                                    void* self) {
    auto& writer = *static_cast<EncFLAC*>(self);
    if (writer.output_.InPlace()) {
        return FLAC__STREAM_ENCODER_TELL_STATUS_UNSUPPORTED;
    }
    *at = writer.position_ + writer.batch_.size();
    return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
}

} // namespace sonabrix
