#pragma once

namespace orvane {

// Starts loading the system's font configuration and font cache on a thread
// of its own. The first text the window lays out asks for them, and reading
// them costs the start-up several milliseconds before the first frame; begun
// at the top of main() they are ready by then. Later calls do nothing.
void prefetchFontConfiguration();

} // namespace orvane
