#pragma once

#include "app/core/slot_table.h"

#include <QList>

#include <qcoro/qcorotask.h>

namespace orvane {

// The lower layers reach the feature folders only through the ports and slots
// that the start-up fills here: the project area's files, long-task progress,
// assistant, editor and debug sessions; the navigator's questions about the
// user, the project, the IDE and the support desk; whether a self-update
// holds the screen when the connection drops; and what is handed over when a
// signal ends the program. A slot whose feature is not there yet holds a
// stand-in that says so once in the log. Filling them again changes nothing.
class FeatureHooks {
public:
    static void install();

    // On quit: the live replies of the assistant's streaming chats go into
    // their transcripts, for at most 800 ms. Nothing when the assistant
    // never started.
    static QCoro::Task<void> flushAssistantTranscriptsForExit();

    // Every port and slot install() fills, and whether it holds something
    // now; the entry's wiring check reads them.
    static QList<SlotState> slotStates();
    // Drops the registered ports, so that a test sees only what install()
    // itself registers.
    static void clearPortsForTest();
};

} // namespace orvane
