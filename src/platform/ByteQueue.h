// Bytes one side has written and the other has not taken yet, in storage allocated once: a
// producer writes behind the queued bytes (Space then Commit, or Write), a consumer takes them
// from the front, always in one piece (Front then Consume, or Read). The queued bytes move to the
// front of the storage only when a producer needs the room behind them, so a queue that is
// emptied as it fills never moves a byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>

#include "platform/ZeroedBuffer.h"

namespace sonabrix {

class ByteQueue {
public:
    // A queue that holds nothing until it is given storage by assignment.
    ByteQueue() = default;
    // capacity: the most bytes the queue holds at once. The storage is allocated here, zeroed,
    // and never again.
    explicit ByteQueue(std::size_t capacity) : storage_(capacity) {}

    std::size_t Capacity() const { return storage_.size(); }
    // The bytes queued.
    std::size_t Size() const { return to_ - from_; }
    bool Empty() const { return from_ == to_; }
    // The bytes Write can still take: Capacity() - Size().
    std::size_t Room() const { return Capacity() - Size(); }

    // The queued bytes, oldest first; valid until the next call that writes or moves them.
    std::span<const uint8_t> Front() const { return storage_.span().subspan(from_, Size()); }
    // Drops the oldest `bytes` of the queue; more than Size() drops all.
    void Consume(std::size_t bytes);
    // Copies the oldest bytes into dst, as many as dst takes, and drops them; the bytes copied.
    std::size_t Read(std::span<uint8_t> dst);

    // The free storage behind the queued bytes, for a producer to write into and Commit.
    // least: when fewer bytes than `least` are free behind them, the queued bytes first move to
    // the front of the storage. The default moves them whenever they are not there already, so
    // that the span is all of Room().
    std::span<uint8_t> Space(std::size_t least = std::numeric_limits<std::size_t>::max());
    // Queues the first `bytes` of the span the last Space returned; at most its size.
    void Commit(std::size_t bytes);
    // Copies `bytes` behind the queued ones, as many as Room() allows; the bytes copied.
    std::size_t Write(std::span<const uint8_t> bytes);

    // Forgets the queued bytes.
    void Clear() { from_ = to_ = 0; }

private:
    ZeroedBuffer storage_;
    std::size_t from_ = 0; // the queued bytes are storage_[from_, to_)
    std::size_t to_ = 0;
};

} // namespace sonabrix
