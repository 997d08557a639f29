/*
 * Checks how AiChatDisplayHelper picks the short summary shown for a reply and cleans it. Most
 * cases go through summaryOf, which calls the same builder for finished and streaming replies,
 * with or without a file change. The other tests call the single steps directly: judging whether
 * streamed text can be shown, dropping developer output, and collapsing repeated text. Expected
 * strings are compared exactly in most places, so spacing and line breaks are part of what is
 * fixed here.
 */
#include "app/ai/markup/ai_chat_display_helper.h"

#include "tests/ai/qstring_printer.h"

#include <gtest/gtest.h>

using namespace orvane;

namespace {

// One item is enough, since the tests ask whether files changed and not which ones.
AiActivityItemList oneFileChange()
{
    AiFileDiffActivity diff;
    diff.pathHint = QStringLiteral("lib/a.dart");
    diff.additions = 2;
    return {AiActivityItem::ofFileDiff(diff)};
}

// The defaults describe a finished reply without activities, so a test names just what differs
// from that.
QString summaryOf(const QString &text, bool streaming = false, const AiActivityItemList &activities = {})
{
    return AiChatDisplayHelper::_buildSummaryText(activities, true, streaming, text);
}

} // namespace

TEST(AiChatSummaryTest, ChoosingTheSummary)
{
    // A finished reply takes the text under the heading, or else the last prose between the
    // blocks, without a title line. A bare question or the stock closing sentence gives an empty
    // summary. While streaming, the heading is required, and "Short one." is held back until a
    // second line follows it. A table that has just begun is held back too.
    const struct {
        const char *text;
        bool streaming;
        bool fileChange;
        const char *summary;
    } cases[] = {
        {"Plan first.\n\n## User-facing summary\nThe header is calmer now.", false, false, "The header is calmer now."},
        {"Intro.\n```dart\nx;\n```\nThe last prose wins here.\n```orvane-activity\nexplore: a\n```\n", false, false,
         "The last prose wins here."},
        {"## User-facing summary\nThe header is calmer now.", true, true, ""},
        {"## User-facing summary\nShort one.", true, false, ""},
        {"## User-facing summary\nShort one.\nSecond line.", true, false, "Short one.\nSecond line."},
        {"## User-facing summary\nThe layout now has | a table", true, false, ""},
        {"No heading yet but a long enough line.", true, false, ""},
        {R"({"id":"q","prompt":"Pick?","options":["a","b"]})", false, false, ""},
        {"# Title line\nThe body stays.", false, false, "The body stays."},
        {"I updated the project. Open Play to try it, or tell me what you want changed.", false, false, ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(summaryOf(QString::fromUtf8(c.text), c.streaming, c.fileChange ? oneFileChange() : AiActivityItemList{}),
                  QString::fromUtf8(c.summary))
            << c.text;
    }
    const QString heading = QStringLiteral("## User-facing summary\nSomething long enough to show.");
    EXPECT_TRUE(AiChatDisplayHelper::_streamingSummaryIsPresentable(heading, QStringLiteral("Something long enough to show.")));
    // In order: an open bold marker, an open fence, a table row with fewer cells than the one
    // above, a single cell divider, and a line of 11 characters that is too short. The accepted
    // text above has 30.
    for (const char *unfinished : {"The layout now has bold text **", "The layout has a fence ```dart",
                                   "| a | b |\n| c |", "Row | cell", "Short line."})
        EXPECT_FALSE(AiChatDisplayHelper::_streamingSummaryIsPresentable(heading, QString::fromUtf8(unfinished)))
            << unfinished;
    // The same body as the accepted one, so the missing heading in the full reply is what turns it
    // down.
    EXPECT_FALSE(AiChatDisplayHelper::_streamingSummaryIsPresentable(QStringLiteral("No heading"),
                                                                     QStringLiteral("Something long enough to show.")));
    // Mostly question JSON lines.
    EXPECT_TRUE(AiChatDisplayHelper::_isMostlyQuestionJson(
        QStringLiteral("{\n\"id\": \"q\",\n\"prompt\": \"Pick\",\n\"options\": [\nsomething\n]\n}")));
    // Seven lines, four of them code: dropped only when files changed.
    const QString echoed = QStringLiteral(
        "Changed the cart.\nconst a = 1;\nfoo {\n}\nbar;\nThen tested it.\nAll good now.");
    EXPECT_TRUE(AiChatDisplayHelper::_looksLikeCodeBlock(echoed));
    EXPECT_EQ(summaryOf(echoed, false, oneFileChange()), QString());
    EXPECT_FALSE(summaryOf(echoed).isEmpty());
}

TEST(AiChatSummaryTest, DeveloperDumpLines)
{
    // Several entries come in pairs that mark the border: "x = 3" is code while "Total = 3 items"
    // is prose, one hash is dropped while two are a heading, and "import os" is code while a
    // sentence that starts with import is not.
    const struct {
        const char *line;
        bool dump;
    } lines[] = {
        {"id 123e4567-e89b-12d3-a456-426614174000 stored", true},
        {"see /data/user/0/app", true},
        {"print(x)", true},
        {"total += 1", true},
        {"Total = 3 items", false},
        {"x = 3", true},
        {"a, b = pair", true},
        {"# heading", true},
        {"## heading", false},
        {"import os", true},
        {"import the settings first", false},
        {"def run(x):", true},
        {"if n > 3:", true},
        {"The list is ready.", false},
        {"n = len(items)", true},
    };
    for (const auto &c : lines)
        EXPECT_EQ(AiChatDisplayHelper::_isDeveloperDumpLine(QString::fromUtf8(c.line)), c.dump) << c.line;
    // A dump line goes together with its line break. An omission mark at the start of a line is
    // cut off and the rest kept, but a line with nothing else goes entirely. Lines that stay keep
    // their indentation.
    EXPECT_EQ(AiChatDisplayHelper::_withoutDeveloperDump(QStringLiteral(
                  "Done.\n  print(x)\n[omitted 120 chars] Done with the layout.\n[omitted 5 chars]\n  Total = 3 items")),
              QStringLiteral("Done.\nDone with the layout.\n  Total = 3 items"));
    const QString clean = QStringLiteral("  Nothing to drop.\n\nReally.");
    EXPECT_EQ(AiChatDisplayHelper::_withoutDeveloperDump(clean), clean);
}

TEST(AiChatSummaryTest, RepeatedText)
{
    // The copies are compared without regard to case or spacing, and the first one is returned as
    // it was written.
    EXPECT_EQ(AiChatDisplayHelper::collapseRepeatedExactCopy(QStringLiteral("Done the layout.  done   THE layout.")),
              QStringLiteral("Done the layout."));
    EXPECT_EQ(AiChatDisplayHelper::collapseRepeatedExactCopy(QStringLiteral("abcabc")), QStringLiteral("abc"));
    // Five characters cannot be two equal halves, so this text is merely trimmed.
    EXPECT_EQ(AiChatDisplayHelper::collapseRepeatedExactCopy(QStringLiteral(" abcab ")), QStringLiteral("abcab"));
    EXPECT_EQ(AiChatDisplayHelper::collapseRepeatedExactCopy(QStringLiteral("a\n\nA")), QStringLiteral("a"));
    // Just neighbouring paragraphs are compared, so the last "One." stays because "Two." stands
    // before it.
    EXPECT_EQ(AiChatDisplayHelper::collapseRepeatedParagraphs(QStringLiteral("One.\n\none.\n\nTwo.\n\nOne.")),
              QStringLiteral("One.\n\nTwo.\n\nOne."));
    // Repeats inside the prose go; the breaks that set the block apart stay.
    EXPECT_EQ(AiChatDisplayHelper::collapseRepeatedHarnessProse(
                  QStringLiteral("Intro\n\nintro\n\n```dart\nx\n```\n\nOutro\n```a```\n```b```")),
              QStringLiteral("Intro\n\n```dart\nx\n```\n\nOutro\n```a```\n```b```"));

    // A megabyte whose halves differ only in case and spacing.
    QString half;
    for (int i = 0; half.size() < 512 * 1024; ++i)
        half += QStringLiteral("Step %1 moves the header.\n").arg(i);
    // Every line break becomes four characters, so the second half is longer than the first.
    // Cutting the text in the middle by length would miss the border between the copies.
    QString second = half.toUpper();
    second.replace(QLatin1Char('\n'), QStringLiteral("  \n\t"));
    EXPECT_EQ(AiChatDisplayHelper::collapseRepeatedExactCopy(half + QStringLiteral("\n\n") + second), half.trimmed());
}

TEST(AiChatSummaryTest, LooseDiagramsInTheSummaryAreFenced)
{
    // The diagram arrives without a fence. It must get one, with its indentation unchanged, while
    // the sentence before it stays outside.
    const QString summary = summaryOf(QStringLiteral("## User-facing summary\nThe flow is now:\n\n"
                                                     "flowchart LR\n  A --> B\n  B --> C"));
    EXPECT_TRUE(summary.contains(QStringLiteral("```mermaid\nflowchart LR\n  A --> B\n  B --> C\n```"))) << summary.toStdString();
    EXPECT_TRUE(summary.startsWith(QStringLiteral("The flow is now:"))) << summary.toStdString();
}
