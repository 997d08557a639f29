#pragma once

#include <nlohmann/json.hpp>

#include <QString>

#include <optional>

namespace orvane {

// Gateway bodies and replies, run events and tool payloads: one JSON type
// for the whole assistant, keeping key order.
using Json = nlohmann::ordered_json;

// Text form of a reply field: a text as it is, a number or flag as its JSON
// form, absent and null as empty.
QString jsonText(const Json &object, const char *key);
QString jsonValueText(const Json &value);
// Present and not null.
bool jsonHas(const Json &object, const char *key);
// The lenient integer rule of gateway replies and run events: an integer as
// it is, another number truncated, a decimal text parsed (no trimming);
// anything else is absent.
std::optional<qint64> jsonLenientInt(const Json &value);
std::optional<qint64> jsonLenientInt(const Json &object, const char *key);
// The member when it is present, else null (no insertion, unlike operator[]).
const Json &jsonMember(const Json &object, const char *key);

Json jsonFromQString(const QString &text);
QString jsonToQString(const Json &value);

} // namespace orvane
