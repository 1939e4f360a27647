/*
 * Reads a source's shape and length from a control, whether it is open already or opened just for
 * this.
 */
#include "OpenedSource.h"

namespace sonabrix::cli {

std::optional<OpenedSource> OpenSource(cSonabrix& control, const std::string& source) {
    if (control.OpenFile(source) != 0) {
        return std::nullopt;
    }
    // Read before CloseFile, since FactsOf asks about the open source.
    const OpenedSource facts = FactsOf(control);
    control.CloseFile();
    return facts;
}

OpenedSource FactsOf(cSonabrix& control) {
    const auto fields = ReadFields(control.SourceFormat());
    const SourceShape shape{static_cast<uint32_t>(control.Info_Samplerate()),
                            static_cast<uint16_t>(control.Info_Channels()),
                            static_cast<uint16_t>(control.Info_BitsPerSample()),
                            fields ? fields->effectiveTag : uint16_t{0}};
    const int64_t frames = control.SourceFrames();
    // 22050 frames at 44100 Hz give 0.5 s. A negative frame count or a rate of 0 falls back to the
    // duration in milliseconds.
    const double seconds = frames >= 0 && shape.rate > 0 ? static_cast<double>(frames) / shape.rate
                                                         : control.Info_Duration() / 1000.0;
    return OpenedSource{shape, seconds};
}

} // namespace sonabrix::cli
