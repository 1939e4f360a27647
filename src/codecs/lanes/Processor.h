// What the processor this runs on can do, for the kernels that have builds for more than one.
#pragma once

namespace sonabrix::lanes {

// Whether the AVX2 builds of the kernels can run here: an x86-64 processor with AVX2.
bool HasAvx2();

} // namespace sonabrix::lanes
