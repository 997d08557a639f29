#pragma once

#include "app/ai/activity/ai_turn_mode_router.h"
#include "app/ai/composer/ai_reference_lookup_helper.h"
#include "app/ai/model/ai_agent_mode.h"

#include <QString>
#include <QStringList>

#include <optional>

#include <qcoro/qcorotask.h>

namespace orvane {

// What a workspace scan for the repositories a prompt names is given.
struct AiReferenceScanRequest {
    QStringList chipPaths;
    QStringList editedPaths;
    AiReferenceLookupHelper::ProjectFolders projectFolders;
    QString projectRoot;
    QString message;
};

// The two waits of an outgoing turn's preparation on work outside the
// controller: routing the turn to its mode, and the scan of the disk for the
// repositories the prompt names. The program's form (app()) routes with the
// mode router and scans on a worker; tests put slow ones on the fake clock.
class AiContextWork {
public:
    virtual ~AiContextWork() = default;

    virtual QCoro::Task<AiTurnModeRouteOutcome> routeMode(AiAgentMode composerMode, bool hasAttachments,
                                                          std::optional<AiAgentMode> stickyMode, QString text) = 0;
    // Reads the disk: never on the UI thread.
    virtual QCoro::Task<AiReferenceLookupResult> scanReferences(AiReferenceScanRequest request) = 0;

    // The program's, for the process's life.
    static AiContextWork &app();
};

} // namespace orvane
