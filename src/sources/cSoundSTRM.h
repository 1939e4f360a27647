// An audio source seen as a stream: opens one file and hands out its raw, still encoded data
// and the format record that describes it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <sonabrix/AudioFormat.h>

#include "fileio/FileRef.h"
#include "fileio/WavMetadata.h"
#include "sources/SourceStatus.h"

namespace sonabrix {

class cSoundInf;

// Where the data of an open source ended, as far as it has been read, when not where its header
// says.
struct DataEnding {
    // Bytes of a last frame of PCM or float samples that the data holds only part of: never
    // handed out, so that what follows the source decodes whole frames only.
    int64_t partialFrameBytes = 0;
    // The file ended before the data it held when it was opened: it was cut while being read.
    bool cutShort = false;
    int32_t heldMs = 0; // of the data the file held when it was opened
    int32_t readMs = 0; // of the data read before the cut
    // A read of a stream failed before its end (a signal interrupted it): the run ends as a
    // cancelled one does, not as one that read all.
    bool readFailed = false;
};

class cSoundSTRM {
public:
    virtual ~cSoundSTRM() = default;

    // The same source seen through its facts.
    virtual cSoundInf& info() = 0;
    // File extensions this source handles, without the dot.
    virtual std::vector<std::string> Extensions() const = 0;
    // Whether the file's content is of the kind this source reads, whatever its name: how the
    // control chooses the source of a file.
    //   file: open for reading; its position may move.
    virtual bool Claims(FileRef& file) const = 0;
    virtual bool EndOfStream() = 0;
    virtual bool Seekable() const = 0;
    // The format record: 18 fixed bytes and cbSize more, unchanged while the source is open;
    // what the conversion stream is opened from.
    virtual std::span<const uint8_t> WFXPointer() const = 0;
    // The format of WFXPointer's record, parsed once where the source read it.
    virtual const AudioFormat& Format() const = 0;
    // Ok when opened, NotOpen when the file cannot be opened as this source.
    //   fileName: the file to read.
    virtual SourceStatus OpenSource(const std::string& fileName) = 0;
    // Ok, also when nothing was open.
    virtual SourceStatus CloseSource() = 0;
    // Ok: served, more may follow; NotOpen: delivered untouched; End: the end of the data, with
    // the bytes of this call.
    //   destination: up to destination.size() bytes are read into it.
    //   delivered: the bytes read, -1 when the file failed.
    virtual SourceStatus Read(std::span<uint8_t> destination, int32_t& delivered) = 0;
    // Ok when set, and without effect when closed; OutOfRange when the value is outside its
    // mode's range.
    //   value: the target in the mode's unit.
    //   mode: 0 for percent of the data (0..100), 1 for seconds (0..Duration / 1000).
    virtual SourceStatus SeekTo(int32_t value, int32_t mode) = 0;
    // What the file opened last holds beside its audio; empty before one is opened.
    virtual const WavMetadata& Metadata() const = 0;

    // True while TakeStored serves: the open source hands its data out as they are stored in
    // its file, so a caller may move them file to file without reading them.
    virtual bool HandsOutStored() const { return false; }
    // Takes the next bytes as Read would, with the same status (the position moves past them;
    // End where the data or the file ends), and says where they lie in the file instead of
    // reading them. NotOpen, with nothing taken, while HandsOutStored is false.
    virtual SourceStatus TakeStored(std::size_t /*bytes*/, FileRange& taken) {
        taken = {};
        return SourceStatus::NotOpen;
    }
    // How the data ended so far; nothing to say before the end or for a source that cannot tell.
    virtual DataEnding Ending() const { return {}; }
    // The format tag of the audio as the file stores it, for a source that decodes it into the
    // record it hands out; nothing where the record is the file's own.
    virtual std::optional<uint16_t> FileFormatTag() const { return std::nullopt; }
    // Why the last OpenSource failed where its status cannot say (a codec library missing);
    // empty otherwise.
    virtual std::string OpenFailure() const { return {}; }
    // The name of that codec ("FLAC"), for a tag the catalogue lists no format of; empty where
    // the catalogue names it.
    virtual std::string FileCodecName() const { return {}; }
};

} // namespace sonabrix
