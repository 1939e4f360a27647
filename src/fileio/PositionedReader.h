// Reads at absolute positions of a file whose length is known, or of bytes held in memory (the
// head of a stream, read before its data), refusing what lies outside them: what the header walk
// and the metadata reader read through, whichever of the two they are given.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "fileio/FileRef.h"

namespace sonabrix {

class PositionedReader {
public:
    // file: open for reading; length: its size in bytes.
    PositionedReader(FileRef& file, int64_t length) : file_(&file), length_(length) {}
    // bytes: the whole of what is read, from position 0; they must outlive the reader.
    explicit PositionedReader(std::span<const uint8_t> bytes)
        : bytes_(bytes), length_(static_cast<int64_t>(bytes.size())) {}

    int64_t length() const { return length_; }

    // Fills `out` from `at`; false, with `out` partly filled or untouched, when it does not lie
    // inside or the file fails.
    bool ReadAt(int64_t at, std::span<uint8_t> out);
    // Fills what of `out` lies inside from `at`; the rest is left as it is.
    void ReadSome(int64_t at, std::span<uint8_t> out);
    // The position just past a chunk of `size` bytes whose header starts at `at`, with its pad
    // byte; nothing when that lies past the end.
    std::optional<int64_t> After(int64_t at, uint64_t size) const;

private:
    // Reads `out` from `at`, which lies inside with all of `out`; false when the file fails.
    bool Fill(int64_t at, std::span<uint8_t> out);

    FileRef* file_ = nullptr; // none for bytes in memory
    std::span<const uint8_t> bytes_;
    int64_t length_;
};

} // namespace sonabrix
