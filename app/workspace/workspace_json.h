#pragma once

#include "app/core/ordered_json.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace orvane {

// Text in, object out: an empty or blank text and any JSON that is not an
// object give an empty object; text that is not JSON fails with a
// FormatException carrying the parser's message. A free function so that it
// can run on a background worker.
Json decodeWorkspaceJsonObject(const QString &text);
// A route's request body as an object; none, not JSON or not an object give
// an empty object (the embedded routes read their fields with defaults).
Json workspaceRequestBodyObject(const std::optional<QByteArray> &body);

} // namespace orvane
