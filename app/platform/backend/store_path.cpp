/*
 * Checks path texts and splits them into segments before a StorePath can exist. Both factories use
 * the same check and differ only in the parity they ask for, and a bad path ends in an
 * InvalidArgument error.
 */
#include "app/platform/backend/store_path.h"

#include "app/platform/backend/store_error.h"

namespace orvane {
namespace {

constexpr int kMaxPathSegmentBytes = 1500;

// `parity`: 0 for a document path (even segment count), 1 for a collection.
QStringList checkedStoreSegments(const QString &path, const QString &kind, int parity)
{
    // Always throws, so each check below can rely on the earlier ones having passed.
    auto fail = [&](const QString &why) {
        throw StoreError(StoreCode::InvalidArgument, QStringLiteral("Invalid %1 path '%2': %3").arg(kind, path, why));
    };
    if (path.isEmpty())
        fail(QStringLiteral("the path is empty"));
    const QStringList segments = path.split(QLatin1Char('/'));
    for (const QString &segment : segments) {
        if (segment.isEmpty())
            fail(QStringLiteral("empty segment"));
        if (segment == QLatin1String(".") || segment == QLatin1String(".."))
            fail(QStringLiteral("'%1' is not a valid segment").arg(segment));
        // The length test lets "____" through, which has nothing between its underscores, while
        // "__x__" with five characters is refused.
        if (segment.size() > 4 && segment.startsWith(QLatin1String("__")) && segment.endsWith(QLatin1String("__")))
            fail(QStringLiteral("'%1' is reserved").arg(segment));
        // A UTF-16 unit is at most three bytes of UTF-8: short segments need no count.
        if (segment.size() * 3 > kMaxPathSegmentBytes && segment.toUtf8().size() > kMaxPathSegmentBytes)
            fail(QStringLiteral("a segment is longer than %1 bytes").arg(kMaxPathSegmentBytes));
    }
    // "Projects/p1" has two segments, remainder 0, and so passes as a document but not as a
    // collection.
    if (segments.size() % 2 != parity)
        fail(QStringLiteral("a %1 path has an %2 number of segments").arg(kind, parity ? QStringLiteral("odd") : QStringLiteral("even")));
    return segments;
}

} // namespace

StorePath StorePath::document(const QString &path)
{
    QStringList segments = checkedStoreSegments(path, QStringLiteral("document"), 0);
    return StorePath(path, segments);
}

StorePath StorePath::collection(const QString &path)
{
    QStringList segments = checkedStoreSegments(path, QStringLiteral("collection"), 1);
    return StorePath(path, segments);
}

QString StorePath::parentPath() const
{
    // The path is its segments joined: the parent is what comes before the last '/'.
    const qsizetype slash = m_path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : m_path.left(slash);
}

// An empty prefix contains every path. A prefix must not end in "/", because the separator is
// looked for right after it.
bool StorePath::isWithin(const QString &path, const QString &prefix)
{
    if (prefix.isEmpty() || path == prefix)
        return true;
    // The character after the prefix must be "/": "Projects/p10" starts with "Projects/p1" but
    // does not lie below it.
    return path.startsWith(prefix) && path.size() > prefix.size() && path.at(prefix.size()) == QLatin1Char('/');
}

} // namespace orvane
