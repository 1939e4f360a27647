// What the control's tests share: a sink that writes every event down, generated WAV files, and
// the check that a written WAV file's header agrees with its length.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <sonabrix/cSonabrix.h>

namespace sonabrix::test {

// Writes each event as text: "Progress 42", "Done", "Aborted", "Error 1 Empty source file",
// "TagCodecs PCM" (names cut at their first NUL; `rawNames` keeps the whole areas).
struct RecordingSink : cSonabrixEvents {
    std::vector<std::string> events;
    std::vector<std::string> rawNames;
    std::function<void(int32_t)> onProgress;
    std::function<void()> onDone;

    void Progress(int32_t percent) override;
    void Done() override;
    void Aborted() override;
    void Error(int32_t number, const std::string& description) override;
    void TagCodecs(const std::string& name) override;
    void TagFormats(const std::string& name) override;

    // The events other than Progress, in order.
    std::vector<std::string> Endings() const;
    int ProgressCount() const;
};

// A PCM WAV file of `seconds` of a changing pattern at the given format.
std::vector<uint8_t> PcmWav(uint32_t rate, uint16_t channels, uint16_t bits, double seconds);

// True when the file is a RIFF WAVE file whose RIFF size is its length - 8 and whose data chunk
// (with its pad byte) ends at the end of the file.
bool HeaderAgreesWithLength(const std::string& path);

// The data chunk's bytes of a WAV file.
std::vector<uint8_t> DataOf(const std::string& path);

} // namespace sonabrix::test
