// What the command line says of a source that did not end where its header says: one cut while
// it was read (a warning on standard error, an --events line, a field of the batch's record)
// and the part of a last frame left out (--verbose).
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>

#include <sonabrix/cSonabrix.h>

namespace sonabrix::cli {

// "premature end of in.wav: the file became shorter while it was read, after 1.250 s of the
// 4.000 s it held; the output holds the 1.250 s read". For an ending that is cutShort.
std::string CutShortText(const SourceEnding& ending, const std::string& sourceShown);

// {"event": "Warning", "warning": "source_cut", "text": ..., "held_ms": ..., "read_ms": ...}.
nlohmann::ordered_json CutShortEvent(const SourceEnding& ending, const std::string& sourceShown);

// "the source's last frame is cut: its 2 bytes are left out", for partialFrameBytes > 0.
std::string PartialFrameText(const SourceEnding& ending);

} // namespace sonabrix::cli
