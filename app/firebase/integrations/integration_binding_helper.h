#pragma once

#include "app/firebase/connect/firebase_config_model.h"
#include "app/firebase/integrations/integration_binding_model.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <optional>

namespace orvane {

// A project's bindings file, ".orvane/integrations.json": the local mirror of
// its Firebase link document, read when the document cannot be or when only
// a fast local answer will do.
class IntegrationBindingHelper {
public:
    static inline const QString cachePath = QStringLiteral(".orvane/integrations.json");
    static inline const QString googleProviderId = QStringLiteral("google");

    // Empty for a blank root or a missing, unreadable or malformed file.
    static IntegrationBindingsCacheModel readCacheSync(const QString &projectRoot);
    static QCoro::Task<IntegrationBindingsCacheModel> readCache(QString projectRoot);
    // Stamps the cache with now; compact JSON and a line feed. A failed
    // write is logged by the project files and otherwise ignored.
    static QCoro::Task<void> writeCache(IntegrationBindingsCacheModel cache, QString projectRoot);
    static QCoro::Task<void> upsertBinding(IntegrationBindingModel binding, QString projectRoot);
    // Writes only when there was a "google" binding to remove.
    static QCoro::Task<void> removeBinding(QString projectRoot);
    // A connected link document becomes the "google" binding; any other
    // changes nothing.
    static QCoro::Task<void> syncFirebaseBindingFromConfig(FirebaseConfigModel config, std::optional<QString> identityId,
                                                           QString projectRoot);
    // The link document decides; the file answers only when the document
    // cannot be read. A document saying not connected gives none.
    static QCoro::Task<std::optional<IntegrationBindingModel>> linkedFirebaseBinding(QString projectId,
                                                                                     QString projectRoot);
    // The file first, then a connected document, then the Firebase project
    // the project's own files name.
    static QCoro::Task<std::optional<IntegrationBindingModel>> firebaseBinding(QString projectId, QString projectRoot);
    // The file's "google" binding when it names a project.
    static std::optional<IntegrationBindingModel> linkedFirebaseBindingSync(const QString &projectRoot);
    static FirebaseBridgeProjectResolution resolveBridgeProject(const std::optional<IntegrationBindingModel> &binding);
    // The "google" binding a connected link document stands for; none otherwise.
    static std::optional<IntegrationBindingModel> bindingFromConfig(const FirebaseConfigModel &config);
};

} // namespace orvane
