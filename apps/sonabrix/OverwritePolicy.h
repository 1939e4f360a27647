// Whether a run may replace a destination that exists. On a terminal the user is asked, unless
// -y says yes or -n says no beforehand; a script (standard input no terminal) replaces, as sox
// does, so that pipelines keep working; -n never replaces.
#pragma once

#include <string>

namespace sonabrix::cli {

enum class Replacing { Ask, Always, Never };

Replacing ReplacingPolicy(bool overwrite, bool noClobber);

// True when `destination` is not an existing regular file (a device or a FIFO is written, not
// replaced) or the policy lets the run replace it; a file kept is noted on standard error.
bool MayReplace(const std::string& destination, const std::string& shown, Replacing policy);

} // namespace sonabrix::cli
