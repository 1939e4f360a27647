/*
 * Declares the container options on a command and later hands their values to a control. Parsing
 * only fills the optionals; whether a container and its settings are accepted is learnt when they
 * are applied, where the control's exception becomes a printed error and a false result.
 */
#include "ContainerOptions.h"

#include <cmath>
#include <map>

#include <sonabrix/AutomationError.h>

#include "CommandSink.h"

namespace sonabrix::cli {

void AddContainerOptions(CLI::App& command, ContainerOptions& options) {
    command.add_option("--container", options.container,
                       "Output container where DST's extension does not say it: wav, flac, ...");
    command.add_option("--level", options.level, "FLAC compression level, 0 (fast) to 8 (small)")
        ->check(CLI::Range(0, 8));
    // The container is not known during the parse, so one range spans both scales: 10 passes here
    // even for MP3.
    command
        .add_option("--vbr-quality", options.vbrQuality,
                    "VBR quality: Vorbis -1 to 10 (oggenc -q), MP3 0 to 9 (lame -V)")
        ->check(CLI::Range(-1.0, 10.0));
    const std::map<std::string, BitrateMode> modes = {
        {"cbr", BitrateMode::CBR}, {"abr", BitrateMode::ABR}, {"vbr", BitrateMode::VBR}};
    command
        .add_option("--bitrate-mode", options.bitrateMode, "How --bitrate is kept: cbr, abr, vbr")
        ->transform(CLI::CheckedTransformer(modes));
    const std::map<std::string, OpusApplication> applications = {
        {"audio", OpusApplication::Audio},
        {"voip", OpusApplication::Voip},
        {"lowdelay", OpusApplication::LowDelay}};
    command
        .add_option("--application", options.application,
                    "What Opus tunes for: audio, voip, lowdelay")
        ->transform(CLI::CheckedTransformer(applications));
}

bool ApplyContainerOptions(cSonabrix& control, const ContainerOptions& options,
                           std::optional<double> bitrateKbps) {
    ContainerSettings settings;
    // An option that was not given is handed on as an empty optional, not as a default chosen
    // here.
    settings.flacLevel = options.level;
    settings.vbrQuality = options.vbrQuality;
    settings.bitrateMode = options.bitrateMode;
    settings.application = options.application;
    if (bitrateKbps) {
        // From kbit/s to bit/s: 88.8 becomes 88800. Rounding matters because a decimal fraction
        // times 1000 can land just below the whole number, which truncation would make one too
        // small.
        settings.bitrate = std::llround(*bitrateKbps * 1000);
    }
    try {
        control.Container(options.container.value_or(""));
        control.WriterSettings(settings);
    } catch (const AutomationError& e) {
        PrintError(e.number(), e.description());
        return false;
    }
    return true;
}

} // namespace sonabrix::cli
