#include "app/workspace/cloud_workspace_helper.h"

#include "app/core/errors.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace orvane {

namespace {
QString cloudPathBody(const QString &path)
{
    QString p = path.trimmed();
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (p.startsWith(QLatin1String("cloud://")))
        return p.mid(8);
    if (p.startsWith(QLatin1String("cloud:/")))
        return p.mid(7);
    return QString();
}
} // namespace

QString CloudWorkspaceHelper::virtualRoot(const QString &projectId)
{
    return QStringLiteral("cloud://") + projectId.trimmed();
}

bool CloudWorkspaceHelper::isVirtualRoot(const QString &path)
{
    QString p = path.trimmed();
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p.startsWith(QLatin1String("cloud://")) || p.startsWith(QLatin1String("cloud:/"));
}

std::optional<QString> CloudWorkspaceHelper::projectIdFromRoot(const QString &path)
{
    if (!isVirtualRoot(path))
        return std::nullopt;
    const QString body = cloudPathBody(path);
    const QString first = body.section(QLatin1Char('/'), 0, 0).trimmed();
    if (first.isEmpty())
        return std::nullopt;
    return first;
}

QString CloudWorkspaceHelper::toProjectRelativePath(const QString &path)
{
    static const QRegularExpression lineSuffix(QStringLiteral(":\\d+(?::\\d+)?\\z"));
    QString p = path.trimmed();
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (p.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        p = QUrl(p).toLocalFile();
    if (isVirtualRoot(p)) {
        const QString body = cloudPathBody(p);
        const int slash = body.indexOf(QLatin1Char('/'));
        p = slash < 0 ? QString() : body.mid(slash + 1);
    }
    const QString code = machineCodeFolder;
    if (p.startsWith(code))
        p = p.mid(code.size());
    else if (p == code.chopped(1))
        p.clear();
    p.remove(lineSuffix);
    while (p.startsWith(QLatin1Char('/')))
        p.remove(0, 1);
    return p;
}

QString CloudWorkspaceHelper::friendlyGatewayError(const QString &text)
{
    if (text.contains(QLatin1String("workspace_session_missing")))
        return QStringLiteral("Sign in again to reach the cloud workspace.");
    static const char *const unreachable[] = {"TimeoutException", "timed out", "workspace_gateway_unreachable",
                                              "workspace_http_", "SocketException", "Failed host lookup",
                                              "ClientException", "HandshakeException", "tlsv1",
                                              "CERTIFICATE_VERIFY_FAILED"};
    for (const char *marker : unreachable) {
        if (text.contains(QLatin1String(marker)))
            return QStringLiteral("Cloud workspace is not reachable. Try Refresh.");
    }
    return QStringLiteral("Could not list project files.");
}

QString CloudWorkspaceHelper::friendlyGatewayError(const std::exception_ptr &error)
{
    return friendlyGatewayError(errorText(error));
}

double RunnerWaitCopy::openFraction(qint64 elapsedMs)
{
    const double x = double(elapsedMs) / 240000.0;
    if (x <= 1.0)
        return 0.18 + 0.54 * x;
    return 0.72 + 0.22 * std::clamp((x - 1.0) / 2.0, 0.0, 1.0);
}

} // namespace orvane
