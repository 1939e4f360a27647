// The bad inputs that the control's and the command's tests both feed in, one table: the
// fixtures' structure variants and files made on the spot (empty, cut short, absurd format
// fields, claimed sizes past the file or past 2 GiB, nested chunks, no file at all), each with
// the outcome it must have.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace sonabrix::test {

// An Error event: its number and its text.
struct EventError {
    int32_t number;
    std::string text;
    std::string Event() const { return "Error " + std::to_string(number) + " " + text; }
    std::string Line() const { return "error " + std::to_string(number) + ": " + text; }
};

// The source's facts as its "fmt " chunk stores them, unsigned; bits 0 read as 16.
struct SourceFacts {
    int64_t rate = 0;
    int64_t channels = 0;
    int64_t bits = 0;
};

struct BadInputFile {
    std::string path;
    SourceFacts facts;                       // for a file that opens
    std::optional<std::vector<uint8_t>> pcm; // a run that ends in Done: the data it must write
};

// Data that gave the decoder bytes but no audio: an error at the end of a run that started, whose
// ConvertX returns 0.
inline const EventError kNoAudio{19, "Source data decodes to no audio"};

struct BadInput {
    std::string name;
    std::function<BadInputFile(const TempDir&)> make;
    std::optional<EventError> openError; // the error opening the file raises; none: it opens
    int32_t openResult = 0;              // what OpenFile returns
    std::optional<EventError> runError;  // a file that opens: its run's error; none: Done
};

// The output format every run of these inputs is given: the structure variants' own, so their
// runs copy the data unchanged.
inline const std::string kBadInputTag = "PCM";
inline const std::string kBadInputFormat = "11.025 kHz, 16 Bit, Mono";

std::vector<BadInput> BadInputs();

} // namespace sonabrix::test
