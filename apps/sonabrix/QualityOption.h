// --quality fast|default|best, as convert and batch take it: how hard the ADPCM encoders search.
#pragma once

#include <CLI/CLI.hpp>

#include <sonabrix/EncoderQuality.h>

namespace sonabrix::cli {

void AddQualityOption(CLI::App& command, EncoderQuality& quality);

} // namespace sonabrix::cli
