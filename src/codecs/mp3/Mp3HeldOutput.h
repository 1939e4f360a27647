// Output a codec call gave that the caller's buffer had no room for, kept in a buffer sized once
// and handed out on the next calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace sonabrix {

class Mp3HeldOutput {
public:
    explicit Mp3HeldOutput(std::size_t capacity) : bytes_(capacity) {}

    // The whole buffer, for a codec to write into; Hold then says how much it wrote.
    std::span<uint8_t> Space() { return bytes_; }
    void Hold(std::size_t bytes);
    // Copies bytes into the buffer to hold them; at most its capacity.
    void Hold(std::span<const uint8_t> bytes);
    // Hands out as much as dst takes; the bytes written.
    std::size_t HandOut(std::span<uint8_t> dst);
    bool Empty() const { return from_ == to_; }
    void Clear() { from_ = to_ = 0; }

private:
    std::vector<uint8_t> bytes_;
    std::size_t from_ = 0;
    std::size_t to_ = 0;
};

} // namespace sonabrix
