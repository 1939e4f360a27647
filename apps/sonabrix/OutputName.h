// Where a batch writes the output of a source: the source's relative path with its extension
// replaced by the output container's, so that take.flac, take.mp3 and take (no extension) all
// become take.wav. A source that has that extension already, in any letter case, keeps its name
// as it is (take.WAV stays take.WAV), as outputs of earlier batches are named.
#pragma once

#include <filesystem>
#include <string_view>

namespace sonabrix::cli {

// extension: the container's, without the dot ("wav").
std::filesystem::path OutputPathOf(const std::filesystem::path& source, std::string_view extension);

} // namespace sonabrix::cli
