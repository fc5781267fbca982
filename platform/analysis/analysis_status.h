#pragma once
// Status results of the analysis functions: 0 for success, a negative value for a failure.
// A function that fails leaves its outputs as they were.

namespace ana {

inline constexpr int kNoError = 0;
inline constexpr int kSizeError = -1;        // fewer elements than the operation needs, or a negative count
inline constexpr int kSingularError = -2;    // the least-squares system has no unique solution
inline constexpr int kArgumentError = -3;    // a missing array, abscissas not ascending, a bad interval
inline constexpr int kOutOfMemoryError = -4; // working memory could not be had

} // namespace ana
