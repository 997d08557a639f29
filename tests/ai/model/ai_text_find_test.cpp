#include "app/ai/model/ai_text_find.h"

#include <QString>

#include <algorithm>
#include <iterator>

#include <gtest/gtest.h>

using namespace orvane;

namespace {

const QString kKelvin(QChar(0x212A));
const QString kLongS(QChar(0x017F));
const QString kDottedI(QChar(0x0130));
const QString kLoneHigh(QChar(char16_t(0xD83D)));

// Texts where a quick search could part from Qt's answer: needles at either
// end, overlapping near misses, a needle led by a line break, letters
// outside ASCII that fold or lower onto ASCII ones, and half a surrogate.
struct FindCase {
    QString text;
    const char *needle;
};

const FindCase kCases[] = {
    {QString(), "```"},
    {QStringLiteral("``"), "```"},
    {QStringLiteral("```"), "```"},
    {QStringLiteral("a``b```c````"), "```"},
    {QStringLiteral("x\n``\n```y\n```"), "\n```"},
    {QStringLiteral("\n\n\n```"), "\n```"},
    {QStringLiteral("<!- <!-- -->"), "<!--"},
    {QStringLiteral("User-Facing Summary"), "user-facing summary"},
    {QStringLiteral("USER-FACING SUMMAR"), "user-facing summary"},
    {QStringLiteral("ORVANE-CURSOR-x orvane-Cursor-"), "orvane-cursor-"},
    {QStringLiteral("orvane-cur") + kLongS + QStringLiteral("or-shell"), "orvane-cursor-"},
    {kKelvin + QStringLiteral("elvin"), "kelvin"},
    {QStringLiteral("DES") + kDottedI + QStringLiteral("GN design"), "design"},
    {kLongS + QStringLiteral("tatus"), "status"},
    {QStringLiteral("a") + kLoneHigh + QStringLiteral("```") + kLoneHigh, "```"},
    {QStringLiteral("Terminal File opened"), "terminal file"},
    {QStringLiteral("the \u00C4rger, AwaitShell"), "awaitshell"},
    {QStringLiteral("no such thing here"), "```thinking"},
    // Case-blind searches jump to the needle's rarest unit, which may stand
    // anywhere in it; "s" and "k" are never jumped to, as units outside
    // ASCII fold onto them.
    {QStringLiteral("qqQ aQq AQQ"), "aqq"},
    {QStringLiteral("MAP maps MAPS"), "maps "},
    {QStringLiteral("x[OMITTED 3 chars] [omitted"), "[omitted"},
    {kLongS + kKelvin + QStringLiteral(" SK sk"), "sk"},
    // Needles that open on a run of one unit, after runs that break off on
    // another unit or run on longer than the needle's.
    {QStringLiteral("```dart ``x ````orvane ``orvane ```orvane-file"), "```orvane"},
    {QStringLiteral("aab aaab aaaab"), "aaab"},
    {QStringLiteral("``a```a````a"), "```a"},
    // Needles led by a letter, a quote or a fence's ticks, which are found
    // by a rarer unit further in.
    {QStringLiteral("eli elif elf elif"), "elif"},
    {QStringLiteral("\"id\" \"optionsx\"options\"\"options\""), "\"options\""},
    {QStringLiteral("```orvane-repor ``orvane-report ```orvane-report"), "```orvane-report"},
    {QStringLiteral("\n``json\n```json\n```"), "\n```json"},
    {QStringLiteral("zzabzab"), "abz"},
    {QStringLiteral("ab"), "abz"},
};

} // namespace

TEST(AiTextFindTest, CaseSensitiveSearchesGiveQtsAnswerFromEveryStart)
{
    for (const auto &c : kCases) {
        const QLatin1String needle(c.needle);
        const QString asText = QString(needle);
        for (qsizetype from = 0; from <= c.text.size() + 1; ++from) {
            SCOPED_TRACE(c.text.toStdString() + " / " + c.needle + " from " + std::to_string(from));
            EXPECT_EQ(AiTextFind::indexOf(c.text, needle, from), c.text.indexOf(needle, from));
            EXPECT_EQ(AiTextFind::indexOf(c.text, QStringView(asText), from), c.text.indexOf(asText, from));
            EXPECT_EQ(AiTextFind::lastIndexOf(c.text, needle, from), c.text.lastIndexOf(needle, from));
        }
        EXPECT_EQ(AiTextFind::lastIndexOf(c.text, needle), c.text.lastIndexOf(needle));
        EXPECT_EQ(AiTextFind::contains(c.text, needle), c.text.contains(needle));
    }
}

TEST(AiTextFindTest, CaseBlindSearchesFoldAndLowerAsQtDoes)
{
    for (const auto &c : kCases) {
        const QLatin1String needle(c.needle);
        for (qsizetype from = 0; from <= c.text.size() + 1; ++from) {
            SCOPED_TRACE(c.text.toStdString() + " / " + c.needle + " from " + std::to_string(from));
            EXPECT_EQ(AiTextFind::indexOfIgnoringCase(c.text, needle, from),
                      c.text.indexOf(needle, from, Qt::CaseInsensitive));
        }
        SCOPED_TRACE(c.text.toStdString() + " / " + c.needle);
        EXPECT_EQ(AiTextFind::containsIgnoringCase(c.text, needle), c.text.contains(needle, Qt::CaseInsensitive));
        EXPECT_EQ(AiTextFind::containsInLowerCase(c.text, needle), c.text.toLower().contains(needle));
    }
    // The two rules part where a letter folds onto ASCII but does not lower
    // onto it, and the other way round.
    EXPECT_TRUE(AiTextFind::containsIgnoringCase(kLongS + QStringLiteral("tatus"), QLatin1String("status")));
    EXPECT_FALSE(AiTextFind::containsInLowerCase(kLongS + QStringLiteral("tatus"), QLatin1String("status")));
    EXPECT_TRUE(AiTextFind::containsInLowerCase(kDottedI + QStringLiteral("f"), QLatin1String("i")));
}

// Asking for several needles at once answers as asking for each in turn,
// also where a unit lowers into ASCII.
TEST(AiTextFindTest, ContainsAnyInLowerCaseAgreesWithAskingForEachNeedle)
{
    static const QLatin1String someNeedles[] = {QLatin1String("kelvin"), QLatin1String("design")};
    static const QLatin1String otherNeedles[] = {QLatin1String("terminal file"), QLatin1String("awaitshell"),
                                                 QLatin1String("status")};
    const auto eachInTurn = [](const QString &text, const auto &needles) {
        return std::any_of(std::begin(needles), std::end(needles),
                           [&text](QLatin1String needle) { return AiTextFind::containsInLowerCase(text, needle); });
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(AiTextFind::containsAnyInLowerCase(c.text, someNeedles), eachInTurn(c.text, someNeedles));
        EXPECT_EQ(AiTextFind::containsAnyInLowerCase(c.text, otherNeedles), eachInTurn(c.text, otherNeedles));
    }
}

// The first-letter filter must give the answer of trying every prefix:
// upper-case first letters, first units that fold onto ASCII, prefixes led
// by punctuation, and texts shorter than every prefix.
TEST(AiTextFindTest, StartsWithAnyIgnoringCaseAgreesWithTryingEveryPrefix)
{
    static const QLatin1String prefixes[] = {QLatin1String("status:"), QLatin1String("kanban"),
                                             QLatin1String("```"), QLatin1String("<!--"), QLatin1String("done:")};
    const QString texts[] = {
        QString(),
        QStringLiteral("STATUS: ok"),
        kLongS + QStringLiteral("tatus: ok"),
        kKelvin + QStringLiteral("anban"),
        QStringLiteral("```dart"),
        QStringLiteral("<!-- x"),
        QStringLiteral("Done: it"),
        QStringLiteral("do"),
        QStringLiteral("pending: x"),
        kDottedI + QStringLiteral("tem"),
    };
    for (const QString &text : texts) {
        const bool any = std::any_of(std::begin(prefixes), std::end(prefixes), [&](QLatin1String prefix) {
            return text.startsWith(prefix, Qt::CaseInsensitive);
        });
        EXPECT_EQ(AiTextFind::startsWithAnyIgnoringCase(text, prefixes), any) << text.toStdString();
    }
}
