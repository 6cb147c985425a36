// Whether the test program (and so the engine beside it) was built with
// AddressSanitizer or ThreadSanitizer, which the compiler announces through
// its own macros. Such a build runs several times slower than a plain one, by
// an amount that depends on the code path and on whatever else the machine
// is doing, so a wall-clock figure says nothing about the engine there.
//
// Tests that judge an answer by the wall clock (it came inside the clock, the
// game was not lost on time, a reply came within so many seconds) still run
// their path in these builds, which is where races and memory faults show,
// but leave the verdict on the time to the plain build: they check
// `kJudgeWallClock` before each such assertion.
#pragma once

namespace testsupport {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitizedBuild = true;
#else
inline constexpr bool kSanitizedBuild = false;
#endif

// True where a time taken by the test's wall clock may decide a verdict.
inline constexpr bool kJudgeWallClock = !kSanitizedBuild;

}  // namespace testsupport
