// The containers the library writes, one row each: its name (what --container takes), the
// destination extensions it answers to, and how its writer is made. A new writer is its folder
// and one row in Containers.cpp.
//
//     const ContainerRow& row = ContainerForDestination("take.flac"); // the "flac" row
//     std::unique_ptr<ContainerWriter> writer = row.make();
//
// WAV is the first row and what any other name gets. Its writer carries the output format
// chosen through the codec service between runs, so the control keeps one of its own for it
// (usesChosenFormat) and makes the others anew for each run.
#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "encoders/ContainerWriter.h"

namespace sonabrix {

struct ContainerRow {
    std::string_view name;                        // "wav", "flac", "ogg", "opus", "mp3"
    std::span<const std::string_view> extensions; // without the dot, lower case
    std::string_view description;                 // "FLAC (Free Lossless Audio Codec)"
    std::unique_ptr<ContainerWriter> (*make)();   // a writer ready for Prepare and Init
    bool usesChosenFormat = false; // the output format chosen by SetFormat goes into the file
};

// Every row, WAV's first.
std::span<const ContainerRow> Containers();
// The row of that name (any case); nullptr when none has it.
const ContainerRow* ContainerNamed(std::string_view name);
// The row whose extensions hold the destination's (any case); WAV's for any other name.
const ContainerRow& ContainerForDestination(std::string_view destination);
// The containers' names as a list to show: "wav, flac, ogg".
std::string ContainerNames();

} // namespace sonabrix
