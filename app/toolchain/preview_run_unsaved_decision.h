#pragma once

namespace orvane {

// What a preview run does about unsaved editor files. The order is relied on:
// the values before prompt ask nothing, the values after runNow flush the
// pending saves first.
enum class PreviewRunUnsavedDecision { runNow, flushThenRun, prompt };

} // namespace orvane
