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
#include "sources/DecWAV.h"

using namespace sonabrix;

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fputs("usage: bench_oggencode vorbis|opus IN.wav OUT [QUALITY-or-BITRATE]\n", stderr);
        return 2;
    }
    const std::string codec = argv[1];
    std::unique_ptr<LossyWriter> writer;
    ContainerSettings settings;
    if (codec == "vorbis") {
        writer = std::make_unique<EncVorbis>();
        if (argc > 4) {
            settings.vbrQuality = std::strtod(argv[4], nullptr);
        }
    } else {
        writer = std::make_unique<EncOpus>();
        if (argc > 4) {
            settings.bitrate = std::strtoll(argv[4], nullptr, 10);
        }
    }
    DecWAV source;
    if (source.OpenSource(argv[2]) != SourceStatus::Ok) {
        std::fprintf(stderr, "bench_oggencode: cannot read %s\n", argv[2]);
        return 1;
    }
    WriterRun run;
    run.pcm = source.Format();
    run.settings = settings;
    writer->Prepare(std::move(run));
    int32_t chunk = 0;
    if (writer->Init(argv[3], source.Format(), chunk) != WriterStatus::Ok) {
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
