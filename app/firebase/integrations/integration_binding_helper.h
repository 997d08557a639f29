#pragma once

#include "app/firebase/integrations/integration_binding_model.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <optional>

namespace orvane {

class IntegrationBindingHelper {
public:
    // The project's Firebase link: the store's "config" link record when it
    // counts as connected, else the "google" binding of the project's
    // ".orvane/integrations.json"; none when neither links a project.
    static QCoro::Task<std::optional<IntegrationBindingModel>> linkedFirebaseBinding(QString projectId,
                                                                                     QString projectRoot);
    // The file's "google" binding when it names a project.
    static std::optional<IntegrationBindingModel> linkedFirebaseBindingSync(const QString &projectRoot);
};

} // namespace orvane
