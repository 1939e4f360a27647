// The files a batch converts, picked from the walk of its input tree by their content: every
// file a source of the library claims (SourceClaims), whatever its name, and every file named
// as audio (a damaged take.wav fails as the run tells, rather than pass unseen). The rest are
// skipped with their reason, as are audio files that cannot be converted: those whose source
// lacks a codec library, and those whose output name another source of their folder gives too
// (take.flac and take.mp3 both to take.wav), which are refused both before any is written.
// Files wait for the end of their folder, so what this holds grows with the folders open in the
// walk, not with the tree.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <sonabrix/SourceClaim.h>

#include "BatchReport.h"
#include "FileSpool.h"

namespace sonabrix::cli {

class SourceListing {
public:
    // in: the input folder; outputExtension: the outputs' (OutputName.h). Files to convert go
    // to `files`, skipped ones to `report`.
    SourceListing(std::filesystem::path in, std::string outputExtension, FileSpool& files,
                  BatchReport& report);

    // The walk's visits (TreeVisitor).
    void File(const std::filesystem::path& relative, uint64_t bytes);
    void FolderDone(const std::filesystem::path& folder);

    // The files skipped so far; false once the spool took no more.
    uint64_t Skipped() const { return skipped_; }
    bool Spooled() const { return spooled_; }

private:
    struct Pending {
        std::filesystem::path relative;
        uint64_t bytes;
        SourceClaim claim;
    };
    void Skip(const Pending& file, SkipReason reason, std::string text);

    std::filesystem::path in_;
    std::string extension_;
    FileSpool& files_;
    BatchReport& report_;
    SourceClaims claims_;
    std::map<std::filesystem::path, std::vector<Pending>> pending_; // by folder
    uint64_t skipped_ = 0;
    bool spooled_ = true;
};

} // namespace sonabrix::cli
