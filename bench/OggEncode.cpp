// Encodes a WAV file of PCM or float samples into Ogg Vorbis or Ogg Opus through the writers, as
// a run feeds them (the WAV source's blocks into the writer's chunks): what bench/compare-ogg
// times beside oggenc, opusenc and ffmpeg.
//
// Usage: bench_oggencode vorbis|opus IN.wav OUT [QUALITY-or-BITRATE]
//   the fourth argument is Vorbis's quality (-1 to 10) or Opus's bitrate in bit/s.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "encoders/opus/EncOpus.h"
#include "encoders/vorbis/EncVorbis.h"
#include "platform/acm/WaveFormat.h"
#include "sources/DecWAV.h"

using namespace sonabrix;

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fputs("usage: bench_oggencode vorbis|opus IN.wav OUT [QUALITY-or-BITRATE]\n", stderr);
        return 2;
    }
    const std::string codec = argv[1];
    std::unique_ptr<LossyWriter> writer;
    if (codec == "vorbis") {
        auto vorbis = std::make_unique<EncVorbis>();
        VorbisSetup setup;
        if (argc > 4) {
            setup.quality = std::strtod(argv[4], nullptr);
        }
        vorbis->Setup(setup);
        writer = std::move(vorbis);
    } else {
        auto opus = std::make_unique<EncOpus>();
        OpusSetup setup;
        if (argc > 4) {
            setup.bitrate = std::strtoll(argv[4], nullptr, 10);
        }
        opus->Setup(setup);
        writer = std::move(opus);
    }
    DecWAV source;
    if (source.OpenSource(argv[2]) != SourceStatus::Ok) {
        std::fprintf(stderr, "bench_oggencode: cannot read %s\n", argv[2]);
        return 1;
    }
    const auto record = source.WFXPointer();
    const WAVEFORMATEX f = ReadWaveFormat(record);
    writer->PcmRecord(record);
    int32_t chunk = 0;
    if (writer->Init(argv[3], static_cast<int32_t>(f.nSamplesPerSec),
                     static_cast<int16_t>(f.nChannels), static_cast<int16_t>(f.wBitsPerSample),
                     chunk) != WriterStatus::Ok) {
        std::fprintf(stderr, "bench_oggencode: %s\n", writer->InitFailure().c_str());
        return 1;
    }
    std::vector<uint8_t> buffer(static_cast<std::size_t>(chunk));
    for (;;) {
        int32_t delivered = 0;
        const SourceStatus status = source.Read(buffer, delivered);
        if (delivered > 0 && writer->Encode(std::span(buffer).first(
                                 static_cast<std::size_t>(delivered))) != WriterStatus::Ok) {
            std::fputs("bench_oggencode: the output could not be written\n", stderr);
            return 1;
        }
        if (status != SourceStatus::Ok || delivered <= 0) {
            break;
        }
    }
    return writer->DeInit() == WriterStatus::Ok ? 0 : 1;
}
