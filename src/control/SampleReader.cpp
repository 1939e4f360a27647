#include <algorithm>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

#include <sonabrix/AutomationError.h>
#include <sonabrix/SampleReader.h>

#include "codecs/BuiltInDrivers.h"
#include "engine/SampleConversion.h"
#include "engine/cPCM.h"
#include "platform/ErrorTable.h"
#include "platform/file/ByteSourceFiles.h"
#include "platform/host/Directory.h"
#include "sources/BuiltInSources.h"
#include "sources/cSoundInf.h"

namespace sonabrix {
namespace {

// What Read takes from the converter or the source at a time: whole frames, at most this many
// bytes.
constexpr std::size_t kStagingBytes = 64 * 1024;
// The name a ByteSource's file is opened by; its layer serves any name.
const std::string kBytesName = "bytes";

// The form of a source's samples when the reader takes them as the source hands them out:
// linear samples that fill their containers need no converter, the source giving them
// little-endian and in whole frames as the converter would.
std::optional<StoredSamples> StoredAsTheyAre(const AudioFormat& f) {
    if ((f.sampleTag != 1 && f.sampleTag != 3) || f.channels == 0 || f.rate == 0) {
        return std::nullopt;
    }
    const auto form = StoredForm(f.bits, f.sampleTag == 3);
    return form && f.blockAlign == StoredWidth(*form) * f.channels ? form : std::nullopt;
}

} // namespace

struct SampleReader::Impl {
    std::string path;                                 // empty for a ByteSource
    std::unique_ptr<platform::ByteSourceFiles> bytes; // outlives the source that reads it
    std::shared_ptr<cSoundSTRM> source;
    std::unique_ptr<cPCM> converter;
    AudioFormat format;
    StoredSamples form = StoredSamples::S16;
    std::size_t frameBytes = 0;
    uint32_t rate = 0;     // of what Read hands out
    uint16_t channels = 0; // of what Read hands out
    int64_t counted = -1;  // the frames as the header counts them
    int64_t position = 0;
    bool ended = false;
    bool open = false;
    std::vector<uint8_t> staging;

    // Opens the file from its start, as the control opens a source: the same checks in the same
    // order, so that a file fails with the same error.
    void Open() {
        Close();
        std::optional<platform::ScopedFileSystem> layer;
        if (bytes) {
            bytes->Reset();
            layer.emplace(*bytes);
        } else if (!platform::IsOrdinaryFile(path)) {
            Throw(ErrorKind::FileMissing);
        }
        try {
            OpenSource();
        } catch (const AutomationError&) {
            Close();
            ThrowOnFailedBytes();
            throw;
        }
    }

    // A host's bytes that failed to be read are why whatever went wrong went wrong.
    void ThrowOnFailedBytes() const {
        if (bytes && bytes->Failed()) {
            Throw(ErrorKind::CouldNotOpenFile);
        }
    }

    void OpenSource() {
        const std::string& name = bytes ? kBytesName : path;
        std::shared_ptr<cSoundSTRM> opened;
        {
            FileRef file = OpenFileHandle(name, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
            if (!file.IsOpen()) {
                Throw(ErrorKind::CouldNotOpenFile);
            }
            // By the content, as the control chooses a file's source.
            for (auto& candidate : BuiltInSources()) {
                if (candidate->Claims(file)) {
                    opened = std::move(candidate);
                    break;
                }
            }
            if (!opened) {
                Throw(ErrorKind::FormatNotSupported);
            }
        }
        if (opened->OpenSource(name) != SourceStatus::Ok) {
            Throw(ErrorKind::CouldNotOpenFile);
        }
        source = std::move(opened);
        format = source->Format();
        counted = source->info().Frames();
        const auto direct = StoredAsTheyAre(format);
        AudioFormat out = format;
        if (direct) {
            form = *direct;
        } else {
            converter = std::make_unique<cPCM>();
            converter->SetKeepFloat(true);
            if (!converter->InitConversion(source, nullptr, false)) {
                const std::string missing = converter->MissingLibrary();
                ErrorEvent e = ErrorOf(ErrorKind::CantInitConversion);
                throw AutomationError(e.kind, e.number,
                                      missing.empty() ? e.text : e.text + ": " + missing);
            }
            out = converter->Output();
            const auto converted = StoredForm(out.bits, out.sampleTag == 3);
            if (!converted || out.channels == 0 || out.rate == 0) {
                Throw(ErrorKind::CantInitConversion);
            }
            form = *converted;
        }
        frameBytes = StoredWidth(form) * out.channels;
        rate = out.rate;
        channels = out.channels;
        staging.resize(std::max<std::size_t>(1, kStagingBytes / frameBytes) * frameBytes);
        position = 0;
        ended = false;
        open = true;
    }

    void Close() {
        open = false;
        if (converter) {
            converter->CloseConverter();
            converter.reset();
        }
        if (source) {
            source->CloseSource();
            source.reset();
        }
    }

    uint16_t Channels() const { return channels; }

    // Up to `frames` whole frames: from the converter, in its own block where it can lend them,
    // else copied into the staging buffer; without one, read from the source into it.
    std::span<const uint8_t> Pull(std::size_t frames) {
        if (!open) {
            // Opening again for a seek back failed: that seek threw why.
            Throw(ErrorKind::MissingObject);
        }
        if (ended) {
            return {};
        }
        const std::size_t want = std::min(frames, staging.size() / frameBytes) * frameBytes;
        const std::span<const uint8_t> got =
            converter ? converter->NextSamples(std::span(staging).first(want)) : FromSource(want);
        if (got.size() < want) {
            // The converter fills what it is given unless the data ends; a part of a frame at
            // the end is left out.
            ended = true;
            ThrowOnFailedBytes();
            if (position == 0 && got.size() < frameBytes && converter &&
                converter->SourceBytes() > 0) {
                Throw(ErrorKind::NoAudio);
            }
        }
        const std::size_t whole = got.size() / frameBytes;
        position += static_cast<int64_t>(whole);
        return got.first(whole * frameBytes);
    }

    // The source's next bytes, in the staging buffer; a read that fails is an error, not the end.
    std::span<const uint8_t> FromSource(std::size_t want) {
        int32_t delivered = 0;
        if (source->Read(std::span(staging).first(want), delivered) != SourceStatus::Ok) {
            ended = true;
        }
        if (delivered < 0) {
            ThrowOnFailedBytes();
            Throw(ErrorKind::CouldNotOpenFile);
        }
        return std::span(staging).first(std::min(static_cast<std::size_t>(delivered), want));
    }

    template <typename T> std::size_t Read(std::span<T> samples) {
        std::size_t done = 0;
        const std::size_t frames = samples.size() / channels;
        while (done < frames) {
            const std::span<const uint8_t> pulled = Pull(frames - done);
            if (pulled.empty()) {
                break;
            }
            const std::size_t got = pulled.size() / frameBytes;
            ConvertSamples(form, pulled, samples.subspan(done * channels, got * channels));
            done += got;
        }
        return done;
    }
};

SampleReader::SampleReader(const std::string& path) : impl_(std::make_unique<Impl>()) {
    InstallBuiltInDrivers();
    impl_->path = path;
    impl_->Open();
}

SampleReader::SampleReader(std::unique_ptr<ByteSource> bytes) : impl_(std::make_unique<Impl>()) {
    if (!bytes) {
        throw std::invalid_argument("SampleReader needs a ByteSource");
    }
    InstallBuiltInDrivers();
    impl_->bytes = std::make_unique<platform::ByteSourceFiles>(std::move(bytes));
    impl_->Open();
}

SampleReader::~SampleReader() {
    if (impl_) {
        impl_->Close();
    }
}

SampleReader::SampleReader(SampleReader&&) noexcept = default;
SampleReader& SampleReader::operator=(SampleReader&&) noexcept = default;

const AudioFormat& SampleReader::Format() const {
    return impl_->format;
}

uint32_t SampleReader::Rate() const {
    return impl_->rate;
}

uint16_t SampleReader::Channels() const {
    return impl_->Channels();
}

int64_t SampleReader::Frames() const {
    return impl_->counted;
}

int64_t SampleReader::Position() const {
    return impl_->position;
}

void SampleReader::Seek(int64_t frame) {
    if (frame < 0) {
        throw std::invalid_argument("a frame to seek to is 0 or more");
    }
    if (frame < impl_->position) {
        impl_->Open();
    }
    while (impl_->position < frame) {
        const auto left = static_cast<uint64_t>(frame - impl_->position);
        if (impl_->Pull(static_cast<std::size_t>(std::min<uint64_t>(left, SIZE_MAX))).empty()) {
            // Past the end: the next Read hands out nothing.
            return;
        }
    }
}

std::size_t SampleReader::Read(std::span<int16_t> samples) {
    return impl_->Read(samples);
}
std::size_t SampleReader::Read(std::span<int32_t> samples) {
    return impl_->Read(samples);
}
std::size_t SampleReader::Read(std::span<float> samples) {
    return impl_->Read(samples);
}
std::size_t SampleReader::Read(std::span<double> samples) {
    return impl_->Read(samples);
}

} // namespace sonabrix
