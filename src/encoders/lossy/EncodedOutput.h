// The file a compressed writer's pages go to: gathered into batches of kBatchBytes and written
// through a ReplacingFile, so that the file takes the destination's place only at Finish and a
// failed or discarded run leaves the destination as it was.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fileio/OutputFault.h"
#include "fileio/ReplacingFile.h"

namespace sonabrix {

class EncodedOutput {
public:
    // Batches of this size keep the write calls few without holding much.
    static constexpr std::size_t kBatchBytes = 512 * 1024;

    // None, or why the file could not be created.
    OutputFault Open(const std::string& destination);
    // Takes the bytes; false once a write has failed (Fault says why), and from then on.
    bool Write(std::span<const uint8_t> bytes);
    // Writes what waits and puts the file in the destination's place, or beside it as
    // "NAME.partial.EXT" when `beside`; None, or the fault, the output then dropped.
    OutputFault Finish(bool beside);
    // Drops the output: the destination stays as it was.
    void Discard();

    bool Open() const { return open_; }
    // Bytes taken since Open, written or waiting.
    uint64_t Bytes() const { return bytes_; }
    OutputFault Fault() const { return fault_; }
    bool Replaces() const { return file_.Replaces(); }
    const std::string& Placed() const { return file_.Placed(); }

private:
    bool Flush();

    ReplacingFile file_;
    std::vector<uint8_t> batch_;
    uint64_t bytes_ = 0;
    OutputFault fault_ = OutputFault::None;
    bool open_ = false;
};

} // namespace sonabrix
