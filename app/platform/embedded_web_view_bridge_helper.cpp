/*
 * Translates between a page's script channels and the program, and names load failures.
 * documentCreatedChannelScript() builds the page side, which posts an object with a channel and a
 * message, and parsePostedWebMessage() takes the same shape apart on the program side, so the two
 * key names must stay in step. The functions keep no state and can be called in any order.
 */
#include "app/platform/embedded_web_view_bridge_helper.h"

#include "app/platform/embedded_web_view_controller.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QVariantMap>

namespace orvane {

namespace {

std::optional<std::pair<QString, QString>> webBridgeFromMap(const QVariantMap &map)
{
    const QString channel = map.value(QStringLiteral("channel")).toString();
    if (channel.isEmpty())
        return std::nullopt;
    const QVariant message = map.value(QStringLiteral("message"));
    // A missing or null message still counts as posted and gives empty text. A number such as 5
    // becomes its text, while a nested object or list has no string form in QVariant and comes out
    // empty.
    return std::make_pair(channel, message.isValid() && !message.isNull() ? message.toString() : QString());
}

} // namespace

std::optional<std::pair<QString, QString>> EmbeddedWebViewBridgeHelper::parsePostedWebMessage(const QVariant &message)
{
    // The message may arrive as a decoded map or as JSON text, and both end in webBridgeFromMap(),
    // so the same rules apply. Other variant types are refused rather than converted.
    if (message.typeId() == QMetaType::QVariantMap)
        return webBridgeFromMap(message.toMap());
    if (message.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString text = message.toString().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    // Valid JSON is not enough: [1] parses but is an array, so it is refused.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return webBridgeFromMap(doc.object().toVariantMap());
}

bool EmbeddedWebViewBridgeHelper::isJavaScriptChannelName(const QString &name)
{
    return EmbeddedWebViewController::isValidChannelName(name);
}

// The script leaves an existing window property of that name alone, so running it twice does no
// harm. Values that are not strings go through String(), and where window.chrome.webview is absent
// postMessage does nothing.
QString EmbeddedWebViewBridgeHelper::documentCreatedChannelScript(const QString &name)
{
    EmbeddedWebViewController::checkChannelName(name);
    // The name passed the check above, so it is safe inside the quotes.
    return QStringLiteral("(function(){const name='%1';if(window[name]){return;}"
                          "window[name]={postMessage:function(message){"
                          "const text=typeof message==='string'?message:String(message);"
                          "if(window.chrome&&window.chrome.webview){"
                          "window.chrome.webview.postMessage({channel:name,message:text});}}};})();")
        .arg(name);
}

EmbeddedWebResourceError EmbeddedWebViewBridgeHelper::resourceErrorForStatus(int status)
{
    using Kind = EmbeddedWebResourceError::Kind;
    struct Entry {
        int code;
        const char *name;
        Kind kind;
    };
    // The sign keeps the two number ranges apart: engine errors are negative and HTTP statuses
    // positive, so one table serves both.
    static const Entry entries[] = {
        {-7, "ERR_TIMED_OUT", Kind::timeout},
        {-118, "ERR_CONNECTION_TIMED_OUT", Kind::timeout},
        {-105, "ERR_NAME_NOT_RESOLVED", Kind::hostLookup},
        {-137, "ERR_NAME_RESOLUTION_FAILED", Kind::hostLookup},
        {-100, "ERR_CONNECTION_CLOSED", Kind::connection},
        {-101, "ERR_CONNECTION_RESET", Kind::connection},
        {-102, "ERR_CONNECTION_REFUSED", Kind::connection},
        {-103, "ERR_CONNECTION_ABORTED", Kind::connection},
        {-104, "ERR_CONNECTION_FAILED", Kind::connection},
        {-106, "ERR_INTERNET_DISCONNECTED", Kind::connection},
        {-109, "ERR_ADDRESS_UNREACHABLE", Kind::connection},
        {-200, "ERR_CERT_COMMON_NAME_INVALID", Kind::tlsHandshake},
        {-201, "ERR_CERT_DATE_INVALID", Kind::tlsHandshake},
        {-202, "ERR_CERT_AUTHORITY_INVALID", Kind::tlsHandshake},
        {-206, "ERR_CERT_REVOKED", Kind::tlsHandshake},
        {-207, "ERR_CERT_INVALID", Kind::tlsHandshake},
        {-110, "ERR_SSL_CLIENT_AUTH_CERT_NEEDED", Kind::tlsHandshake},
        {-310, "ERR_TOO_MANY_REDIRECTS", Kind::redirectLoop},
        {401, "HTTP_401", Kind::authentication},
        {407, "HTTP_407", Kind::proxyAuthentication},
        {-115, "ERR_PROXY_AUTH_REQUESTED", Kind::proxyAuthentication},
    };
    EmbeddedWebResourceError error;
    error.errorCode = status;
    for (const Entry &entry : entries) {
        if (entry.code == status) {
            error.description = QString::fromLatin1(entry.name);
            error.kind = entry.kind;
            return error;
        }
    }
    // A status not in the table keeps Kind::unknown and gets a name made from its number: 404
    // gives HTTP_404, -324 gives ERR_324 and 0 gives ERR_0.
    error.description = status > 0 ? QStringLiteral("HTTP_") + QString::number(status)
                                   : QStringLiteral("ERR_") + QString::number(-status);
    return error;
}

} // namespace orvane
