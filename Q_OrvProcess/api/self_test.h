#pragma once
// The built-in self-check behind Q_OrvProcess::test().

namespace orv {

// Number of checks in run_self_test().
constexpr int kSelfTestChecks = 7;

// Draws synthetic scenes with a known pose and checks, in order: the object
// is found within 0.5 px; its angle within 0.5 degrees and scale within 1 %;
// a second search returns the same result; an inverted copy is rejected
// with positive 1; and found with positive 0; an object-free scene gives no
// match; an empty image is refused. Returns how many passed.
int run_self_test();

} // namespace orv
