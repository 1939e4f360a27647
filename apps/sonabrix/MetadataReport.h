// What `sonabrix info` shows of a file's metadata as lines of text.
#pragma once

#include <sonabrix/Metadata.h>

namespace sonabrix::cli {

// The metadata as text (the library's MetadataFactsJson as lines), one fact a line, on standard
// output; nothing for a file without any.
void PrintMetadata(const SourceMetadata& metadata);

// Each warning as "warning: TEXT" on standard error.
void PrintMetadataWarnings(const SourceMetadata& metadata);

// Each note as "note: TEXT" on standard error, for --verbose.
void PrintMetadataNotes(const SourceMetadata& metadata);

} // namespace sonabrix::cli
