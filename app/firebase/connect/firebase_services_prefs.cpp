/*
 * Converts the provisioning preferences between their struct and JSON. Reading falls back to the
 * struct's defaults for whatever is absent or of the wrong kind, and writing leaves the defaults
 * out, so both directions agree on what a missing key means. A new field needs a line in
 * fromJson() and in toJson().
 */
#include "app/firebase/connect/firebase_services_prefs.h"

namespace orvane {
namespace {

// Trimming comes before the empty check, so "  " gives nullopt and " eu " gives "eu".
std::optional<QString> prefsText(const Json &object, const char *key)
{
    const Json &value = jsonMember(object, key);
    if (value.is_null())
        return std::nullopt;
    const QString text = jsonValueText(value).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

void putPrefsText(Json &object, const char *key, const std::optional<QString> &value)
{
    if (value)
        object[key] = value->toStdString();
}

} // namespace

FirebaseServicesPrefs FirebaseServicesPrefs::fromJson(const Json &object)
{
    FirebaseServicesPrefs prefs;
    if (!object.is_object())
        return prefs;
    prefs.countryCode = prefsText(object, "countryCode");
    prefs.firestoreLocation = prefsText(object, "firestoreLocation");
    prefs.rtdbLocation = prefsText(object, "rtdbLocation");
    prefs.storageLocation = prefsText(object, "storageLocation");
    prefs.basicRegionId = prefsText(object, "basicRegionId");
    const Json &advanced = jsonMember(object, "advancedRegions");
    prefs.advancedRegions = advanced.is_boolean() && advanced.get<bool>();
    const Json &open = jsonMember(object, "openSecurityRulesUntilAuth");
    // A literal false alone clears this flag; null or the string "false" leaves it true.
    prefs.openSecurityRulesUntilAuth = !(open.is_boolean() && !open.get<bool>());
    return prefs;
}

Json FirebaseServicesPrefs::toJson() const
{
    // Starting from an object, not null, makes default preferences come out as {}.
    Json object = Json::object();
    putPrefsText(object, "countryCode", countryCode);
    putPrefsText(object, "firestoreLocation", firestoreLocation);
    putPrefsText(object, "rtdbLocation", rtdbLocation);
    putPrefsText(object, "storageLocation", storageLocation);
    putPrefsText(object, "basicRegionId", basicRegionId);
    if (advancedRegions)
        object["advancedRegions"] = true;
    if (!openSecurityRulesUntilAuth)
        object["openSecurityRulesUntilAuth"] = false;
    return object;
}

} // namespace orvane
