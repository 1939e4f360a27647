// The WAV writer fed by a mutated source: the input's file goes through a whole conversion of
// the control, to a format of the catalogue's list picked by the input (other rates among them,
// so a resampler runs), in a window of the input's choosing, with the source's metadata carried
// or dropped and an INFO field set. Checked: the run ends in Done or in an error, never both; an
// output it leaves is a whole WAV file that our reader opens with the very record the control
// says it wrote, whose markers and loops lie inside its frames; no temporary file stays beside it.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include <sonabrix/cSonabrix.h>

#include "CatalogueFormats.h"
#include "Require.h"
#include "ScratchFolder.h"
#include "platform/Bytes.h"

namespace {

using namespace sonabrix;
using fuzz::Require;

//   0..1  the output format: an index into the catalogue's list (modulo its size)
//   2     bit 0: drop the source's metadata; bit 1: set INAM
//   3     window start in 1/32 s; 4: window length in 1/16 s, 0 to the source's end
//   5..   the source file
constexpr std::size_t kFixed = 5;

struct Endings : cSonabrixEvents {
    int done = 0;
    int errors = 0;
    int aborted = 0;
    void Done() override { ++done; }
    void Error(int32_t /*number*/, const std::string& /*text*/) override { ++errors; }
    void Aborted() override { ++aborted; }
};

void CheckOutput(const std::string& path, const std::vector<uint8_t>& written) {
    cSonabrix reader;
    reader.Init();
    Require(reader.OpenFile(path) == 0, "an output left behind opens");
    Require(reader.SourceFormat() == written, "the output carries the record the control wrote");
    const int64_t frames = reader.SourceFrames();
    if (frames < 0) {
        return;
    }
    const SourceMetadata metadata = reader.Metadata();
    for (const Marker& m : metadata.markers) {
        Require(m.position <= frames, "a marker lies inside the output");
    }
    for (const Loop& l : metadata.loops) {
        Require(l.start <= l.end && l.end < frames, "a loop lies inside the output");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, std::size_t size) {
    const auto input = std::span(bytes, size);
    if (size < kFixed) {
        return 0;
    }
    const auto& folder = fuzz::ScratchFolder();
    const std::string source = fuzz::WriteScratchFile("in.wav", input.subspan(kFixed));
    const std::string destination = folder / "out.wav";
    const FormatChoice& format =
        fuzz::CatalogueFormats()[ReadLE16(input, 0) % fuzz::CatalogueFormats().size()];
    {
        cSonabrix control;
        Endings endings;
        control.Advise(endings);
        control.Init();
        control.SetFormat(format.tagName, format.formatName);
        control.KeepMetadata((input[2] & 1) == 0);
        if ((input[2] & 2) != 0) {
            control.SetInfoField("INAM", "fuzz");
        }
        control.ConvertWindow(input[3] / 32.0, input[4] / 16.0);
        control.SourceFile(source);
        control.Destination(destination);
        control.ConvertX();
        // A source that does not open raises its error, and the run that needs it one more.
        Require((endings.done == 1 && endings.errors == 0) ||
                    (endings.done == 0 && endings.errors > 0),
                "a run ends in Done or in an error, never both");
        Require(endings.aborted == 0, "a run nobody cancels is not aborted");
        if (std::filesystem::exists(destination)) {
            CheckOutput(destination, control.OutputFormat());
        } else {
            Require(endings.done == 0, "a run that is done leaves its output");
        }
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        Require(entry.path() == source || entry.path() == destination,
                "no temporary file stays beside the output");
    }
    std::filesystem::remove(destination);
    return 0;
}
