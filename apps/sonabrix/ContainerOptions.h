// The container of convert's output and its writer's settings, named as flac, lame, oggenc and
// opusenc users know them: --container NAME where the destination's extension does not say it,
// --level 0-8 (flac -0..-8), --vbr-quality Q (oggenc -q, lame -V), --bitrate-mode cbr|abr|vbr
// and --application audio|voip|lowdelay; --bitrate is the format choice's, in kbit/s.
#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <string>

#include <sonabrix/ContainerSettings.h>
#include <sonabrix/cSonabrix.h>

namespace sonabrix::cli {

struct ContainerOptions {
    std::optional<std::string> container;
    std::optional<int32_t> level;
    std::optional<double> vbrQuality;
    std::optional<BitrateMode> bitrateMode;
    std::optional<OpusApplication> application;
};

void AddContainerOptions(CLI::App& command, ContainerOptions& options);
// Sets the container and the settings on the control; false, with the error printed, when the
// control refuses them. `bitrateKbps` is --bitrate, which a lossy container's writer takes.
bool ApplyContainerOptions(cSonabrix& control, const ContainerOptions& options,
                           std::optional<double> bitrateKbps);

} // namespace sonabrix::cli
