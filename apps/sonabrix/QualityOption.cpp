/*
 * Registers --quality so that parsing writes the matching enum value straight into the caller's
 * variable, which must therefore outlive the parse; words outside the map, such as "Fast" with a
 * capital, are usage errors.
 */
#include "QualityOption.h"

#include <map>
#include <string>

namespace sonabrix::cli {

void AddQualityOption(CLI::App& command, EncoderQuality& quality) {
    command
        .add_option("--quality", quality,
                    "How hard the ADPCM encoders search: fast, default or best")
        ->transform(CLI::CheckedTransformer(
            std::map<std::string, EncoderQuality>{{"fast", EncoderQuality::Fast},
                                                  {"default", EncoderQuality::Default},
                                                  {"best", EncoderQuality::Best}}));
}

} // namespace sonabrix::cli
