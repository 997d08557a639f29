#pragma once

namespace orvane {

// Starts loading the system's font configuration and font cache on a thread
// of its own. The first text the window lays out asks for them, and reading
// them costs the start-up several milliseconds before the first frame; begun
// at the top of main() they are ready by then. Later calls do nothing.
void prefetchFontConfiguration();

// Starts reading the system's fonts into the application's font database on
// a thread of its own. The first label the first screen measures asks for
// the whole list, which costs the main thread about a millisecond while it
// builds that screen; the database is shared by every thread and filled
// once, so that label finds it filled or waits for the rest. Call once the
// application object exists; later calls do nothing.
void prefetchFontDatabase();

} // namespace orvane
