/*
 * Builds the --quality option from the kEncoderQualityNames table, so that a name added there is
 * accepted here too, and turns the name typed into its enum value.
 */
#include "QualityOption.h"

#include <map>
#include <string>

namespace sonabrix::cli {

void AddQualityOption(CLI::App& command, EncoderQuality& quality) {
    std::map<std::string, EncoderQuality> names;
    for (const auto& entry : kEncoderQualityNames) {
        names.emplace(entry.name, entry.quality);
    }
    command
        .add_option("--quality", quality,
                    "How hard the ADPCM encoders search: " + EncoderQualityChoices())
        ->transform(CLI::CheckedTransformer(std::move(names)));
}

} // namespace sonabrix::cli
