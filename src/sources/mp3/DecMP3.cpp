#include "sources/mp3/DecMP3.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>

#include "codecs/mp3/Mpg123Library.h"
#include "fileio/PcmFormat.h"
#include "platform/Bytes.h"
#include "platform/Numeric.h"
#include "platform/acm/WaveFormat.h"
#include "sources/mp3/Id3Fields.h"
#include "sources/mp3/Mp3Start.h"
#include "sources/mp3/ReadAhead.h"

namespace sonabrix {
namespace {

constexpr std::array<long, 9> kRates = {8000,  11025, 12000, 16000, 22050,
                                        24000, 32000, 44100, 48000};
// An ID3v2 tag larger than this is not carried whole into a WAV output.
constexpr int64_t kMostTagBytes = 16 * 1024 * 1024;
// Frames decoded ahead of a seek's target, to fill the bit reservoir and the transform's overlap:
// with fewer than 16, the first frames after a seek in a VBR file of lame's differ from a decode
// from the start.
constexpr long kSeekPreFrames = 16;
constexpr std::size_t kMaxRead = std::numeric_limits<int32_t>::max();

ReadAhead& ReaderOf(void* iohandle) {
    return *static_cast<ReadAhead*>(iohandle);
}

// libmpg123 reads the file through these, so a file layer set for a scope serves it too.
mpg123_ssize_t ReadFile(void* iohandle, void* buffer, std::size_t bytes) {
    const std::span into(static_cast<uint8_t*>(buffer),
                         std::min(bytes, static_cast<std::size_t>(kMaxRead)));
    return ReaderOf(iohandle).Read(into);
}

off_t SeekFile(void* iohandle, off_t offset, int whence) {
    const uint32_t method = whence == SEEK_CUR   ? platform::FILE_CURRENT
                            : whence == SEEK_END ? platform::FILE_END
                                                 : platform::FILE_BEGIN;
    return static_cast<off_t>(ReaderOf(iohandle).Seek(offset, method));
}

std::vector<uint8_t> ReadTagBytes(FileRef& file, int64_t bytes) {
    std::vector<uint8_t> tag(static_cast<std::size_t>(bytes));
    if (FileSeek(file, 0, platform::FILE_BEGIN) != 0 ||
        FileRead(file, tag) != static_cast<int32_t>(bytes)) {
        return {};
    }
    return tag;
}

} // namespace

void DecMP3::HandleCloser::operator()(mpg123_handle_struct* handle) const {
    library->close(handle);
    library->destroy(handle);
}

DecMP3::~DecMP3() {
    CloseSource();
}

bool DecMP3::Claims(FileRef& file) const {
    return FindMp3Start(file).has_value();
}

std::optional<uint16_t> DecMP3::FileFormatTag() const {
    return WAVE_FORMAT_MPEGLAYER3;
}

SourceStatus DecMP3::OpenSource(const std::string& fileName) {
    CloseSource();
    failure_.clear();
    const Mpg123Library* library = Mpg123();
    if (library == nullptr) {
        failure_ = Mpg123LibraryFailure();
        return SourceStatus::NotOpen;
    }
    file_ = OpenFileHandle(fileName, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    if (!file_.IsOpen()) {
        return SourceStatus::NotOpen;
    }
    const auto start = FindMp3Start(file_);
    const int64_t fileBytes = FileSeek(file_, 0, platform::FILE_END);
    if (!start || fileBytes < 0) {
        CloseSource();
        return SourceStatus::NotOpen;
    }
    metadata_ = {};
    if (start->tagBytes > kMostTagBytes) {
        metadata_.warnings.push_back("the ID3v2 tag of " + std::to_string(start->tagBytes) +
                                     " bytes is too large to carry");
    } else if (start->tagBytes > 0) {
        if (auto tag = ReadTagBytes(file_, start->tagBytes); !tag.empty()) {
            metadata_.stored.push_back({FourCC("id3 "), std::move(tag)});
        }
    }
    if (FileSeek(file_, 0, platform::FILE_BEGIN) != 0 ||
        !Start(*library, start->tagBytes, fileBytes)) {
        CloseSource();
        return SourceStatus::NotOpen;
    }
    return SourceStatus::Ok;
}

bool DecMP3::Start(const Mpg123Library& library, int64_t tagBytes, int64_t fileBytes) {
    int error = MPG123_OK;
    handle_ = Handle(library.create(nullptr, &error), HandleCloser{&library});
    mpg123_handle_struct* h = handle_.get();
    if (h == nullptr || library.param(h, MPG123_ADD_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0) ||
        library.param(h, MPG123_PREFRAMES, kSeekPreFrames, 0) ||
        library.formatNone(h) != MPG123_OK) {
        return false;
    }
    for (const long rate : kRates) {
        if (library.format(h, rate, MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16) !=
            MPG123_OK) {
            return false;
        }
    }
    reader_ = std::make_unique<ReadAhead>(file_);
    if (library.replaceReader(h, ReadFile, SeekFile, nullptr) != MPG123_OK ||
        library.openHandle(h, reader_.get()) != MPG123_OK) {
        return false;
    }
    // A walk over every frame counts the frames exactly: without a LAME header libmpg123's
    // length is an estimate from the bit rate. The walk moves the decoder on, and one moved
    // back sums its filter bank in another order than a decoder that starts fresh, so the
    // stream is opened again to decode as mpg123 does, sample for sample.
    const off_t claimed = library.length(h);
    if (library.scan(h) != MPG123_OK) {
        return false;
    }
    const off_t length = library.length(h);
    library.close(h);
    if (reader_->Seek(0, platform::FILE_BEGIN) != 0 ||
        library.openHandle(h, reader_.get()) != MPG123_OK) {
        return false;
    }
    frames_ = length < 0 ? -1 : int64_t{length};
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    mpg123_frameinfo frame{};
    if (library.getFormatOfFile(h, &rate, &channels, &encoding) != MPG123_OK ||
        library.info(h, &frame) != MPG123_OK || frame.layer != 3 || rate <= 0 || channels < 1 ||
        channels > 2) {
        return false;
    }
    rate_ = static_cast<int32_t>(rate);
    channels_ = static_cast<int16_t>(channels);
    const auto pcm = MakePCMFormat(rate_, channels_, 16);
    record_.assign(pcm.begin(), pcm.begin() + kWaveFormatSize);
    format_ = AudioFormat::FromRecord(record_);
    fileBytes_ = fileBytes;
    const int64_t audioBytes = fileBytes - tagBytes;
    bitrate_ = frame.vbr == MPG123_CBR ? SaturateCast<int32_t>(int64_t{frame.bitrate} * 1000)
               : frames_ > 0 ? RoundToInt32(static_cast<double>(audioBytes) * 8.0 * rate_ /
                                            static_cast<double>(frames_))
                             : 0;
    long delay = -1;
    long padding = -1;
    if (library.getState(h, MPG123_ENC_DELAY, &delay, nullptr) == MPG123_OK &&
        library.getState(h, MPG123_ENC_PADDING, &padding, nullptr) == MPG123_OK && delay >= 0 &&
        padding >= 0) {
        metadata_.notes.push_back("gapless: the encoder's delay of " + std::to_string(delay) +
                                  " and padding of " + std::to_string(padding) +
                                  " samples, as its LAME header states, are dropped");
        // With a LAME header the length before the walk is the header's count.
        if (claimed > length && length >= 0) {
            metadata_.notes.push_back("the LAME header counts " + std::to_string(claimed) +
                                      " frames; the file holds " + std::to_string(length) +
                                      ": it was cut");
        }
    }
    ReadTags(library);
    bytesOut_ = 0;
    ended_ = false;
    ending_ = {};
    return true;
}

void DecMP3::ReadTags(const Mpg123Library& library) {
    mpg123_handle_struct* h = handle_.get();
    mpg123_id3v1* v1 = nullptr;
    mpg123_id3v2* v2 = nullptr;
    if ((library.metaCheck(h) & MPG123_ID3) == 0 || library.id3(h, &v1, &v2) != MPG123_OK) {
        return;
    }
    metadata_.info = InfoFromId3(v1, v2);
}

SourceStatus DecMP3::CloseSource() {
    handle_.reset();
    reader_.reset();
    CloseFileHandle(file_);
    return SourceStatus::Ok;
}

SourceStatus DecMP3::Read(std::span<uint8_t> destination, int32_t& delivered) {
    if (!handle_) {
        return SourceStatus::NotOpen;
    }
    const Mpg123Library& library = *handle_.get_deleter().library;
    const auto out = destination.first(std::min(destination.size(), kMaxRead));
    std::size_t total = 0;
    // libmpg123 may hand out less than asked before its end: the buffer is filled call by call.
    while (!ended_ && total < out.size()) {
        std::size_t done = 0;
        const auto rest = out.subspan(total);
        // MPG123_DONE at the end; a failure or a change of format mid-stream ends it too.
        if (library.read(handle_.get(), rest.data(), rest.size(), &done) != MPG123_OK ||
            done == 0) {
            ended_ = true;
        }
        total += done;
    }
    delivered = static_cast<int32_t>(total);
    bytesOut_ += static_cast<int64_t>(total);
    if (ended_) {
        NoteEnd();
        return SourceStatus::End;
    }
    return SourceStatus::Ok;
}

void DecMP3::NoteEnd() {
    const int64_t reached = FramePosition();
    // The file's size now, the read position kept for the handle.
    const int64_t at = FileSeek(file_, 0, platform::FILE_CURRENT);
    const int64_t size = FileSeek(file_, 0, platform::FILE_END);
    if (at >= 0) {
        FileSeek(file_, at, platform::FILE_BEGIN);
    }
    if (size >= 0 && size < fileBytes_) {
        ending_.cutShort = true;
        ending_.heldMs = Duration();
        ending_.readMs = Milliseconds(reached);
    }
    // A file cut before it was opened ends where its last whole frame does, which a walk over
    // the frames cannot tell exactly: the decode's end is the count from now on.
    frames_ = std::min(frames_, reached);
}

SourceStatus DecMP3::SeekTo(int32_t value, int32_t mode) {
    if (!handle_) {
        return SourceStatus::Ok;
    }
    const int64_t frames = std::max<int64_t>(frames_, 0);
    int64_t target = 0;
    if (mode == 0) {
        if (value < 0 || value > 100) {
            return SourceStatus::OutOfRange;
        }
        target = static_cast<int64_t>(RoundHalfEven(value / 100.0 * static_cast<double>(frames)));
    } else if (mode == 1) {
        if (value < 0 || Duration() / 1000.0 < value) {
            return SourceStatus::OutOfRange;
        }
        target = std::min(int64_t{value} * rate_, frames);
    }
    const Mpg123Library& library = *handle_.get_deleter().library;
    const off_t reached = library.seek(handle_.get(), static_cast<off_t>(target), SEEK_SET);
    if (reached >= 0) {
        bytesOut_ = int64_t{reached} * channels_ * 2;
        ended_ = false;
    }
    return SourceStatus::Ok;
}

bool DecMP3::EndOfStream() {
    return !handle_ || ended_;
}

int64_t DecMP3::FramePosition() const {
    return channels_ > 0 ? bytesOut_ / (channels_ * 2) : 0;
}

int32_t DecMP3::Milliseconds(int64_t frames) const {
    return rate_ > 0 ? RoundToInt32(static_cast<double>(frames) / rate_ * 1000.0) : 0;
}

} // namespace sonabrix
