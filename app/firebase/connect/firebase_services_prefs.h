#pragma once

#include <QVariantMap>

namespace orvane {

// The project's Firebase provisioning preferences, as stored in
// ".orvane/firebase-services.json". Kept as the stored map: the provisioning
// that reads its members is not part of this program yet.
struct FirebaseServicesPrefs {
    QVariantMap values;
    friend bool operator==(const FirebaseServicesPrefs &, const FirebaseServicesPrefs &) = default;
};

} // namespace orvane
