// Decoded samples of an audio file, in the sample type a host asks for, a block at a time: every
// format an installed codec decodes, at the file's own rate and channels.
//
//     sonabrix::SampleReader reader("take.wav");             // or a ByteSource of the caller's
//     const uint16_t channels = reader.Channels();          // reader.Format(): the file's record
//     reader.Seek(44100);                                   // one second in (at 44.1 kHz)
//     std::vector<float> block(4096 * channels);
//     while (std::size_t frames = reader.Read(std::span(block))) {
//         use(std::span(block).first(frames * channels));  // interleaved, frame by frame
//     }
//
// Integers of another width are left-justified (16-bit 0x1234 reads as int32 0x12340000, 24-bit
// reads as int16 by its top 16 bits); integers read as floating point are divided by 2 to the
// power of their bits less one, so they lie in [-1, 1); floating-point data read as integers is
// multiplied by the same power, rounded to nearest and held to the integer's range. A last frame
// that the data holds only part of is not handed out. Failures throw AutomationError, with the
// kind, number and text the control reports for the same file.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include <sonabrix/AudioFormat.h>
#include <sonabrix/ByteSource.h>
#include <sonabrix/Export.h>

namespace sonabrix {

class SampleReader {
public:
    // Opens the file at `path`.
    SONABRIX_API explicit SampleReader(const std::string& path);
    // Opens the file `bytes` hold; the reader owns them from here on.
    SONABRIX_API explicit SampleReader(std::unique_ptr<ByteSource> bytes);
    SONABRIX_API ~SampleReader();
    SONABRIX_API SampleReader(SampleReader&&) noexcept;
    SONABRIX_API SampleReader& operator=(SampleReader&&) noexcept;

    // The file's format record as stored (an ADPCM or MP3 record for coded data).
    SONABRIX_API const AudioFormat& Format() const;
    // What Read hands out: frames per second and samples in a frame.
    SONABRIX_API uint32_t Rate() const;
    SONABRIX_API uint16_t Channels() const;
    // The frames the file's header counts, -1 when it cannot tell; Read may hand out a few fewer
    // (a codec's last block cut short).
    SONABRIX_API int64_t Frames() const;
    // The frame the next Read starts at.
    SONABRIX_API int64_t Position() const;
    // Makes `frame` the next one Read hands out. Forward, the frames between are decoded and
    // left; back, decoding starts again from the first frame. A frame past the end makes the
    // next Read hand out nothing. Throws std::invalid_argument for a negative frame.
    SONABRIX_API void Seek(int64_t frame);

    // Decodes the next frames into `samples`, interleaved: as many whole frames as it holds,
    // fewer only at the end of the data. Returns the frames decoded, 0 at the end (or for a span
    // shorter than a frame). After a Seek back that failed, throws AutomationError
    // (ErrorKind::MissingObject).
    SONABRIX_API std::size_t Read(std::span<int16_t> samples);
    SONABRIX_API std::size_t Read(std::span<int32_t> samples);
    SONABRIX_API std::size_t Read(std::span<float> samples);
    SONABRIX_API std::size_t Read(std::span<double> samples);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace sonabrix
