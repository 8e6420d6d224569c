#pragma once

// The numerical thresholds that every part of the solver shares, so that the quick consistency
// check and the ordered conflict search agree on what counts as a contradiction.
//
// Coordinates are points, a few thousand at most, and the coefficients are small numbers
// (1, 0.5, a multiplier), so rounding error stays many orders of magnitude below a millionth of
// a point. A disagreement smaller than that is rounding; anything larger is a real conflict.

#include <cmath>

namespace layout::tolerance {

// A row whose part outside the span of the rows before it is smaller than this, relative to
// its own length, adds no rank.
inline constexpr double rank = 1e-9;

// Coefficients smaller than this after like terms are merged count as zero.
inline constexpr double coefficient = 1e-12;

// Largest disagreement between a row's constant and what the other rows imply that still counts
// as agreement; scale is the size of the numbers that were combined.
inline double residual(double scale) { return 1e-6 + 1e-9 * std::abs(scale); }

}
