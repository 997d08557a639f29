/*
 * Checks literal search over a rope, both the full search and the rescan after an edit, against a
 * slow reference that compares one character at a time. The random test keeps one list of matches
 * alive across many edits. At each step it compares the old and new trees, hands the difference
 * and the old matches to the rescan, and requires the same list from a full search and from the
 * reference. A second test pins the offsets that the difference reports, since the rescan is built
 * on them.
 */
#include "scrivet/find/text_search.h"

#include <gtest/gtest.h>

#include <random>

using namespace orvane;

namespace {

// The plain definition: decode, compare character by character with the
// script engines' case-blind rule, take the leftmost match, go on after it.
std::vector<TextMatch> findNaiveMatches(const QString &text, const QString &query, bool caseSensitive)
{
    // Offsets count code points, so U+1F600 advances a match by one although QString stores it as
    // two units.
    auto scalars = [](const QString &s) {
        std::vector<char32_t> out;
        for (const char32_t c : s.toUcs4())
            out.push_back(c);
        return out;
    };
    // Folding must stay one character to one character. "ß" uppercases to "SS" and so stays
    // itself, and U+017F, whose upper case is the ASCII "S", is kept apart from "s".
    auto fold = [caseSensitive](char32_t c) -> char32_t {
        if (caseSensitive || c > 0xFFFF)
            return c;
        const QString upper = QString(QChar(char16_t(c))).toUpper();
        if (upper.size() != 1 || (c >= 128 && upper[0].unicode() < 128))
            return c;
        return upper[0].unicode();
    };
    const auto t = scalars(text);
    const auto q = scalars(query);
    std::vector<TextMatch> out;
    // An empty query would match at every step and advance by zero, so the loop below would not
    // end.
    if (q.empty())
        return out;
    size_t i = 0;
    // Adding on the left avoids an unsigned subtraction, which would wrap when the query is longer
    // than the text.
    while (i + q.size() <= t.size()) {
        size_t k = 0;
        while (k < q.size() && fold(t[i + k]) == fold(q[k]))
            ++k;
        if (k == q.size()) {
            out.push_back({qint64(i), qint64(i + q.size())});
            // Matches do not overlap: "aa" in "aaa" gives {0, 2} and leaves the last "a" out.
            i += q.size();
        } else {
            ++i;
        }
    }
    return out;
}

RopeTree findSearchTree(const QString &text) { return RopeTree::fromUtf8(text.toStdString()); }

} // namespace

// Texts of many leaves, so matches cross leaf boundaries; each edit's
// rescan must equal a full search and the plain definition.
TEST(TextSearchTest, IncrementalRescanEqualsFullSearchAfterRandomEdits)
{
    // The fixed seed gives the same texts and edits on every run, so a reported round and step can
    // be reproduced.
    std::mt19937 rng(2026);
    const QString alphabet[] = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("B"),
                                QStringLiteral("\n"), QStringLiteral("\u00E9"), QStringLiteral("\u00C9"),
                                QStringLiteral("\U0001F600")};
    auto randomText = [&](int n) {
        QString s;
        for (int i = 0; i < n; ++i)
            s += alphabet[rng() % 7];
        return s;
    };
    const QString queries[] = {QStringLiteral("a"),  QStringLiteral("ab"), QStringLiteral("aa"),
                               QStringLiteral("aba"), QStringLiteral("\u00E9b"), QStringLiteral("\U0001F600a"),
                               QStringLiteral("bAb")};
    int edits = 0;
    // Seven queries and two case modes share no factor, so 28 rounds run each pairing exactly
    // twice.
    for (int round = 0; round < 28; ++round) {
        const LiteralPattern pattern(queries[round % 7], round % 2 == 0);
        // A narrow alphabet makes long runs of matches that overlap.
        QString text = randomText(2000 + int(rng() % 9000));
        RopeTree tree = findSearchTree(text);
        std::vector<TextMatch> matches = TextSearch::findAll(tree, pattern);
        ASSERT_EQ(matches, findNaiveMatches(text, queries[round % 7], round % 2 == 0)) << round;
        for (int step = 0; step < 40; ++step, ++edits) {
            const qint64 len = tree.lenChars();
            const qint64 at = qint64(rng() % quint64(len + 1));
            // Capping at len - at keeps the removal inside the text. One draw in three may cut up
            // to 2999 characters, the others at most 3.
            const qint64 cut = std::min<qint64>(len - at, rng() % 3 == 0 ? qint64(rng() % 3000) : qint64(rng() % 4));
            const QString inserted = randomText(rng() % 4 == 0 ? int(rng() % 5000) : int(rng() % 4));
            const RopeTree next = tree.removed(at, at + cut).inserted(at, inserted.toStdString());
            // Read back from the rope, because at and cut count characters while QString indexes
            // count an emoji twice.
            text = QString::fromStdString(next.text());
            const TextDifference change = TextSearch::difference(tree, next);
            // The old matches are in offsets of the old tree, so tree may be replaced only after
            // the difference and the rescan. The result feeds the next step, which also exposes
            // errors that build up.
            matches = TextSearch::rescan(next, change, matches, pattern);
            tree = next;
            ASSERT_EQ(matches, TextSearch::findAll(tree, pattern)) << "round " << round << " step " << step;
            ASSERT_EQ(matches, findNaiveMatches(text, queries[round % 7], round % 2 == 0));
        }
    }
    EXPECT_EQ(edits, 28 * 40);
}

TEST(TextSearchTest, DifferenceFindsTheChangedStretchInWholeCharacters)
{
    struct Case {
        QString before;
        QString after;
        bool changed;
        // Half-open stretches with a common start: oldEnd is an offset in before, newEnd in after.
        // "abc" to "abXc" gives 2..2 and 2..3.
        qint64 start, oldEnd, newEnd;
    };
    // In "aa" to "aaa" the new letter could be any of the three. The shared start is taken as long
    // as possible, so the change lies at 2.
    const Case cases[] = {
        {QStringLiteral("abc"), QStringLiteral("abc"), false, 0, 0, 0},
        {QStringLiteral("abc"), QStringLiteral("abXc"), true, 2, 2, 3},
        {QStringLiteral("aa"), QStringLiteral("aaa"), true, 2, 2, 3},
        {QStringLiteral("abc"), QStringLiteral(""), true, 0, 3, 0},
        // The two characters share their first byte; the change starts at the
        // character, not at the byte.
        {QStringLiteral("x\u00E9y"), QStringLiteral("x\u00E8y"), true, 1, 2, 2},
        {QStringLiteral("\U0001F600\U0001F601"), QStringLiteral("\U0001F600\U0001F602"), true, 1, 2, 2},
        {QStringLiteral("\u00E9z"), QStringLiteral("\u00E8z"), true, 0, 1, 1},
    };
    for (const Case &c : cases) {
        const TextDifference d = TextSearch::difference(findSearchTree(c.before), findSearchTree(c.after));
        EXPECT_EQ(d.changed, c.changed) << c.after.toStdString();
        if (!c.changed)
            continue;
        EXPECT_EQ(d.start, c.start) << c.after.toStdString();
        EXPECT_EQ(d.oldEnd, c.oldEnd) << c.after.toStdString();
        EXPECT_EQ(d.newEnd, c.newEnd) << c.after.toStdString();
    }
    // A large text edited in the middle shares almost every node; the
    // difference still lands on the edit.
    QString big;
    for (int i = 0; i < 20000; ++i)
        big += QStringLiteral("line %1 \u00E9\n").arg(i);
    const RopeTree a = findSearchTree(big);
    const qint64 at = a.lineToChar(12345);
    // The inserted five bytes are two characters, an emoji and "!", hence at + 2 for the new end.
    const TextDifference d = TextSearch::difference(a, a.inserted(at, "\xF0\x9F\x98\x80!"));
    EXPECT_EQ(d.start, at);
    EXPECT_EQ(d.oldEnd, at);
    EXPECT_EQ(d.newEnd, at + 2);
}
