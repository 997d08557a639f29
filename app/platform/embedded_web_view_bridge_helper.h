#pragma once

#include "app/platform/embedded_web_resource_error.h"

#include <QString>
#include <QVariant>

#include <optional>
#include <utility>

namespace orvane {

// The pure parts of the embedded web view's message bridge.
class EmbeddedWebViewBridgeHelper {
public:
    // (channel, text) of a message a page posted: a map with a non-empty
    // "channel" (its "message" as text, "" when absent), or the JSON text of
    // such a map. Anything else, undecodable text included, is none.
    static std::optional<std::pair<QString, QString>> parsePostedWebMessage(const QVariant &message);
    // The script run at each document's creation that defines
    // window[name].postMessage; throws ArgumentError "Invalid JavaScript
    // channel" for a name that is not one.
    static QString documentCreatedChannelScript(const QString &name);
    static bool isJavaScriptChannelName(const QString &name);
    // `status`: the engine's load error code (its network error codes are
    // negative) or the HTTP status of the failed main-frame response.
    static EmbeddedWebResourceError resourceErrorForStatus(int status);
};

} // namespace orvane
