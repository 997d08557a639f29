/*
 * Converts between the ways a cloud project's files are written (virtual "cloud:/" paths,
 * "data/<share>/code/" paths, file URLs and relative paths), builds preview addresses and turns
 * gateway errors into sentences. toProjectRelativePath strips a path down to its part inside the
 * project, and virtualFilePath puts a root in front of that result. The only thing kept between
 * calls is one read-only set of compiled patterns.
 */
#include "app/platform/cloud_workspace_helper.h"

#include "app/core/errors.h"
#include "app/platform/app_constant.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>

namespace orvane {
namespace {

// "\z" is the end of the text, as "$" is in the patterns' original form.
struct CloudPathPatterns {
    // Exactly one folder may stand between "data" and "code", and something must follow:
    // "/data/s1/code/lib/a.cpp" captures "lib/a.cpp", while "data/s1/code/" does not match.
    QRegularExpression nfsCode{QStringLiteral("^(?:/)?data/[^/]+/code/(.+)\\z")};
    // The colon must follow a file extension, so "lib/a.cpp:12:5" captures "lib/a.cpp" but
    // "Makefile:12" is left whole.
    QRegularExpression lineSuffix{QStringLiteral("^(.*\\.\\w+):(\\d+)(?::\\d+)?\\z")};
};

const CloudPathPatterns &cloudPathPatterns()
{
    // Compiled on the first call and shared from then on; C++ makes this initialization
    // thread-safe.
    static const CloudPathPatterns patterns;
    return patterns;
}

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

QString CloudWorkspaceHelper::posixPath(const QString &path)
{
    QString p = path.trimmed();
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p;
}

bool CloudWorkspaceHelper::isVirtualRoot(const QString &path)
{
    return posixPath(path).startsWith(QLatin1String("cloud:/"));
}

QString CloudWorkspaceHelper::toProjectRelativePath(const QString &path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    p = p.trimmed();
    if (p.startsWith(QLatin1String("file://"))) {
        const QUrl url(p);
        if (url.isValid() && url.isLocalFile()) {
            p = url.toLocalFile();
            p.replace(QLatin1Char('\\'), QLatin1Char('/'));
        } else {
            p = p.mid(7);
        }
    }
    const auto &patterns = cloudPathPatterns();
    if (const auto m = patterns.nfsCode.match(p); m.hasMatch()) {
        p = m.captured(1);
    } else if (p.startsWith(QLatin1String("cloud:/"))) {
        const QString rest = p.mid(p.startsWith(QLatin1String("cloud://")) ? 8 : 7);
        const qsizetype slash = rest.indexOf(QLatin1Char('/'));
        p = slash < 0 ? QString() : rest.mid(slash + 1);
    }
    qsizetype lead = 0;
    while (lead < p.size() && p.at(lead) == QLatin1Char('/'))
        ++lead;
    p = p.mid(lead);
    if (const auto m = patterns.lineSuffix.match(p); m.hasMatch())
        return m.captured(1);
    return p;
}

QString CloudWorkspaceHelper::virtualRoot(const QString &projectId)
{
    return QStringLiteral("cloud://") + projectId.trimmed();
}

QString CloudWorkspaceHelper::virtualFilePath(const QString &projectId, const QString &path)
{
    const QString relative = toProjectRelativePath(path);
    if (relative.isEmpty())
        return virtualRoot(projectId);
    return virtualRoot(projectId) + QLatin1Char('/') + relative;
}

QString CloudWorkspaceHelper::hostedPreviewUrl(qint64 version, const QString &siteName)
{
    const QString site = siteName.trimmed();
    if (site.isEmpty())
        return QString();
    return QStringLiteral("https://") + site + QLatin1Char('.') + AppConstant::hostedSitesDomain() +
           QStringLiteral("/?v=") + QString::number(version);
}

std::optional<QString> CloudWorkspaceHelper::previewWebViewUri(const QString &url, qint64 revision)
{
    const QString trimmed = url.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    QUrl parsed(trimmed, QUrl::TolerantMode);
    const QString scheme = parsed.scheme().toLower();
    // The web view would run any scheme it is given ("javascript:", "file:"),
    // and "localhost:8080" parses with the scheme "localhost".
    if (!parsed.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return std::nullopt;
    QUrlQuery query(parsed);
    if (!query.hasQueryItem(QStringLiteral("v")))
        query.addQueryItem(QStringLiteral("v"), QString::number(revision < 1 ? 1 : revision));
    // An old "r" is removed before the new one is added, so it never appears twice: "?v=3&r=4"
    // with revision 7 becomes "?v=3&r=7". With revision 0 an existing "r" stays, and a missing "v"
    // becomes 1.
    if (revision > 0) {
        query.removeAllQueryItems(QStringLiteral("r"));
        query.addQueryItem(QStringLiteral("r"), QString::number(revision));
    }
    parsed.setQuery(query);
    return parsed.toString();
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

QString CloudWorkspaceHelper::friendlyGatewayError(const QString &text)
{
    // Tested before the general markers, so a text holding both asks the user to sign in. Matching
    // is by case-sensitive substring, which lets "workspace_http_" cover any ending, such as
    // "workspace_http_502".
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

} // namespace orvane
