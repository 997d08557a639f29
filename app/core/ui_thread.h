#pragma once

namespace orvane {

// True on the thread that runs the application's event loop, and wherever
// no application exists yet (start-up, tools without a window).
bool onUiThread();

} // namespace orvane
