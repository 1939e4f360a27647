// How hard the searching encoders (IMA ADPCM, Microsoft ADPCM) work for closeness to the source.
// Every setting writes standard blocks that every decoder reads; they differ in how many
// codings a block is given before one is kept.
#pragma once

namespace sonabrix {

enum class EncoderQuality {
    Fast,    // the quickest search: the closeness of the earlier encoders at half the time
    Default, // at least as close as the other tools' encoders on every kind of signal
    Best,    // the widest search, for archives: several times slower than Default
};

} // namespace sonabrix
