/*
 * Sorts the walk's files into those to convert and those to skip. What is plainly not audio is
 * skipped as it comes; the others wait under their folder until FolderDone, because a clash of
 * output names shows only once the whole folder is known. FolderDone must therefore follow the
 * folder's last File call.
 */
#include "SourceListing.h"

#include "OutputName.h"

namespace sonabrix::cli {
namespace fs = std::filesystem;

SourceListing::SourceListing(fs::path in, std::string outputExtension, FileSpool& files,
                             BatchReport& report)
    : in_(std::move(in)), extension_(std::move(outputExtension)), files_(files), report_(report) {}

void SourceListing::File(const fs::path& relative, uint64_t bytes) {
    Pending file{relative, bytes, claims_.Of((in_ / relative).string())};
    if (file.claim.kind == SourceClaim::Kind::NotAudio &&
        !claims_.NamedAsAudio(relative.filename().string())) {
        Skip(file, SkipReason::NotAudio, "not audio");
        return;
    }
    // The key must equal the path FolderDone gets: "a/b.wav" waits under "a", a file at the top
    // under the empty path.
    pending_[relative.parent_path()].push_back(std::move(file));
}

void SourceListing::FolderDone(const fs::path& folder) {
    const auto found = pending_.find(folder);
    if (found == pending_.end()) {
        return;
    }
    // byOutput points into this vector, so it must not change while the map is in use.
    const std::vector<Pending> pending = std::move(found->second);
    pending_.erase(found);
    // The sources of each output name, in the order the walk met them.
    std::map<fs::path, std::vector<const Pending*>> byOutput;
    for (const Pending& file : pending) {
        byOutput[OutputPathOf(file.relative, extension_)].push_back(&file);
    }
    for (const Pending& file : pending) {
        const fs::path output = OutputPathOf(file.relative, extension_);
        const auto& sharing = byOutput.at(output);
        // Tested before the missing library, so a source that no library reads still makes its
        // namesake a clash.
        if (sharing.size() > 1) {
            // Of three sources sharing a name, the first is told of the second, the other two of
            // the first.
            const Pending* other = sharing.front() == &file ? sharing[1] : sharing.front();
            Skip(file, SkipReason::NameClash,
                 "would overwrite " + output.string() + " made from " + other->relative.string());
        } else if (file.claim.kind == SourceClaim::Kind::NoLibrary) {
            Skip(file, SkipReason::NoSource,
                 "no installed source reads it (" + file.claim.missing + ")");
        } else {
            // After one failed Add the flag stays false and no later file is offered.
            spooled_ = spooled_ && files_.Add(file.relative.string(), file.bytes);
        }
    }
}

void SourceListing::Skip(const Pending& file, SkipReason reason, std::string text) {
    ++skipped_;
    FileRecord record;
    record.path = file.relative.string();
    record.outcome = Outcome::Skipped;
    record.skipReason = reason;
    record.skipText = std::move(text);
    record.inputBytes = file.bytes;
    report_.Add(record);
}

} // namespace sonabrix::cli
