/*
 * Gathers bytes in memory and passes them to a ReplacingFile batch by batch. Open starts an
 * output, Write fills the batch and empties it when full, and Finish writes the remainder and
 * commits. A fault stays in fault_ and bars further writes and the commit until the next Open.
 */
#include "encoders/lossy/EncodedOutput.h"

namespace sonabrix {

OutputFault EncodedOutput::Open(const std::string& destination) {
    Discard();
    bytes_ = 0;
    fault_ = file_.Open(destination);
    open_ = fault_ == OutputFault::None;
    if (open_) {
        batch_.reserve(kBatchBytes);
    }
    return fault_;
}

bool EncodedOutput::Write(std::span<const uint8_t> bytes) {
    if (!open_ || fault_ != OutputFault::None) {
        return false;
    }
    bytes_ += bytes.size();
    // Empties the batch before it would overflow: with 500 KiB waiting, a 20 KiB page sends the
    // 500 first and then waits alone.
    if (batch_.size() + bytes.size() > kBatchBytes && !Flush()) {
        return false;
    }
    batch_.insert(batch_.end(), bytes.begin(), bytes.end());
    return batch_.size() < kBatchBytes || Flush();
}

bool EncodedOutput::Flush() {
    // A page larger than a batch is written in pieces the file layer takes.
    std::span<const uint8_t> left = batch_;
    while (!left.empty()) {
        // The count comes back as int32_t, so a piece stops at 2^30 bytes, which that type can
        // hold.
        const std::size_t piece = std::min<std::size_t>(left.size(), 1u << 30);
        const int32_t written = FileWrite(file_.file(), left.first(piece));
        if (written != static_cast<int32_t>(piece)) {
            fault_ = OutputFaultOf(FileLastFault(file_.file()), OutputFault::WriteFailed);
            batch_.clear();
            return false;
        }
        left = left.subspan(piece);
    }
    batch_.clear();
    return true;
}

OutputFault EncodedOutput::Finish(bool beside) {
    if (!open_) {
        return fault_;
    }
    if (fault_ == OutputFault::None && Flush()) {
        fault_ = beside ? file_.CommitBeside() : file_.Commit();
    }
    // Leaves fault_ alone, so a repeated Finish returns the same result.
    Discard();
    return fault_;
}

void EncodedOutput::Discard() {
    file_.Discard();
    batch_ = {};
    open_ = false;
}

} // namespace sonabrix
