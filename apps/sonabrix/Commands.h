// The program's commands; each returns the process exit status.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "MetadataOptions.h"

namespace sonabrix::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitAborted = 130;

struct ConvertOptions {
    std::string source;
    std::string destination;
    std::optional<std::string> tag;
    std::optional<std::string> format;
    // The output format by its fields, under --tag (PCM by default): the source's rate and
    // channels and 16 bits where one is not given.
    std::optional<int32_t> rate;
    std::optional<int32_t> channels;
    std::optional<int32_t> bits;
    bool choose = false;
    bool dither = false; // TPDF dither where the bit depth is reduced
    int32_t start = 0;
    int32_t length = 0;
    bool raw = false;
    bool events = false;
    bool quiet = false;
    MetadataOptions metadata;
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
int Info(const std::string& file, bool json);
int Tags(const TagsOptions& options);
int Formats(const std::string& tag, bool json);
int Driver(const std::string& tag);
int Demo(const std::optional<std::string>& folder);

} // namespace sonabrix::cli
