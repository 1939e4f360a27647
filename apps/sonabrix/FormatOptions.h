// The output format as the command line's convert and batch name it: a tag and a format by
// name, or fields under the tag, each source's shape filling in what is not given.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <sonabrix/FormatRequest.h>

namespace sonabrix::cli {

struct FormatOptions {
    std::optional<std::string> tag;
    std::optional<std::string> format;
    // The output format by its fields, under --tag (PCM by default); the source's rate and
    // channels, and its bits where the tag holds them, where one is not given.
    std::optional<int32_t> rate;
    std::optional<int32_t> channels;
    std::optional<int32_t> bits;
    std::optional<double> bitrate; // kbit/s

    // What the library's choice takes.
    FormatRequest Request() const;
};

} // namespace sonabrix::cli
