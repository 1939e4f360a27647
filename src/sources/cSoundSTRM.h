// An audio source seen as a stream: opens one file and hands out its raw, still encoded data
// and the format record that describes it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace sonabrix {

class cSoundInf;

class cSoundSTRM {
public:
    virtual ~cSoundSTRM() = default;

    // The same source seen through its facts.
    virtual cSoundInf& info() = 0;
    // File extensions this source handles, without the dot.
    virtual std::vector<std::string> Extensions() const = 0;
    virtual bool EndOfStream() = 0;
    virtual bool Seekable() const = 0;
    // The format record: 18 fixed bytes and cbSize more, unchanged while the source is open.
    virtual std::span<const uint8_t> WFXPointer() const = 0;
    // 0 when opened.
    virtual int32_t OpenSource(const std::string& fileName) = 0;
    virtual int32_t CloseSource() = 0;
    // Reads up to destination.size() bytes. 0: served, more may follow; 1: not open (delivered
    // untouched); 5: the end of the data, with the bytes of this call (-1 when the file failed).
    virtual int32_t Read(std::span<uint8_t> destination, int32_t& delivered) = 0;
    // Mode 0: percent of the data (0..100); mode 1: seconds (0..Duration / 1000).
    // 0 when set, 3 when the value is outside its mode's range; 0 without effect when closed.
    virtual int32_t SeekTo(int32_t value, int32_t mode) = 0;
};

} // namespace sonabrix
