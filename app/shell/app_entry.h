#pragma once

namespace orvane {

// The application's entry, called by the host: builds the application object,
// installs the guarded zone and the process-wide services, opens the
// 1280 by 720 window titled "Orvane Vivodur" and runs the event loop.
int runApplication(int argc, char **argv);

} // namespace orvane
