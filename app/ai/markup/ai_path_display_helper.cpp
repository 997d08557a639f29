/*
 * Shortens file paths for display through a chain of text rules. forWorkspace() strips a
 * recognised project prefix, forChat() builds on it and cuts unrecognised absolute paths to their
 * tail, and uniqueAmong() compares chat forms to find a suffix that tells files apart. Paths are
 * first trimmed and turned to forward slashes, so the later rules need not handle Windows
 * separators. The compiled patterns are shared and stay constant once built.
 */
#include "app/ai/markup/ai_path_display_helper.h"

#include "app/ai/model/ai_text_pattern.h"
#include "app/platform/cloud_workspace_helper.h"

namespace orvane {
namespace {

struct PathDisplayPatterns {
    AiTextPattern absolutePath{QStringLiteral("^([A-Za-z]:[\\\\/]|/|\\\\\\\\)")};
    // Takes "/data/u1/code/lib/main.dart", with or without the first slash, and captures
    // "lib/main.dart".
    AiTextPattern nfsCodeSegment{QStringLiteral("^(?:/)?data/[^/]+/code/(.+)$")};
    // Not anchored at the start, so the folder may sit under any parent:
    // "/home/u/projects/shop/lib/a.dart" captures "lib/a.dart".
    AiTextPattern managedProjectsSegment{QStringLiteral("/projects/[^/]+/(.+)$")};
    AiTextPattern documentsExportSegment{QStringLiteral("/OrvaneRezerer/[^/]+/(.+)$"),
                                         AiTextPattern::CaseInsensitive};
};

const PathDisplayPatterns &pathDisplayPatterns()
{
    // Built on the first call and kept, so the expressions are not rebuilt for each path.
    static const PathDisplayPatterns patterns;
    return patterns;
}

QString slashed(const QString &path)
{
    QString p = path.trimmed();
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p;
}

QString withoutOneLeadingSlash(const QString &path)
{
    return path.startsWith(QLatin1Char('/')) ? path.mid(1) : path;
}

QStringList segmentsOf(const QString &path)
{
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

bool isRouteGroupSegment(const QString &segment)
{
    const QString s = segment.trimmed();
    // The size test keeps out "()", which has brackets but no name.
    return s.size() > 2 && s.startsWith(QLatin1Char('(')) && s.endsWith(QLatin1Char(')'));
}

QString lastSegments(const QStringList &segments, qsizetype k)
{
    // Callers keep k no larger than the segment count, so the start index cannot go negative.
    return segments.mid(segments.size() - k).join(QLatin1Char('/'));
}

} // namespace

bool AiPathDisplayHelper::looksLikeAbsolutePath(const QString &path)
{
    const QString p = slashed(path);
    return !p.isEmpty() && pathDisplayPatterns().absolutePath.isMatch(p);
}

QString AiPathDisplayHelper::forWorkspace(const QString &path)
{
    const QString p = slashed(path);
    if (p.isEmpty())
        return p;
    const auto &patterns = pathDisplayPatterns();
    if (const auto m = patterns.nfsCodeSegment.match(p); m.hasMatch()) {
        // An empty remainder falls through to the next rule instead of blanking the path; the
        // rules below do the same.
        if (const QString rest = m.captured(1).trimmed(); !rest.isEmpty())
            return rest;
    }
    if (CloudWorkspaceHelper::isVirtualRoot(p)) {
        if (const QString rest = CloudWorkspaceHelper::toProjectRelativePath(p).trimmed(); !rest.isEmpty())
            return rest;
    }
    for (const AiTextPattern *pattern : {&patterns.managedProjectsSegment, &patterns.documentsExportSegment}) {
        if (const auto m = pattern->match(p); m.hasMatch()) {
            if (const QString rest = m.captured(1).trimmed(); !rest.isEmpty())
                return rest;
        }
    }
    return withoutOneLeadingSlash(p);
}

QString AiPathDisplayHelper::forChat(const QString &path)
{
    const QString form = forWorkspace(path);
    if (form.isEmpty())
        return form;
    const QString input = slashed(path);
    if (!pathDisplayPatterns().absolutePath.isMatch(input))
        return form;
    // A difference means a workspace rule already removed the prefix, so the remainder is
    // project-relative and is kept whole.
    if (form != withoutOneLeadingSlash(input))
        return form;
    // No rule knew this absolute path. "C:\work\shop\main.dart" has four segments and is shown as
    // "shop/main.dart".
    const QStringList segments = segmentsOf(form);
    return segments.size() > 2 ? lastSegments(segments, 2) : segments.join(QLatin1Char('/'));
}

QString AiPathDisplayHelper::uniqueAmong(const QString &path, const QStringList &others)
{
    const QString own = forChat(path);
    if (own.isEmpty())
        return own;
    QList<QStringList> competitors;
    QStringList competitorForms;
    for (const QString &other : others) {
        if (other.trimmed().isEmpty())
            continue;
        const QString form = forChat(other);
        // An identical form is the same file listed again, not a rival.
        if (form == own || segmentsOf(form).isEmpty())
            continue;
        competitors.append(segmentsOf(form));
        competitorForms.append(form);
    }
    const QStringList segments = segmentsOf(own);
    if (segments.isEmpty())
        return own;
    const qsizetype n = segments.size();
    // A bracketed folder at or next to the end stays with its neighbour: "app/(shop)/page.tsx"
    // starts at two segments, giving "(shop)/page.tsx" rather than a bare "page.tsx".
    const bool routeGroupTail = n >= 2 && (isRouteGroupSegment(segments.last()) || isRouteGroupSegment(segments.at(n - 2)));
    // Lengthens the suffix until no rival ends the same way. For "lib/home/page.dart" against
    // "lib/shop/page.dart", "page.dart" clashes at k = 1 and "home/page.dart" is returned at k =
    // 2.
    for (qsizetype k = routeGroupTail ? 2 : 1; k <= n; ++k) {
        const QString candidate = lastSegments(segments, k);
        bool conflict = false;
        for (qsizetype i = 0; i < competitors.size() && !conflict; ++i) {
            const QStringList &rival = competitors.at(i);
            conflict = rival.size() >= k ? lastSegments(rival, k) == candidate : competitorForms.at(i) == candidate;
        }
        if (!conflict)
            return candidate;
    }
    // Reached when even the full form clashes, as "lib/a.dart" does with "pkg/lib/a.dart".
    return own;
}

QString AiPathDisplayHelper::forProjectRoot(const QString &root)
{
    const QString trimmed = root.trimmed();
    if (trimmed.isEmpty())
        return trimmed;
    const QStringList segments = segmentsOf(slashed(root));
    // A root made only of slashes has no segments and is returned as given, trimmed.
    return segments.isEmpty() ? trimmed : segments.last();
}

bool AiPathDisplayHelper::looksLikePathKey(const QString &key)
{
    static const QStringList keys{"path", "file_path", "filepath", "relative_path", "relativepath",
                                  "target_directory", "targetdirectory"};
    // Lowercasing lets camel-case keys such as "filePath" match the list.
    return keys.contains(key.trimmed().toLower());
}

} // namespace orvane
