#pragma once
// The hard cases, each beside its target: parts partly hidden by clutter,
// small templates, small instances, parts over the picture's border and
// false alarms on object-free scenes.

namespace bench {

// `scenes` per case (the false alarms take four times as many).
void run_hard_cases(int scenes);

} // namespace bench
