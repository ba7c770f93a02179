#pragma once

// The pause before the next try of something that keeps failing: 1 s after the first failure,
// doubled after each further one up to maxSeconds, so a peer that fails at once is asked a few
// times a minute at first and then seldom, never in a tight loop.
namespace retry_pause {

// failuresBefore: the tries that failed before this one failed (0 for the first failure).
[[nodiscard]] double doubling(int failuresBefore, double maxSeconds);

} // namespace retry_pause
