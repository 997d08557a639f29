#pragma once

#include <QString>

namespace orvane {

struct FirebaseLocalSetupStatus {
    QString projectId;
    bool hasProjectId = false;
    bool authConfigured = false;
    bool remoteConfigConfigured = false;
};

// What a project folder's local Firebase files say: the default project of
// ".firebaserc" and the products "firebase.json" configures.
class FirebaseLocalSetupStatusHelper {
public:
    // All false for a blank folder; unreadable or malformed files count as absent.
    static FirebaseLocalSetupStatus inspect(const QString &projectFolder);
};

} // namespace orvane
