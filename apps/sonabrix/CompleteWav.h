// Whether a file is a WAV file whose writing was completed: what a batch may leave in place
// when it resumes.
#pragma once

#include <filesystem>

namespace sonabrix::cli {

// A RIFF or RF64 WAVE file whose header sizes agree with its length: the RIFF size (RF64: the
// ds64 chunk's) is the file's length less 8, and its chunks, "fmt " and "data" among them, end
// exactly where the file ends (the last one's pad byte may be missing). A file left by a writer
// that was stopped (sizes of 0xFFFFFFFF, or fewer bytes than its header claims) is not.
bool IsCompleteWav(const std::filesystem::path& path);

} // namespace sonabrix::cli
