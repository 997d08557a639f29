#pragma once

#include "app/firebase/tooling/firebase_cli_result.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

namespace orvane {

// Runs FlutterFire for a project on disk, or, for one that lives only in the
// cloud workspace, in a temporary folder staged from the workspace whose
// results are written back to it.
class FirebaseCloudConnectFilesHelper {
public:
    // Read by FlutterFire, staged in this order.
    static const QStringList &stagedFiles();
    // Written by FlutterFire, pushed back in this order.
    static const QStringList &resultFiles();

    static QCoro::Task<FirebaseCliResult> configureFlutterfire(QString androidPackageName, QString firebaseProjectId,
                                                               QString iosBundleId, QStringList platforms,
                                                               QString projectRoot,
                                                               std::optional<QString> webAppId = std::nullopt,
                                                               std::optional<QString> windowsAppId = std::nullopt);
};

} // namespace orvane
