#pragma once

#include "app/firebase/connect/firebase_config_model.h"

#include <QList>
#include <QMetaType>
#include <QString>

#include <optional>

namespace orvane {

// A project of the signed-in user as the account deletion lists it (the
// dashboard's loaded list, handed down through the account hooks).
struct AccountProjectRef {
    QString id;
    QString name;
    std::optional<QString> localDiskPath;
};

// The cloud project a project is linked to.
using LinkedFirebaseProject = FirebaseLinkedProjectInfo;

// What the deletion does with one project beyond removing it from the cloud.
struct DeleteAccountProjectCleanup {
    QString projectId;
    bool deleteLocalFiles = false;
    bool deleteFirebase = false;
    std::optional<QString> firebaseProjectId;

    friend bool operator==(const DeleteAccountProjectCleanup &, const DeleteAccountProjectCleanup &) = default;
};

struct DeleteAccountDialogResult {
    QList<DeleteAccountProjectCleanup> cleanups;
};

} // namespace orvane

Q_DECLARE_METATYPE(orvane::DeleteAccountDialogResult)
