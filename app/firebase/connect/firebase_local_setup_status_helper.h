#pragma once

#include <QString>

#include <optional>

namespace orvane {

struct FirebaseLocalSetupStatus {
    std::optional<QString> projectId;
    bool hasProjectId = false;
    bool authConfigured = false;
    bool remoteConfigConfigured = false;
};

// What a project's own files say of its Firebase set-up: the Firebase project
// they name and whether sign-in providers and Remote Config are set up.
class FirebaseLocalSetupStatusHelper {
public:
    // Read afresh each call, from disk or a cloud root's cache; unreadable or
    // malformed files count as absent.
    static FirebaseLocalSetupStatus inspect(const QString &projectRoot);
};

} // namespace orvane
