// A decoder of a compressed file's audio, frame after frame, into the interleaved
// little-endian samples of the record its source presents.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sonabrix {

class FrameDecoder {
public:
    enum class Step {
        Ok,     // frames were appended; more may follow
        End,    // the stream has ended; nothing was appended
        Failed, // the data cannot be decoded further; Failure says why
    };

    virtual ~FrameDecoder() = default;

    // Appends the next whole frames of samples to `out`.
    virtual Step Next(std::vector<uint8_t>& out) = 0;
    // Moves so that the next frame Next appends is `frame`, counted from the stream's start;
    // false when the decoder cannot, its position then unknown.
    virtual bool Seek(int64_t frame) = 0;
    // Why the last step failed or the last seek was refused.
    virtual std::string Failure() const = 0;

protected:
    // The step at the end of the data: End, or Failed with `failure` set when the decoder met
    // holes in it on the way.
    //   codec: as the text names it ("Vorbis").
    static Step AtEnd(uint64_t holes, const std::string& codec, std::string& failure) {
        if (holes == 0) {
            return Step::End;
        }
        failure = std::to_string(holes) + (holes == 1 ? " hole" : " holes") + " in the " + codec +
                  " data";
        return Step::Failed;
    }
};

} // namespace sonabrix
