// Which of the control's sources reads a file, told from the head of its content as the control
// tells it when it opens a file, whatever the file's name: what a host that walks a tree asks
// before it converts anything.
//
//     const SourceClaims claims;                        // once; then from any thread
//     const SourceClaim claim = claims.Of("in/take1");  // reads the file's first bytes only
//     if (claim.kind == SourceClaim::Kind::Readable) { convert it; }
#pragma once

#include <memory>
#include <string>

#include <sonabrix/Export.h>

namespace sonabrix {

struct SourceClaim {
    enum class Kind {
        Readable,   // a source claims it and can read it
        NotAudio,   // no source claims it
        NoLibrary,  // a source claims it, but a codec library it needs cannot be loaded
        Unreadable, // it cannot be opened: a run of it fails as the control tells
    };
    Kind kind = Kind::NotAudio;
    // Readable and NoLibrary: the claiming source's usual file extension, without the dot
    // ("wav", "mp3").
    std::string source;
    // NoLibrary: what is missing, as the loader tells it ("libmpg123.so.0 could not be loaded
    // (...)").
    std::string missing;
};

class SONABRIX_API SourceClaims {
public:
    // The sources a control registers, in the order it asks them.
    SourceClaims();
    ~SourceClaims();
    SourceClaims(const SourceClaims&) = delete;
    SourceClaims& operator=(const SourceClaims&) = delete;

    // The claim on the file at `path`; safe to call from several threads at once.
    SourceClaim Of(const std::string& path) const;
    // Whether the name ends in the extension of a file a source reads (".wav", ".mp3"), in any
    // letter case: a file so named that no source claims is a damaged one rather than no audio.
    bool NamedAsAudio(const std::string& name) const;

private:
    struct Sources;
    std::unique_ptr<Sources> sources_;
};

} // namespace sonabrix
