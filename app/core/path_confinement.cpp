/*
 * Decides whether a path stays below a root folder, first by its text and then by where its links
 * lead. The resolve methods turn backslashes into slashes, clean the path and test it with
 * lexicallyBelow, then check links through isInside or canonicalExistingPart. They answer with the
 * cleaned path, not the link-resolved one; realRelative gives the resolved one, relative to the
 * real root. No state is kept, so an answer describes the file system as it was during the call.
 */
#include "app/core/path_confinement.h"

#include <QDir>
#include <QFileInfo>

namespace orvane {

namespace {

// The slash added to the root keeps "/p/ab" from counting as below "/p/a". The root is not below
// itself.
bool lexicallyBelow(const QString &root, const QString &path)
{
    const QString base = root.endsWith(u'/') ? root : root + u'/';
    return path.startsWith(base) && path.size() > base.size();
}

// The deepest existing ancestor (or the path itself) with links resolved.
QString canonicalExistingPart(const QString &path)
{
    // With /p a link to /data and /p/new not there yet, /p/new/x climbs to /p, leaves "/new/x" in
    // rest and gives /data/new/x.
    QString probe = path;
    QString rest;
    while (!probe.isEmpty()) {
        const QFileInfo info(probe);
        // A dangling link fails exists() but is still a link. Its canonical path is empty, and
        // callers refuse that empty answer; climbing past the link would treat its name as free.
        if (info.exists() || info.isSymLink()) {
            const QString canonical = info.canonicalFilePath();
            if (canonical.isEmpty())
                return QString();
            return rest.isEmpty() ? canonical : canonical + rest;
        }
        const int slash = probe.lastIndexOf(u'/');
        if (slash <= 0)
            break;
        rest.prepend(probe.mid(slash));
        probe.truncate(slash);
    }
    return path;
}

} // namespace

// An empty segment counts as dots only, which is how isSafeName comes to refuse an empty name.
bool PathConfinement::isDotsOnly(const QString &segment)
{
    for (QChar c : segment) {
        if (c != u'.')
            return false;
    }
    return true;
}

bool PathConfinement::isSafeName(const QString &name)
{
    return !isDotsOnly(name) && !name.contains(u'/') && !name.contains(u'\\');
}

bool PathConfinement::isPlainRelative(const QString &path)
{
    if (path.trimmed().isEmpty() || path.contains(QChar(0)))
        return false;
    const QString normalized = QString(path).replace(u'\\', u'/');
    if (normalized.startsWith(u'/'))
        return false;
    if (normalized.size() >= 2 && normalized.at(1) == u':' && normalized.at(0).isLetter())
        return false;
    for (const QString &segment : normalized.split(u'/', Qt::SkipEmptyParts)) {
        // Refuses ".." even where it would stay below the root, as in a/../b, which resolve
        // accepts as b.
        if (segment != QLatin1String(".") && isDotsOnly(segment))
            return false;
    }
    return true;
}

std::optional<QString> PathConfinement::resolve(const QString &root, const QString &path)
{
    // The file system ends a name at a NUL, so what is checked would not be
    // what is opened.
    if (root.trimmed().isEmpty() || path.trimmed().isEmpty() || path.contains(QChar(0)))
        return std::nullopt;
    const QString normalized = QString(path).replace(u'\\', u'/');
    for (const QString &segment : normalized.split(u'/', Qt::SkipEmptyParts)) {
        // ".." is left for cleanPath to fold; only three or more dots are refused here.
        if (segment.size() > 2 && isDotsOnly(segment))
            return std::nullopt;
    }
    const QString cleanRoot = QDir::cleanPath(QDir(root).absolutePath());
    const QString candidate = QDir::cleanPath(QDir::isAbsolutePath(normalized)
                                                  ? normalized
                                                  : cleanRoot + u'/' + normalized);
    // Under /p, a/../b has become /p/b and passes, ../q has become /q and fails, and "." is the
    // root itself and fails.
    if (!lexicallyBelow(cleanRoot, candidate))
        return std::nullopt;
    if (!isInside(cleanRoot, candidate))
        return std::nullopt;
    return candidate;
}

std::optional<QString> PathConfinement::resolveRelative(const QString &root, const QString &path, LastLink lastLink)
{
    if (root.trimmed().isEmpty() || path.trimmed().isEmpty() || path.contains(QChar(0)))
        return std::nullopt;
    const QString normalized = QString(path).replace(u'\\', u'/');
    if (normalized.startsWith(u'/'))
        return std::nullopt;
    // "C:x" and "C:/x" name another drive's folder on the systems that have
    // drives; such a name is never a project-relative path.
    if (normalized.size() >= 2 && normalized.at(1) == u':' && normalized.at(0).isLetter())
        return std::nullopt;
    for (const QString &segment : normalized.split(u'/', Qt::SkipEmptyParts)) {
        if (segment.size() > 2 && isDotsOnly(segment))
            return std::nullopt;
    }
    const QString cleanRoot = QDir::cleanPath(QDir(root).absolutePath());
    const QString candidate = QDir::cleanPath(cleanRoot + u'/' + normalized);
    if (!lexicallyBelow(cleanRoot, candidate))
        return std::nullopt;
    if (lastLink == LastLink::Follow)
        return isInside(cleanRoot, candidate) ? std::optional<QString>(candidate) : std::nullopt;
    // Only the folder has to lead inside the root, so the last name may be a link to anywhere,
    // even a dangling one.
    const QString folder = candidate.left(candidate.lastIndexOf(u'/'));
    // isInside refuses the root itself, so for a name directly in the root it is enough that the
    // root resolves.
    if (folder == cleanRoot) {
        if (canonicalExistingPart(cleanRoot).isEmpty())
            return std::nullopt;
        return candidate;
    }
    return isInside(cleanRoot, folder) ? std::optional<QString>(candidate) : std::nullopt;
}

std::optional<QString> PathConfinement::realRelative(const QString &root, const QString &path, LastLink lastLink)
{
    // Both sides are resolved, since a root reached through a link would not be a prefix of the
    // real path.
    const QString realRoot = canonicalExistingPart(QDir::cleanPath(QDir(root).absolutePath()));
    const QString cleanPath = QDir::cleanPath(path);
    QString realPath;
    if (lastLink == LastLink::Follow) {
        realPath = canonicalExistingPart(cleanPath);
    } else {
        const qsizetype slash = cleanPath.lastIndexOf(u'/');
        if (slash <= 0)
            return std::nullopt;
        const QString folder = canonicalExistingPart(cleanPath.left(slash));
        // The last name is put back unresolved, so the answer names the link and not its target.
        if (!folder.isEmpty())
            realPath = folder + cleanPath.mid(slash);
    }
    if (realRoot.isEmpty() || realPath.isEmpty() || !lexicallyBelow(realRoot, realPath))
        return std::nullopt;
    // A real root of "/" already ends with the slash; otherwise one more character is skipped so
    // that the answer starts with a name.
    return realPath.mid(realRoot.endsWith(u'/') ? realRoot.size() : realRoot.size() + 1);
}

std::optional<QString> PathConfinement::resolveWriteTarget(const QString &root, const QString &path)
{
    const auto target = resolve(root, path);
    // A link as the last name is refused even when it leads inside the root, because a write
    // through it would change its target.
    if (!target || QFileInfo(*target).isSymLink())
        return std::nullopt;
    return target;
}

bool PathConfinement::isInside(const QString &root, const QString &path)
{
    const QString cleanRoot = QDir::cleanPath(QDir(root).absolutePath());
    const QString cleanPath = QDir::cleanPath(path);
    // The text is tested first, so a path outside the root is refused even when a link would bring
    // it back inside.
    if (!lexicallyBelow(cleanRoot, cleanPath))
        return false;
    // A link inside the root may point anywhere: compare where it leads.
    const QString realRoot = canonicalExistingPart(cleanRoot);
    const QString realPath = canonicalExistingPart(cleanPath);
    if (realRoot.isEmpty() || realPath.isEmpty())
        return false;
    return lexicallyBelow(realRoot, realPath);
}

} // namespace orvane
