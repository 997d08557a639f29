/*
 * Checks how a stored file record is turned into a map and into text. Both tests build their
 * record with fileModelSample(), whose fixed UTC time makes the expected timestamps exact.
 */
#include "app/platform/backend/timestamp.h"
#include "app/platform/file_model.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace orvane;

namespace {

FileModel fileModelSample(const QString &path, const QString &content)
{
    // The 123 milliseconds at the end show that no fraction is lost: they become 1767225600123000
    // microseconds in the map, and 1767225600 seconds with 123000000 nanoseconds in the text.
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(1767225600123LL, Qt::UTC);
    return FileModel{FileModel::uidForPath(path), QStringLiteral("p1"), path, content, QStringLiteral("dart"), at};
}

} // namespace

TEST(FileModelForms, MapKeepsKeyOrderAndCarriesAStoreTimestamp)
{
    const FileModel file = fileModelSample(QStringLiteral("lib/src/app.dart"), QStringLiteral("void main() {}"));
    const auto map = file.toMap();

    QStringList keys;
    for (const auto &entry : map)
        keys.append(entry.first);
    // Alphabetical order would put content first: the map must not sort.
    EXPECT_EQ(keys, (QStringList{"uid", "projectId", "path", "content", "language", "updatedAt"}));

    // The uid is the path with each slash written as two underscores.
    EXPECT_EQ(map.at(0).second.toString(), QStringLiteral("lib__src__app.dart"));
    EXPECT_EQ(map.at(3).second.toString(), QStringLiteral("void main() {}"));
    // The type is asserted first because value<Timestamp>() returns a default value when the
    // variant holds something else.
    ASSERT_EQ(map.at(5).second.metaType(), QMetaType::fromType<Timestamp>());
    EXPECT_EQ(map.at(5).second.value<Timestamp>().microsecondsSinceEpoch(), 1767225600123000LL);
}

TEST(FileModelForms, TextFormPrintsThePairsInKeyOrder)
{
    const FileModel empty = fileModelSample(QStringLiteral("lib/empty.dart"), QString());
    EXPECT_EQ(empty.toString(),
              QStringLiteral("{uid: lib__empty.dart, projectId: p1, path: lib/empty.dart, content: , language: dart, "
                             "updatedAt: Timestamp(seconds=1767225600, nanoseconds=123000000)}"));
}
