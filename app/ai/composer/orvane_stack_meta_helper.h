#pragma once

#include "app/ai/model/ai_project_records.h"
#include "app/firebase/integrations/integration_binding_model.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace orvane {

// A project's stack metadata (".orvane/stack-meta.json") and the standing
// instruction sections the agent gets for that stack. Every overlay comes
// back trimmed; one that does not apply is the empty text.
class OrvaneStackMetaHelper {
public:
    static const QString kFileRelativePath;

    // Reads the folder only to tell a Next.js app from a static site.
    static OrvaneStackMetaModel resolve(const QString &projectRoot, const QString &projectTypeId);
    // Nothing is written for a blank or cloud root. A target that leaves the root
    // (through "..", a link, or a link at the file itself) and file-system
    // failures fail with an OrvaneError.
    static QCoro::Task<void> write(OrvaneStackMetaModel meta, QString projectRoot);
    // The file's bytes: the compact JSON and one line feed.
    static QByteArray fileContent(const OrvaneStackMetaModel &meta);

    static QString webStackAgentOverlay(const OrvaneStackMetaModel &meta);
    static QString flutterWorkspaceSdkAgentOverlay(const OrvaneStackMetaModel &meta);
    static QString flutterFirebaseAgentOverlay(const OrvaneStackMetaModel &meta);
    static QString firebaseProjectScopeOverlay(const std::optional<IntegrationBindingModel> &binding);
    static QString figmaAgentOverlay();
    static QString orvaneRezererIdeFeaturesOverlay(const OrvaneStackMetaModel &meta);
};

} // namespace orvane
