// convert's metadata options: --no-metadata, and --meta ID=VALUE for an INFO field.
#pragma once

#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace sonabrix {
class cSonabrix;
}

namespace sonabrix::cli {

struct MetadataOptions {
    bool none = false;               // write none of the source's metadata
    std::vector<std::string> fields; // "INAM=Title", in the order given
};

// Adds the options to `convert`; a --meta without a four-character id before "=" is a usage
// error.
void AddMetadataOptions(CLI::App& convert, MetadataOptions& options);

// Tells the control what the options say for its runs.
void ApplyMetadataOptions(cSonabrix& control, const MetadataOptions& options);

} // namespace sonabrix::cli
