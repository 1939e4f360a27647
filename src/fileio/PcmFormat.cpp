/*
 * Derives block align and byte rate from the three arguments and writes the record into a 20-byte
 * array.
 */
#include "fileio/PcmFormat.h"

#include "platform/Numeric.h"
#include "platform/acm/WaveFormat.h"

namespace sonabrix {

PcmFormatBytes MakePCMFormat(int32_t sampleRate, int16_t channels, int16_t bitsPerSample) {
    // Rounded after the multiplication: 12 bits and 3 channels give 4.5, hence 4.
    const double align = RoundHalfEven(bitsPerSample / 8.0 * channels);
    WAVEFORMATEX w;
    w.wFormatTag = WAVE_FORMAT_PCM;
    w.nChannels = static_cast<uint16_t>(channels);
    w.nSamplesPerSec = static_cast<uint32_t>(sampleRate);
    w.nBlockAlign = SaturateCast<uint16_t>(static_cast<int64_t>(align));
    // Uses the stored block align, so both fields agree; the product is 64-bit to saturate instead
    // of wrapping.
    w.nAvgBytesPerSec = SaturateCast<uint32_t>(static_cast<int64_t>(w.nBlockAlign) *
                                               static_cast<int64_t>(sampleRate));
    w.wBitsPerSample = static_cast<uint16_t>(bitsPerSample);
    w.cbSize = 0;
    PcmFormatBytes out{};
    WriteWaveFormat(w, out);
    return out;
}

} // namespace sonabrix
