/*
 * Holds the checks shared by the controllers, so that bad channel names and addresses fail before
 * an engine sees them.
 */
#include "app/platform/embedded_web_view_controller.h"

#include "app/core/errors.h"

#include <QRegularExpression>

namespace orvane {

bool EmbeddedWebViewController::isValidChannelName(const QString &name)
{
    // Ends in \z because $ would also match before a trailing newline and let such a name through.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*\\z"));
    return pattern.match(name).hasMatch();
}

void EmbeddedWebViewController::checkChannelName(const QString &name)
{
    if (!isValidChannelName(name))
        throw OrvaneError(OrvaneError::Kind::Argument, QStringLiteral("Invalid JavaScript channel"));
}

QCoro::Task<void> EmbeddedWebViewController::loadRequest(const QUrl &url)
{
    if (url.scheme().isEmpty())
        throw OrvaneError(OrvaneError::Kind::Argument, QStringLiteral("Missing scheme"));
    QCoro::Task<void> loading = loadUrl(url);
    co_await std::move(loading);
}

} // namespace orvane
