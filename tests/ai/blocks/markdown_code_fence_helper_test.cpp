#include "app/ai/blocks/ai_markdown_code_fence_helper.h"
#include "tests/ai/qstring_printer.h"

#include <gtest/gtest.h>

using namespace orvane;

namespace {

QString fenced(const QString &code) { return QStringLiteral("```\n") + code + QStringLiteral("\n```"); }

// A one-line paragraph of exactly `length` characters holding `mark` and
// nothing else that looks like code.
QString lineOf(int length, const QString &mark)
{
    QString line = QStringLiteral("value ") + mark + QLatin1Char(' ');
    while (line.size() < length)
        line += QLatin1Char('x');
    return line.left(length);
}

} // namespace

// Where a single line turns into a fenced block: braces from 48 characters,
// "=>" and ");" from 40.
TEST(MarkdownCodeFenceHelperTest, OneLineIsFencedFromItsThreshold)
{
    struct Case {
        int length;
        QString mark;
        bool fences;
    } cases[] = {
        {47, QStringLiteral("{ }"), false}, {48, QStringLiteral("{ }"), true}, {39, QStringLiteral("=>"), false},
        {40, QStringLiteral("=>"), true},   {39, QStringLiteral(");"), false}, {40, QStringLiteral(");"), true},
        // Braces short of 48 still count through "=>".
        {44, QStringLiteral("{ => }"), true},
    };
    for (const Case &c : cases) {
        const QString line = lineOf(c.length, c.mark);
        ASSERT_EQ(line.size(), c.length);
        EXPECT_EQ(AiMarkdownCodeFenceHelper::enrichForChat(line), c.fences ? fenced(line) : line)
            << c.length << " " << c.mark.toStdString();
    }
}

// Several lines: code when at least 40% of them (rounded up) look like code.
TEST(MarkdownCodeFenceHelperTest, SeveralLinesNeedFortyPercentCodeLikeLines)
{
    struct Case {
        QString paragraph;
        bool fences;
    } cases[] = {
        {QStringLiteral("Here is the plan\nrun it (quickly)"), true},
        {QStringLiteral("One line\nTwo line\nThree line\nFour line\nrun it (quickly)"), false},
        {QStringLiteral("One line\nTwo line\nThree line\nlet x be the answer\nrun it (quickly)"), true},
        {QStringLiteral("Plain words\nmore plain words"), false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(AiMarkdownCodeFenceHelper::enrichForChat(c.paragraph), c.fences ? fenced(c.paragraph) : c.paragraph)
            << c.paragraph.toStdString();
    }
    EXPECT_TRUE(AiMarkdownCodeFenceHelper::_lineLooksCodeLike(QStringLiteral(": value")));
    EXPECT_TRUE(AiMarkdownCodeFenceHelper::_lineLooksCodeLike(QStringLiteral("Future<void> load")));
    EXPECT_FALSE(AiMarkdownCodeFenceHelper::_lineLooksCodeLike(QStringLiteral("returns a value")));
    EXPECT_FALSE(AiMarkdownCodeFenceHelper::_looksLikeCodeParagraph(QStringLiteral(" \n \n")));
}

// Prose that turns into code at index 24 or later is split there; the same
// code from index 20 is left alone.
TEST(MarkdownCodeFenceHelperTest, ACodeTailFromIndex24SplitsOff)
{
    const QString tail = QStringLiteral("return Padding(child: Text(title), padding: insets);");
    ASSERT_GE(tail.size(), 48);
    const QString at24 = QStringLiteral("Done now.\nSee the code.\n") + tail;
    const QString at20 = QStringLiteral("Done.\nSee the code.\n") + tail;
    ASSERT_EQ(at24.indexOf(QLatin1String("return")), 24);
    ASSERT_EQ(at20.indexOf(QLatin1String("return")), 20);
    EXPECT_EQ(AiMarkdownCodeFenceHelper::enrichForChat(at24),
              QStringLiteral("Done now.\nSee the code.\n\n") + fenced(tail));
    EXPECT_EQ(AiMarkdownCodeFenceHelper::enrichForChat(at20), at20);
    // A tail under 48 characters stays too.
    const QString shortTail = QStringLiteral("Done now.\nSee the code.\nreturn Pad(a: b, c: d);");
    EXPECT_EQ(AiMarkdownCodeFenceHelper::enrichForChat(shortTail), shortTail);
}

// File paths and code citations gain backticks once; fences, inline code,
// addresses and link targets keep their text.
TEST(MarkdownCodeFenceHelperTest, PathsAndCitationsGainBackticksOnce)
{
    struct Case {
        QString in;
        QString out;
    } cases[] = {
        {QStringLiteral("Open lib/main.dart to see it."), QStringLiteral("Open `lib/main.dart` to see it.")},
        {QStringLiteral("Already `lib/main.dart` here."), QStringLiteral("Already `lib/main.dart` here.")},
        {QStringLiteral("See 12:30:lib/main.dart for it."), QStringLiteral("See `12:30:lib/main.dart` for it.")},
        {QStringLiteral("Edit SRC/App.TSX and web/index.html."),
         QStringLiteral("Edit `SRC/App.TSX` and `web/index.html`.")},
        {QStringLiteral("Not a path: lib/main.darts or main.dart2."),
         QStringLiteral("Not a path: lib/main.darts or main.dart2.")},
        {QStringLiteral("Run `flutter test test/widget_test.dart` now."),
         QStringLiteral("Run `flutter test test/widget_test.dart` now.")},
        {QStringLiteral("Docs at https://example.com/guide/index.html now."),
         QStringLiteral("Docs at https://example.com/guide/index.html now.")},
        {QStringLiteral("Read [the guide](docs/guide.md) first."),
         QStringLiteral("Read [the guide](docs/guide.md) first.")},
        {QStringLiteral("Intro lib/a.dart\n\n```dart\n// lib/a.dart\n```\n\nOutro lib/b.dart"),
         QStringLiteral("Intro `lib/a.dart`\n\n```dart\n// lib/a.dart\n```\n\nOutro `lib/b.dart`")},
        // Where a path starts and ends inside a run of path characters.
        {QStringLiteral("see a.b-c.dart.-x now"), QStringLiteral("see `a.b-c.dart`.-x now")},
        {QStringLiteral("-a-a-a.md-"), QStringLiteral("`-a-a-a.md`-")},
        {QStringLiteral("lib/x.dart/y.ts and /abs/z.py"), QStringLiteral("`lib/x.dart/y.ts` and `/abs/z.py`")},
        {QStringLiteral("x`-a.dart y"), QStringLiteral("x`-`a.dart` y")},
        {QStringLiteral("`x`-a.dart"), QStringLiteral("`x`-`a.dart`")},
        {QStringLiteral("`x`a.dart b.dart"), QStringLiteral("`x`a.dart `b.dart`")},
        {QStringLiteral("a.dart.b.js"), QStringLiteral("`a.dart.b.js`")},
        {QStringLiteral("-a").repeated(20000) + QStringLiteral(" lib/a.dart"),
         QStringLiteral("-a").repeated(20000) + QStringLiteral(" `lib/a.dart`")},
        {QStringLiteral("`x` a.dart ").repeated(3).trimmed(), QStringLiteral("`x` `a.dart` `x` `a.dart` `x` `a.dart`")},
        {QStringLiteral("1:2:a.d:a.dart 1:2:a.d:a.dart"), QStringLiteral("`1:2:a.d`:`a.dart` `1:2:a.d`:`a.dart`")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AiMarkdownCodeFenceHelper::enrichForChat(c.in), c.out) << c.in.toStdString();
}

// Fenced blocks stay on lines of their own: the blank lines around them and
// their bodies are kept; paragraphs are joined by one blank line.
TEST(MarkdownCodeFenceHelperTest, FencesAndTheirBlankLinesAreKept)
{
    const QString mermaid = QStringLiteral("Intro.\n\n```mermaid\ngraph TD\n  A-->B;\n```\n\nOutro.");
    EXPECT_EQ(AiMarkdownCodeFenceHelper::enrichForChat(mermaid), mermaid);
    EXPECT_EQ(AiMarkdownCodeFenceHelper::enrichForChat(QStringLiteral("  \n\nFirst.\n\n\n\nSecond.\n  ")),
              QStringLiteral("First.\n\nSecond."));
    EXPECT_EQ(AiMarkdownCodeFenceHelper::enrichForChat(QStringLiteral(" \n ")), QStringLiteral(" \n "));
    // A paragraph fenced by the first rewrite is not rewritten by the later ones.
    const QString code = QStringLiteral("final path = load(\"lib/main.dart\"); // 12:30:lib/main.dart");
    EXPECT_EQ(AiMarkdownCodeFenceHelper::enrichForChat(code), fenced(code));
}
