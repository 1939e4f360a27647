// What the conversion run knows of an output encoder: it receives PCM in chunks and writes an
// output file, and it carries descriptive texts for formats that can store them. Every operation
// here is empty (empty text, 0); an encoder supplies the behaviour.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "encoders/WriterStatus.h"

namespace sonabrix {

class IEncoder {
public:
    virtual ~IEncoder() = default;

    virtual void Title(const std::string& /*strTitle*/) {}
    virtual std::string Title() const { return {}; }
    virtual void Album(const std::string& /*strAlbum*/) {}
    virtual std::string Album() const { return {}; }
    virtual void Artist(const std::string& /*strArtist*/) {}
    virtual std::string Artist() const { return {}; }
    virtual void SongYear(const std::string& /*strSongYear*/) {}
    virtual std::string SongYear() const { return {}; }
    virtual void Genre(const std::string& /*strGenre*/) {}
    virtual std::string Genre() const { return {}; }
    virtual void Comment(const std::string& /*strComment*/) {}
    virtual std::string Comment() const { return {}; }
    virtual void TrackNr(const std::string& /*strTrackNr*/) {}
    virtual std::string TrackNr() const { return {}; }
    virtual void EncodedBy(const std::string& /*strEncodedBy*/) {}
    virtual std::string EncodedBy() const { return {}; }
    virtual void LinkTo(const std::string& /*strLinkTo*/) {}
    virtual std::string LinkTo() const { return {}; }
    virtual void Copyright(const std::string& /*strCopyright*/) {}
    virtual std::string Copyright() const { return {}; }
    virtual void Composer(const std::string& /*strComposer*/) {}
    virtual std::string Composer() const { return {}; }
    virtual void OrigArtist(const std::string& /*text*/) {}
    virtual std::string OrigArtist() const { return {}; }

    // Bytes of encoded output produced since Init.
    virtual double BytesProcessed() const { return 0; }
    // The file extension of the output, without the dot.
    virtual std::string Extension() const { return {}; }
    // Ends the run: afterwards the output file is complete and closed, or WriteFailed when
    // output of the run could not be written.
    virtual WriterStatus DeInit() { return WriterStatus::Ok; }
    // Prepares a run for PCM of the given format into dstFilename, created anew; cbPCMData
    // receives the chunk size the caller is to hand to each Encode.
    virtual WriterStatus Init(const std::string& /*dstFilename*/, int32_t /*srcSampleRate*/,
                              int16_t /*srcChannels*/, int16_t /*srcBitsPerSample*/,
                              int32_t& /*cbPCMData*/) {
        return WriterStatus::Ok;
    }
    // Encodes and writes the next chunk of PCM, in stream order.
    virtual WriterStatus Encode(std::span<const uint8_t> /*pcm*/) { return WriterStatus::Ok; }
};

} // namespace sonabrix
