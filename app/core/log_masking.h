#pragma once

namespace orvane {

// Masks credentials in every message Qt writes (qDebug, qWarning, logging
// categories, the framework's own) before the handler that was in place
// writes it, so that no path puts a credential in the log; log() masks its
// own lines on the way. Start-up calls it first; another call while it is in
// place changes nothing. Defined beside log(), whose state it shares.
void installLogMasking();

} // namespace orvane
