#include "app/core/string_arena.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <optional>

using namespace orvane;

TEST(StringArenaTest, PiecesEqualTheirSourceSitInOneBlockAndEndInANul)
{
    const QString source = QStringLiteral("alpha\nb\r\n\n") + QString(QChar(0xD83D)) + QChar(0xDE00) +
                           QStringLiteral("\n") + QString(300, QLatin1Char('x'));
    const QStringList pieces = source.split(QLatin1Char('\n'));
    qsizetype units = 0;
    for (const QString &piece : pieces)
        units += StringArena::unitsFor(piece);
    std::optional<StringArena> arena(std::in_place, units);
    QStringList made;
    for (const QString &piece : pieces)
        made.append(arena->add(QStringView(piece)));
    arena.reset();
    ASSERT_EQ(made, pieces);
    const QChar *previousEnd = nullptr;
    for (const QString &piece : made) {
        if (piece.isEmpty())
            continue;
        EXPECT_EQ(piece.constData()[piece.size()], QChar(0)) << piece.toStdString();
        if (previousEnd) {
            EXPECT_EQ(piece.constData(), previousEnd + 1) << piece.toStdString();
        }
        previousEnd = piece.constData() + piece.size();
    }
}

TEST(StringArenaTest, APieceChangedAfterTheArenaIsGoneChangesNoOther)
{
    QString first;
    QString second;
    {
        StringArena arena(StringArena::unitsFor(u"first") + StringArena::unitsFor(u"second"));
        first = arena.add(u"first");
        second = arena.add(u"second");
    }
    first.append(QString(40, QLatin1Char('1')));
    second.append(QStringLiteral("!"));
    first.prepend(QStringLiteral(">"));
    second.replace(0, 1, QStringLiteral("S"));
    EXPECT_EQ(first, QStringLiteral(">first") + QString(40, QLatin1Char('1')));
    EXPECT_EQ(second, QStringLiteral("Second!"));
}

TEST(StringArenaTest, PiecesBeyondTheRoomAreStringsOfTheirOwn)
{
    struct Case {
        qsizetype room;
        QStringList pieces;
    } cases[] = {
        {0, {QStringLiteral("a"), QString()}},
        {3, {QStringLiteral("ab"), QStringLiteral("c"), QStringLiteral("")}},
        {4, {QStringLiteral("abcd"), QStringLiteral("ab")}},
        {-5, {QStringLiteral("a")}},
    };
    for (const Case &c : cases) {
        QStringList made;
        {
            StringArena arena(c.room);
            for (const QString &piece : c.pieces)
                made.append(arena.add(piece));
        }
        EXPECT_EQ(made, c.pieces) << c.room;
        for (QString &piece : made)
            piece.append(QLatin1Char('.'));
        for (qsizetype i = 0; i < made.size(); ++i)
            EXPECT_EQ(made[i], c.pieces[i] + QLatin1Char('.')) << c.room;
    }
}
