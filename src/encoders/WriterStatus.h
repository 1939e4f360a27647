// What a writer's Init, Encode and DeInit return. The numbers are public: a failed Encode's
// number is the run's error number.
#pragma once

#include <cstdint>

namespace sonabrix {

enum class WriterStatus : int32_t {
    Ok = 0,
    NotCreated = 1,    // Init: the destination could not be created (its fault says why)
    NoConversion = 4,  // Init: no stream from the PCM given to the output format
    ChunkTooLarge = 6, // Encode: more PCM than the chunk size Init gave, with what is carried
    Refused = 8,       // Encode outside a run, when the last conversion took no source
    WriteFailed = 9,   // output could not be written, or the file reached its limit
};

constexpr int32_t Number(WriterStatus status) {
    return static_cast<int32_t>(status);
}

} // namespace sonabrix
