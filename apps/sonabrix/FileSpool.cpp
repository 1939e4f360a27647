/*
 * Queues path and size records in a temporary file and reads them back in order. Add appends at
 * the stream's position and keeps the totals; the first Next rewinds, after which the same
 * position serves every reader under the mutex. Add takes no lock and must be finished before Next
 * begins, since both move one shared position.
 */
#include "FileSpool.h"

#include <array>
#include <cerrno>
#include <system_error>

namespace sonabrix::cli {
namespace {

// Each entry: the size and the path's length as 8 little-endian bytes each, then the path.
constexpr std::size_t kFieldBytes = 8;

void PutField(std::array<unsigned char, 2 * kFieldBytes>& out, std::size_t at, uint64_t v) {
    for (std::size_t i = 0; i < kFieldBytes; ++i) {
        out[at + i] = static_cast<unsigned char>(v >> (8 * i));
    }
}

uint64_t FieldAt(const std::array<unsigned char, 2 * kFieldBytes>& in, std::size_t at) {
    uint64_t v = 0;
    for (std::size_t i = 0; i < kFieldBytes; ++i) {
        // Widened before the shift, because a byte promoted to int cannot be shifted by up to 56
        // bits.
        v |= static_cast<uint64_t>(in[at + i]) << (8 * i);
    }
    return v;
}

} // namespace

FileSpool::FileSpool() : file_(std::tmpfile()) {
    if (!file_) {
        throw std::system_error(errno, std::generic_category(), "no temporary file for the list");
    }
}

bool FileSpool::Add(const std::string& path, uint64_t bytes) {
    std::array<unsigned char, 2 * kFieldBytes> head{};
    PutField(head, 0, bytes);
    PutField(head, kFieldBytes, path.size());
    if (std::fwrite(head.data(), 1, head.size(), file_.get()) != head.size() ||
        std::fwrite(path.data(), 1, path.size(), file_.get()) != path.size()) {
        return false;
    }
    // Counted only once both writes are accepted, so a failed entry never enters the totals.
    ++count_;
    bytes_ += bytes;
    return true;
}

std::optional<SpooledFile> FileSpool::Next() {
    std::lock_guard lock(mutex_);
    // Rewinding once also provides the repositioning C requires between writing and reading a
    // stream.
    if (!reading_) {
        reading_ = true;
        std::rewind(file_.get());
    }
    std::array<unsigned char, 2 * kFieldBytes> head{};
    if (std::fread(head.data(), 1, head.size(), file_.get()) != head.size()) {
        return std::nullopt;
    }
    SpooledFile entry{std::string(FieldAt(head, kFieldBytes), '\0'), FieldAt(head, 0)};
    if (std::fread(entry.path.data(), 1, entry.path.size(), file_.get()) != entry.path.size()) {
        return std::nullopt;
    }
    return entry;
}

} // namespace sonabrix::cli
