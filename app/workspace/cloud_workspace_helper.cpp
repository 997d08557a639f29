/*
 * Turns the different spellings of a cloud path into one form relative to the project root, by
 * text operations alone. Slashes and file URLs are resolved first, then one root prefix is cut,
 * and leading slashes and a line suffix go last, so each step relies on the one before.
 */
#include "app/workspace/cloud_workspace_helper.h"

#include "app/ai/model/ai_text_pattern.h"

#include <QUrl>

namespace orvane {
namespace {

struct CloudPathPatterns {
    AiTextPattern nfsCode{QStringLiteral("^(?:/)?data/[^/]+/code/(.+)$")};
    // Needs a dot and an extension before the colon: "lib/a.cpp:12:5" gives "lib/a.cpp", while
    // "Makefile:12" keeps its suffix.
    AiTextPattern lineSuffix{QStringLiteral("^(.*\\.\\w+):(\\d+)(?::\\d+)?$")};
};

const CloudPathPatterns &cloudPathPatterns()
{
    static const CloudPathPatterns patterns;
    return patterns;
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

} // namespace orvane
