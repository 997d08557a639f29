#pragma once

namespace orvane {

// Hands the editor package the app's clock, log, crash reporter and guarded
// zone. Safe to call more than once.
void installScrivetHost();

} // namespace orvane
