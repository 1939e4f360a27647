// The writer of one container (WAV, FLAC, Ogg, MP3 ...) as the conversion run drives it: the
// encoder contract's Init / Encode / DeInit, with what the run hands over before Init (Prepare)
// and what it asks afterwards (why Init failed, where the file went). A writer writes its file
// through a ReplacingFile (or encoders/WriterFile), so that the file takes the destination's
// place only when DeInit completes it and Discard leaves the destination as it was.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <sonabrix/AudioFormat.h>
#include <sonabrix/ContainerSettings.h>

#include "encoders/IEncoder.h"
#include "encoders/RunMetadata.h"
#include "fileio/FileRef.h"
#include "fileio/OutputFault.h"
#include "platform/acm/AcmDriver.h"

namespace sonabrix {

// What the run gives its writer before Init, beside the PCM's rate, channels and bits.
struct WriterRun {
    // The PCM Encode will take: IEEE float or an extensible channel layout where Init's three
    // fields do not say it.
    AudioFormat pcm;
    // The PCM bytes the run will hand over, where the source's length is known.
    std::optional<uint64_t> expectedPcmBytes;
    // The source's metadata with the fields set for the run; its positions are source frames
    // at metadata.sourceRate, counted from metadata.startFrame.
    RunMetadata metadata;
    // The source file's RIFF parts beside its audio (fileio/ForeignChunks.h), for a container
    // that keeps them; given only where the run writes the source's own PCM, whole and
    // unchanged, with its metadata as the file holds it.
    std::vector<std::vector<uint8_t>> foreignRiff;
    ContainerSettings settings; // the container's knobs: level, quality, bitrate, application
    StreamSettings stream;      // dither and the codec search, for writers that convert
};

class ContainerWriter : public IEncoder {
public:
    using IEncoder::Init;
    // Init for the PCM of the run, of any format the converters hand out; a writer that needs
    // more than its rate, channels and bits reads them here or from Prepare's pcm.
    virtual WriterStatus Init(const std::string& destination, const AudioFormat& pcm,
                              int32_t& cbPCMData) {
        return Init(destination, static_cast<int32_t>(pcm.rate), static_cast<int16_t>(pcm.channels),
                    static_cast<int16_t>(pcm.bits), cbPCMData);
    }
    // Taken by the next Init only.
    virtual void Prepare(WriterRun run) = 0;
    // After an Init that failed without a file fault: why, in words to append to the error
    // ("libFLAC.so.12 cannot be loaded", "FLAC holds at most 8 channels"); empty when the
    // reason is only that the PCM does not convert.
    virtual std::string InitFailure() const = 0;
    // Why the last Init, Encode or DeInit failed with the file; None otherwise.
    virtual OutputFault Fault() const = 0;
    // Ends a run without keeping its output: the destination stays as it was.
    virtual void Discard() = 0;
    // true makes the next DeInit leave the destination as it is and put the file beside it.
    virtual void PlaceBeside(bool value) = 0;
    // Whether the run's destination was a file when its output was opened.
    virtual bool ReplacesAFile() const = 0;
    // The name the last DeInit put the file under.
    virtual const std::string& PlacedAt() const = 0;
    // The records the run's PCM goes through inside the writer, from the one given to the one
    // stored (one record for a writer that takes the PCM as it is); empty outside a run.
    virtual std::vector<std::vector<uint8_t>> StreamFormats() const = 0;
    // Whether the PCM of this format goes to the file as it is, so that EncodeStored may take
    // it; only a writer that stores raw PCM says yes.
    virtual bool CopiesUnchanged(const AudioFormat& /*pcm*/) const { return false; }
    // Encode given where the PCM lies in the source file, for such a writer.
    virtual WriterStatus EncodeStored(const FileRange& /*range*/) { return WriterStatus::Refused; }
};

} // namespace sonabrix
