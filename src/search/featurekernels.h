#pragma once

#include <cstddef>
#include <cstdint>

namespace veldra {

// The distance kernels of the feature index. Each row is weightStride bytes;
// the distance of a row is the sum of the absolute byte differences to the
// sample (an L1 distance).
constexpr int weightStride = 216;

enum class DistanceKernel {
    Automatic, // the fastest one this processor runs
    Scalar,
    Sse2,
    Avx2,
};

// True when the processor runs the AVX2 kernel.
bool avx2Available();

// The kernel Automatic stands for on this processor.
DistanceKernel fastestKernel();

// Writes the distance of each of count rows to distances. A kernel the
// processor lacks falls back to the fastest one it has.
void l1Distances(const std::uint8_t* rows, std::size_t count, const std::uint8_t* sample,
    std::uint32_t* distances, DistanceKernel kernel = DistanceKernel::Automatic);

} // namespace veldra
