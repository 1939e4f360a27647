// What libsndfile reads of a WAV file's metadata, through its own API: the strings it maps the
// INFO fields to, the bext chunk, the cue points, the sampler loops and the cart chunk.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sonabrix::test {

struct SndfileCue {
    uint32_t id = 0;
    uint32_t position = 0;
    uint32_t sampleOffset = 0;
    bool operator==(const SndfileCue&) const = default;
};

struct SndfileLoop {
    std::string mode; // "forward", "backward", "alternating", "none"
    uint32_t start = 0;
    uint32_t end = 0; // as libsndfile gives it: one past the loop's last frame
    uint32_t count = 0;
    bool operator==(const SndfileLoop&) const = default;
};

struct SndfileBext {
    std::string description, originator, originatorReference, originationDate, originationTime;
    uint64_t timeReference = 0;
    uint16_t version = 0;
    int16_t loudnessValue = 0;
    std::string codingHistory;
};

struct SndfileMetadata {
    bool opened = false;
    int64_t frames = 0;
    std::map<std::string, std::string> strings; // "title", "artist", "comment", ...
    std::optional<SndfileBext> bext;
    std::vector<SndfileCue> cues;
    std::vector<SndfileLoop> loops;
    std::optional<std::string> cartTitle;
};

SndfileMetadata ReadWithLibsndfile(const std::string& path);

} // namespace sonabrix::test
