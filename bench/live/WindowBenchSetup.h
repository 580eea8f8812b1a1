#pragma once

// What the benchmarks of a window on its event loop share.

namespace zkbench {

// "--seconds=N" (at least 1), else `fallback`.
int SecondsArgument(int argc, char** argv, int fallback);

// Before the QApplication: the offscreen platform unless there is a display,
// and the offscreen platform's note for every fixed-size window (it cannot
// pass size hints on) kept out of the output; other messages go to stderr.
void PrepareWindowPlatform();

}  // namespace zkbench
