// The facts of a source file as one JSON object: what `sonabrix info --json` prints and the
// Python package's info() returns, made in one place so that the two cannot differ.
//
//     control.OpenFile(path);
//     const std::string json = FileFactsJson(control, path, path);
//     // {"file": ..., "file_size": ..., "sample_rate": ..., ..., "metadata": {...}}
#pragma once

#include <string>

#include <sonabrix/Export.h>
#include <sonabrix/Metadata.h>
#include <sonabrix/cSonabrix.h>

namespace sonabrix {

// The facts of the source the control has open, read from `path`: "file" (`shown`, which must
// be UTF-8: a host shows a name that is none in its own way), "file_size", "sample_rate",
// "channels", "bits_per_sample", "bitrate", "frames", "duration_ms", "duration", "tag_number",
// "tag_name", an extensible record's "valid_bits", "channel_mask" and "subformat", and
// "metadata" as MetadataFactsJson gives it. Error 91 without an open source.
SONABRIX_API std::string FileFactsJson(cSonabrix& control, const std::string& path,
                                       const std::string& shown);

// The metadata as one JSON object: "info" (fields by id, with readable names), "bext",
// "markers", "loops", "carried" and "dropped" chunks, "warnings", "notes". Its texts are the
// file's bytes, made valid UTF-8 where they are not.
SONABRIX_API std::string MetadataFactsJson(const SourceMetadata& metadata);

} // namespace sonabrix
