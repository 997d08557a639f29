#pragma once

namespace orvane {

// Hands the editor package the app's clock, log, guarded zone and crash
// report. Safe to call more than once.
void installScrivetHost();

} // namespace orvane
