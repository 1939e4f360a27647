// What `sonabrix info` shows of a file's metadata: JSON members, and lines of text.
#pragma once

#include <nlohmann/json.hpp>

#include <sonabrix/Metadata.h>

namespace sonabrix::cli {

// The metadata as one JSON object: "info" (fields by id, with readable names), "bext",
// "markers", "loops", "carried" and "dropped" chunks, "warnings", "notes".
nlohmann::ordered_json MetadataJson(const SourceMetadata& metadata);

// The same as text, one fact a line, on standard output; nothing for a file without any.
void PrintMetadata(const SourceMetadata& metadata);

// Each warning as "warning: TEXT" on standard error.
void PrintMetadataWarnings(const SourceMetadata& metadata);

// Each note as "note: TEXT" on standard error, for --verbose.
void PrintMetadataNotes(const SourceMetadata& metadata);

} // namespace sonabrix::cli
