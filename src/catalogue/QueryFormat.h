// The format record every format enumeration of the catalogue is handed, built from the query.
#pragma once

#include "catalogue/CatalogueRecords.h"
#include "platform/acm/WaveFormat.h"

namespace sonabrix {

// The query's tag, rate, channels and bits (low 16 bits of tag and bits), block align
// bits / 8 x channels rounded half to even and bytes per second block align x rate, cbSize 0.
// Absurd channel or bit counts saturate block align and bytes per second to their fields.
WAVEFORMATEX QueryFormat(const FormatQueryRecord& query);

} // namespace sonabrix
