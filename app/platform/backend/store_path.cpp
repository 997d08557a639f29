#include "app/platform/backend/store_path.h"

#include "app/platform/backend/store_error.h"

namespace orvane {
namespace {

constexpr int kMaxPathSegmentBytes = 1500;

QStringList checkedStoreSegments(const QString &path, const QString &kind)
{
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
        if (segment.size() > 4 && segment.startsWith(QLatin1String("__")) && segment.endsWith(QLatin1String("__")))
            fail(QStringLiteral("'%1' is reserved").arg(segment));
        if (segment.toUtf8().size() > kMaxPathSegmentBytes)
            fail(QStringLiteral("a segment is longer than %1 bytes").arg(kMaxPathSegmentBytes));
    }
    return segments;
}

} // namespace

StorePath StorePath::document(const QString &path)
{
    QStringList segments = checkedStoreSegments(path, QStringLiteral("document"));
    if (segments.size() % 2 != 0) {
        throw StoreError(StoreCode::InvalidArgument,
                         QStringLiteral("Invalid document path '%1': a document path has an even number of segments")
                             .arg(path));
    }
    return StorePath(path, segments);
}

StorePath StorePath::collection(const QString &path)
{
    QStringList segments = checkedStoreSegments(path, QStringLiteral("collection"));
    if (segments.size() % 2 != 1) {
        throw StoreError(StoreCode::InvalidArgument,
                         QStringLiteral("Invalid collection path '%1': a collection path has an odd number of segments")
                             .arg(path));
    }
    return StorePath(path, segments);
}

QString StorePath::parentPath() const
{
    return m_segments.mid(0, m_segments.size() - 1).join(QLatin1Char('/'));
}

bool StorePath::isWithin(const QString &path, const QString &prefix)
{
    if (prefix.isEmpty() || path == prefix)
        return true;
    return path.startsWith(prefix) && path.size() > prefix.size() && path.at(prefix.size()) == QLatin1Char('/');
}

} // namespace orvane
