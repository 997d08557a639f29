#pragma once

#include "app/firebase/connect/firebase_services_prefs.h"

#include <QString>

namespace orvane {

class FirebaseServicesProvisionHelper {
public:
    // The preferences under the project root; defaults (empty) when the file
    // is missing, unreadable or not a JSON object.
    static FirebaseServicesPrefs readPrefs(const QString &projectRoot);
};

} // namespace orvane
