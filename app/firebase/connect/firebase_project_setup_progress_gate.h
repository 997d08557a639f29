#pragma once

#include <QString>

namespace orvane {

// The app projects whose Firebase connect is running, for the life of the
// process; used from the UI thread only.
class FirebaseProjectSetupProgressGate {
public:
    static void begin(const QString &projectId);
    static void end(const QString &projectId);
    static bool isActive(const QString &projectId);
};

} // namespace orvane
