/*
 * Tells a host what the built-in sources make of a file, without opening it as a source. One
 * question is answered from the file's content, by asking the sources in turn, and the other from
 * the name alone, by its extension. Both go over the same list, made once with the object.
 */
#include <algorithm>
#include <filesystem>

#include <sonabrix/SourceClaim.h>

#include "fileio/FileRef.h"
#include "sources/BuiltInSources.h"

namespace sonabrix {
namespace {

SourceClaim Claim(SourceClaim::Kind kind) {
    SourceClaim claim;
    claim.kind = kind;
    return claim;
}

} // namespace

struct SourceClaims::Sources {
    std::vector<std::shared_ptr<cSoundSTRM>> list = BuiltInSources();
};

SourceClaims::SourceClaims() : sources_(std::make_unique<Sources>()) {}

SourceClaims::~SourceClaims() = default;

// The first source to claim the file decides, so the order of the list matters. A claimed file
// whose source lacks a library still names that source, along with what is missing.
SourceClaim SourceClaims::Of(const std::string& path) const {
    FileRef file = OpenFileHandle(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    if (!file.IsOpen()) {
        return Claim(SourceClaim::Kind::Unreadable);
    }
    for (const auto& source : sources_->list) {
        if (!source->Claims(file)) {
            continue;
        }
        const auto extensions = source->Extensions();
        SourceClaim claim = Claim(SourceClaim::Kind::Readable);
        claim.source = extensions.empty() ? std::string() : extensions.front();
        if (std::string missing = source->MissingLibrary(); !missing.empty()) {
            claim.kind = SourceClaim::Kind::NoLibrary;
            claim.missing = std::move(missing);
        }
        return claim;
    }
    return Claim(SourceClaim::Kind::NotAudio);
}

bool SourceClaims::NamedAsAudio(const std::string& name) const {
    std::string extension = std::filesystem::path(name).extension().string();
    if (extension.empty()) {
        return false;
    }
    // Only ASCII letters are lowered, whatever the locale, and the dot is cut off before the
    // comparison: "Take.WAV" is looked up as "wav". The sources' own extensions are compared as
    // they are, so they have to be lower case and without a dot.
    std::ranges::transform(extension, extension.begin(),
                           [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; });
    return std::ranges::any_of(sources_->list, [&](const auto& source) {
        const auto extensions = source->Extensions();
        return std::ranges::find(extensions, extension.substr(1)) != extensions.end();
    });
}

} // namespace sonabrix
