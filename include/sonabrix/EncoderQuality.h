// How hard the searching encoders (IMA ADPCM, Microsoft ADPCM) work for closeness to the source.
// Every setting writes standard blocks that every decoder reads; they differ in how many
// codings a block is given before one is kept.
#pragma once

namespace sonabrix {

enum class EncoderQuality {
    Fast,    // the narrowest search, in a little over half the time of Default
    Default, // at least as close as ffmpeg's, sox's and libsndfile's encoders on every kind of
             // signal, in no more time than the fastest of them
    Best,    // the widest search, for archives, in two to three times the time of Default
};

} // namespace sonabrix
