// The program's commands; each returns the process exit status.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <sonabrix/EncoderQuality.h>

#include "ContainerOptions.h"
#include "FormatOptions.h"
#include "MetadataOptions.h"

namespace sonabrix::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitAborted = 130;

struct ConvertOptions : FormatOptions {
    std::string source;      // "-": standard input
    std::string destination; // "-": standard output
    bool choose = false;
    bool dither = false;                              // TPDF dither where the bit depth is reduced
    EncoderQuality quality = EncoderQuality::Default; // of the ADPCM encoders' search
    std::optional<std::string> start;                 // as typed: seconds, or m:ss(.fff)
    std::optional<std::string> length;
    bool raw = false;
    bool events = false;
    bool quiet = false;
    MetadataOptions metadata;
    bool verbose = false;
    bool overwrite = false;   // -y: replace an existing destination without asking
    bool noClobber = false;   // -n: never replace one
    bool keepPartial = false; // a cancelled run's shorter file stays beside an existing one
    ContainerOptions container;
};

struct TagsOptions {
    int32_t tag = 0;
    int32_t rate = 0;
    int32_t channels = 0;
    int32_t bits = 0;
    int32_t mode = 0;
    bool json = false;
};

int Convert(const ConvertOptions& options);
int Info(const std::vector<std::string>& files, bool json);
int Tags(const TagsOptions& options);
int Formats(const std::string& tag, bool json);
int Driver(const std::string& tag);
int Demo(const std::optional<std::string>& folder);

} // namespace sonabrix::cli
