#pragma once

#include "app/core/ordered_json.h"

#include <QString>

#include <optional>

namespace orvane {

// The project's Firebase provisioning preferences, as stored in
// ".orvane/firebase-services.json".
struct FirebaseServicesPrefs {
    std::optional<QString> countryCode;
    std::optional<QString> firestoreLocation;
    std::optional<QString> rtdbLocation;
    std::optional<QString> storageLocation;
    std::optional<QString> basicRegionId;
    bool advancedRegions = false;
    bool openSecurityRulesUntilAuth = true;

    // Texts are trimmed and empty counts as absent; the two flags move off
    // their defaults only for the exact JSON literal.
    static FirebaseServicesPrefs fromJson(const Json &object);
    // Only what differs from the defaults, in the file's key order.
    Json toJson() const;

    friend bool operator==(const FirebaseServicesPrefs &, const FirebaseServicesPrefs &) = default;
};

} // namespace orvane
