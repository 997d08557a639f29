/*
 * Checks an arena that packs many strings into one block and hands them out as ordinary QStrings.
 * The pieces must outlive the arena, end in a NUL, and detach before a change so that no neighbour
 * in the block is overwritten. Callers add up unitsFor to size the block, but a wrong size may
 * only cost another block, never a wrong string. tailOf gives the end of a string, sharing the
 * memory of an arena piece.
 */
#include "app/core/string_arena.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <optional>

using namespace orvane;

TEST(StringArenaTest, PiecesEqualTheirSourceSitInOneBlockAndEndInANul)
{
    // The split leaves five pieces, one of them empty. The surrogate pair is one character but two
    // UTF-16 units, and sizes are counted in units.
    const QString source = QStringLiteral("alpha\nb\r\n\n") + QString(QChar(0xD83D)) + QChar(0xDE00) +
                           QStringLiteral("\n") + QString(300, QLatin1Char('x'));
    const QStringList pieces = source.split(QLatin1Char('\n'));
    qsizetype units = 0;
    for (const QString &piece : pieces)
        units += StringArena::unitsFor(piece);
    // Held in an optional so that it can be destroyed before the checks: the pieces alone must
    // keep the block alive.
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
            // Exactly one unit, the NUL, lies between neighbours. "alpha" fills units 0 to 4, its
            // NUL is 5 and "b\r" starts at 6; the next text starts at 9, so the empty piece
            // between them takes no room.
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
    // Growing in place would run over the NUL and into "second", so the piece has to move to
    // memory of its own first.
    first.append(QString(40, QLatin1Char('1')));
    second.append(QStringLiteral("!"));
    first.prepend(QStringLiteral(">"));
    second.replace(0, 1, QStringLiteral("S"));
    EXPECT_EQ(first, QStringLiteral(">first") + QString(40, QLatin1Char('1')));
    EXPECT_EQ(second, QStringLiteral("Second!"));
}

TEST(StringArenaTest, PiecesBeyondABlocksRoomOpenAnother)
{
    // The room is only a hint, and zero or a negative number is allowed. Room for 4 units holds
    // the letters of "abcd" but not its NUL, and room for 3 is used up by "ab".
    struct Case {
        qsizetype room;
        QStringList pieces;
    } cases[] = {
        {0, {QStringLiteral("a"), QString()}},
        {3, {QStringLiteral("ab"), QStringLiteral("c"), QStringLiteral("")}},
        {4, {QStringLiteral("abcd"), QStringLiteral("ab")}},
        {6, {QStringLiteral("ab"), QStringLiteral("cd"), QStringLiteral("ef"), QStringLiteral("g")}},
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
        // All pieces are changed before any is compared, so a write that spilled into a neighbour
        // would show.
        for (QString &piece : made)
            piece.append(QLatin1Char('.'));
        for (qsizetype i = 0; i < made.size(); ++i)
            EXPECT_EQ(made[i], c.pieces[i] + QLatin1Char('.')) << c.room;
    }
}

TEST(StringArenaTest, AHeadAndTailMakeOnePieceWhoseEndIsShared)
{
    StringArena arena(64);
    const QString joined = arena.add(u"Users/", u"u1");
    EXPECT_EQ(joined, QStringLiteral("Users/u1"));
    EXPECT_EQ(arena.add(u"", u"x"), QStringLiteral("x"));
    EXPECT_EQ(arena.add(u"y", u""), QStringLiteral("y"));

    QString source = QStringLiteral("Users/") + QStringLiteral("u12");
    // This string refers to the characters of source without owning them, so its tail cannot
    // simply share them.
    const QString raw = QString::fromRawData(source.constData(), source.size());
    struct Case {
        QString text;
        qsizetype units;
        QString expected;
    } cases[] = {
        {joined, 2, QStringLiteral("u1")},
        {joined, 8, joined},
        {joined, 20, joined},
        {joined, 0, QString()},
        {source, 3, QStringLiteral("u12")},
        {raw, 3, QStringLiteral("u12")},
        {QStringLiteral("Users/u3"), 2, QStringLiteral("u3")},
    };
    QStringList tails;
    for (const Case &c : cases) {
        const QString tail = StringArena::tailOf(c.text, c.units);
        EXPECT_EQ(tail, c.expected) << c.text.toStdString() << " " << c.units;
        EXPECT_EQ(tail.constData()[tail.size()], QChar(0)) << c.text.toStdString() << " " << c.units;
        tails.append(tail);
    }
    // "Users/u1" has 8 units, so its last 2 start at 8 - 2 = 6; equal addresses prove that nothing
    // was copied.
    EXPECT_EQ(tails[0].constData(), joined.constData() + 6);
    // The tails keep what they share when the texts change or go.
    source[6] = QLatin1Char('v');
    source.clear();
    EXPECT_EQ(tails[4], QStringLiteral("u12"));
    // The tail shares its end with joined, so appending must detach it instead of writing over the
    // NUL they have in common.
    tails[0].append(QLatin1Char('!'));
    EXPECT_EQ(joined, QStringLiteral("Users/u1"));
    EXPECT_EQ(tails[0], QStringLiteral("u1!"));
}
