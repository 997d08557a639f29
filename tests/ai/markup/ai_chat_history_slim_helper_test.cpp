/*
 * Checks how long replies are cut down before they are kept as history, and how recap text is
 * cleaned. AiChatHistorySlimHelper samples very large replies, rewrites marked file blocks into a
 * compact payload and shortens long thinking blocks. AiChatRecapSanitizeHelper removes tool output
 * and judges whether a text was cut off. The tests sit on the exact limits, one input at the limit
 * and one just over it, so changing a limit means changing the numbers here too.
 */
#include "app/ai/markup/ai_chat_history_slim_helper.h"
#include "app/ai/markup/ai_chat_recap_sanitize_helper.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "tests/ai/qstring_printer.h"

#include <gtest/gtest.h>

using namespace orvane;

namespace {

// The comment line after the opening fence is the marker that makes the block eligible for
// rewriting. The path is inserted as given, so a caller has to escape quotes in it.
QString fileFence(const QString &path, const QString &body)
{
    return QStringLiteral("```orvane-file path=\"") + path + QStringLiteral("\"\n<!-- orvane-cursor-file-diff -->\n")
        + body + QStringLiteral("\n```");
}

} // namespace

TEST(AiChatHistorySlimHelperTest, HugeRepliesAreSampledWithTheirRecap)
{
    // A reply of exactly 200000 characters comes back unchanged. One more character, and it is
    // sampled.
    const QString exact = QStringLiteral("a").repeated(200000);
    EXPECT_EQ(AiChatHistorySlimHelper::slimForHistory(exact), exact);

    const QString huge = QStringLiteral("b").repeated(200001);
    const QString sampled = AiChatHistorySlimHelper::slimForHistory(huge);
    // The sample is the first 24576 characters, a line break and the last 16384, which makes
    // 40961.
    EXPECT_EQ(sampled.size(), 24576 + 1 + 16384);
    EXPECT_EQ(sampled.at(24576), QLatin1Char('\n'));

    // A recap in the middle falls outside the sample and is appended whole.
    const QString recap = QStringLiteral("## User-facing summary\nAll set, the cart works now.");
    // The recap starts at offset 100001, far past the head of the sample and far before its tail.
    const QString withRecap = QStringLiteral("c").repeated(100000) + QStringLiteral("\n") + recap + QStringLiteral("\n")
        + QStringLiteral("d").repeated(100000);
    const QString kept = AiChatHistorySlimHelper::slimForHistory(withRecap);
    // The recap block runs from the heading to the end of the reply, and 4000 characters of it are
    // appended. The recap and its line break take 52 of them, so 3948 of the letters after it come
    // along.
    const QString recapBlock = recap + QStringLiteral("\n") + QStringLiteral("d").repeated(100000);
    EXPECT_EQ(kept, AiChatHistorySlimHelper::sampleForMetaScan(withRecap) + QStringLiteral("\n\n")
                        + recapBlock.left(4000));
    // A recap inside the tail of the sample is not repeated.
    const QString tailRecap = QStringLiteral("e").repeated(200001) + QStringLiteral("\n") + recap;
    EXPECT_EQ(AiChatHistorySlimHelper::slimForHistory(tailRecap).size(), 24576 + 1 + 16384);
}

TEST(AiChatHistorySlimHelperTest, FileDiffPayloadBecomesCompact)
{
    // There are 100 valid entries, numbered from 1. The two inserted next, an omission mark and a
    // plain string, must be skipped and must not count towards the limit.
    QJsonArray preview;
    for (int i = 0; i < 100; ++i)
        preview.append(QJsonObject{{"t", "add"}, {"text", QStringLiteral("l%1").arg(i)}, {"n", i + 1}});
    preview.insert(1, QJsonObject{{"t", "add"}, {"text", QStringLiteral("\u2026[omitted 40 chars]")}});
    preview.insert(2, QStringLiteral("not an object"));
    // The text is cut to 20000 characters to be longer than the part that is kept.
    QString diff = QStringLiteral("+x\n").repeated(7000).left(20000);
    // Written with a fixed key order, as the system's writer does.
    const QString body = QStringLiteral("{\"pathHint\":\"lib/a.dart\",\"additions\":100,\"deletions\":0,"
                                        "\"oldContent\":\"old\",\"newContent\":\"\u2039orvane-fence-ticks\u203Anew\",\"diffString\":\"")
        + diff.replace(QStringLiteral("\n"), QStringLiteral("\\n")) + QStringLiteral("\",\"isStreaming\":true,\"previewLines\":")
        + QString::fromUtf8(QJsonDocument(preview).toJson(QJsonDocument::Compact)) + QStringLiteral("}");
    const QString slim = AiChatHistorySlimHelper::slimForHistory(QStringLiteral("Intro\n") + fileFence("lib/a.dart", body)
                                                                 + QStringLiteral("\nAfter"));

    // The first 64 valid entries remain, l0 to l63 with n from 1 to 64.
    QString expectedPreview;
    for (int i = 0; i < 64; ++i)
        expectedPreview += QStringLiteral("%1{\"n\":%2,\"t\":\"add\",\"text\":\"l%3\"}").arg(i ? "," : "").arg(i + 1).arg(i);
    // The limit is 16384 characters of decoded text, where a line break counts as one: 5461 times
    // 3 is 16383, plus one more "+". In the JSON each break is written with two characters, so the
    // written string is longer.
    const QString expectedDiff = QStringLiteral("+x\\n").repeated(5461) + QStringLiteral("+");
    // The old and new content are gone. isStreaming keeps its place but turns false, and path
    // comes last because the input did not have it.
    const QString expectedPayload = QStringLiteral("{\"pathHint\":\"lib/a.dart\",\"additions\":100,\"deletions\":0,"
                                                   "\"diffString\":\"")
        + expectedDiff + QStringLiteral("\",\"isStreaming\":false,\"previewLines\":[") + expectedPreview
        + QStringLiteral("],\"path\":\"lib/a.dart\"}");
    // The payload's keys keep their written order; the preview entries were
    // written by QJsonDocument, which sorts them: n, t, text.
    EXPECT_EQ(slim, QStringLiteral("Intro\n\n```orvane-file path=\"lib/a.dart\"\n<!-- orvane-cursor-file-diff -->\n")
                        + expectedPayload + QStringLiteral("\n```\n\nAfter"));
}

TEST(AiChatHistorySlimHelperTest, PayloadEdgeCases)
{
    // The payload for input that cannot be read as an object. It has no path, although one is
    // passed in.
    const QString empty = QStringLiteral(
        "{\"additions\":0,\"deletions\":0,\"isNewFile\":false,\"isStreaming\":false,\"previewLines\":[]}");
    // The last two are nested 100000 levels deep and must end in the same payload instead of
    // exhausting the stack.
    for (const QString &bad : {QStringLiteral("not json"), QStringLiteral("[1]"), QStringLiteral("{").repeated(100000),
                               QStringLiteral("[").repeated(100000)}) {
        EXPECT_EQ(AiChatHistorySlimHelper::compactFileDiffPayload(bad, QStringLiteral("a")), empty);
    }
    // The diff is a single U+0001, which counts as an omission mark, so its key is dropped.
    // Preview lines that are not a list become an empty one. The quote in the path is escaped for
    // JSON.
    EXPECT_EQ(AiChatHistorySlimHelper::compactFileDiffPayload(
                  QStringLiteral("{\"diffString\":\"\\u0001\",\"previewLines\":7,\"isNewFile\":true}"), QStringLiteral("p\"q")),
              QStringLiteral("{\"previewLines\":[],\"isNewFile\":true,\"isStreaming\":false,\"path\":\"p\\\"q\"}"));
    // Backticks in the payload travel escaped.
    EXPECT_EQ(AiChatHistorySlimHelper::compactFileDiffPayload(QStringLiteral("{\"diffString\":\"\u2039orvane-fence-ticks\u203A\"}"),
                                                              QStringLiteral("a")),
              QStringLiteral("{\"diffString\":\"\u2039orvane-fence-ticks\u203A\",\"previewLines\":[],\"isStreaming\":false,"
                             "\"path\":\"a\"}"));
    // A quoted path survives the rewrite of its block.
    const QString slim = AiChatHistorySlimHelper::slimForHistory(fileFence(QStringLiteral("lib/a\\\"b.dart"), QStringLiteral("x")));
    // The body "x" is not JSON, so the empty payload takes its place and the path survives just in
    // the fence line. A rewritten block gets a line break on both sides, even at the start of the
    // text.
    EXPECT_EQ(slim, QStringLiteral("\n```orvane-file path=\"lib/a\\\"b.dart\"\n<!-- orvane-cursor-file-diff -->\n") + empty
                        + QStringLiteral("\n```\n"));
    // Blocks without the marker are the model's and stay.
    const QString model = QStringLiteral("```orvane-file path=\"a\"\n{\"newContent\":\"x\"}\n```");
    EXPECT_EQ(AiChatHistorySlimHelper::slimForHistory(model), model);
}

TEST(AiChatHistorySlimHelperTest, LongThinkingIsShortened)
{
    // Exactly 1200 characters are left alone, and the block keeps its short label.
    const QString exact = QStringLiteral("```thinking\n") + QStringLiteral("t").repeated(1200) + QStringLiteral("```");
    EXPECT_EQ(AiChatHistorySlimHelper::slimForHistory(exact), exact);
    const QString longer = QStringLiteral("A\n```thinking\n") + QStringLiteral("t").repeated(1200)
        + QStringLiteral("u```\nB");
    // With 1201 characters the last one is cut and an ellipsis line added. The rewritten block
    // also gets the longer label.
    EXPECT_EQ(AiChatHistorySlimHelper::slimForHistory(longer),
              QStringLiteral("A\n```orvane-thinking\n") + QStringLiteral("t").repeated(1200) + QStringLiteral("\n\u2026\n```\nB"));
    // The content has 1202 characters. The cut at 1200 leaves five spaces at the end, and these
    // are trimmed before the ellipsis.
    const QString spaced = QStringLiteral("```orvane-thinking\n") + QStringLiteral("v").repeated(1195)
        + QStringLiteral("      w```");
    EXPECT_EQ(AiChatHistorySlimHelper::slimForHistory(spaced),
              QStringLiteral("```orvane-thinking\n") + QStringLiteral("v").repeated(1195) + QStringLiteral("\n\u2026\n```"));
}

TEST(AiChatHistorySlimHelperTest, OmittedPlaceholders)
{
    // A lone U+0001 counts as a mark, with or without spaces around it.
    EXPECT_TRUE(AiChatHistorySlimHelper::isOmittedPlaceholder(QStringLiteral("  \u0001  ")));
    EXPECT_TRUE(AiChatHistorySlimHelper::isOmittedPlaceholder(QStringLiteral("head [Omitted 120 Chars] tail")));
    // After three dots, the opening "[omitted" is enough, without a count or a closing bracket.
    EXPECT_TRUE(AiChatHistorySlimHelper::isOmittedPlaceholder(QStringLiteral("x...[omitted part")));
    EXPECT_FALSE(AiChatHistorySlimHelper::isOmittedPlaceholder(QString()));
    EXPECT_FALSE(AiChatHistorySlimHelper::isOmittedPlaceholder(std::nullopt));
    // In the bracketed form the number is required.
    EXPECT_FALSE(AiChatHistorySlimHelper::isOmittedPlaceholder(QStringLiteral("[omitted chars]")));
}

TEST(AiChatRecapSanitizeHelperTest, SanitizeKeepsProseAndMermaid)
{
    // The outer edges are trimmed and trailing spaces go, but inner indentation stays. The
    // analyzer line is dropped and the blank lines shrink to one. The mermaid fence survives,
    // while the js block loses its backticks and keeps its label and code as plain lines.
    const QString text = QStringLiteral("  Intro\n    indented line   \nRan dart analyze\n\n\n\nAfter\n"
                                        "```mermaid\ngraph TD\n  A-->B\n```\n```js\ncode()\n```\n");
    EXPECT_EQ(AiChatRecapSanitizeHelper::sanitize(text),
              QStringLiteral("Intro\n    indented line\n\nAfter\n```mermaid\ngraph TD\n  A-->B\n```\njs\ncode()"));
    // Each line is tool output, so nothing remains. A null QString equals an empty one, so the
    // comparison accepts either.
    EXPECT_EQ(AiChatRecapSanitizeHelper::sanitize(QStringLiteral("Analyzing app...\n3 issues found\nlib/a.dart:3")),
              QString());
    EXPECT_EQ(AiChatRecapSanitizeHelper::sanitize(QStringLiteral(" \n ")), QString());
    EXPECT_TRUE(AiChatRecapSanitizeHelper::looksLikeDeveloperDump(QStringLiteral("The unused import was removed")));
    EXPECT_FALSE(AiChatRecapSanitizeHelper::looksLikeDeveloperDump(QStringLiteral("All done")));
}

TEST(AiChatRecapSanitizeHelperTest, TruncationAndHeadingBody)
{
    struct Case {
        const char *text;
        bool truncated;
    };
    // Line breaks at the end are ignored. An ending in a plain letter, a digit or three dots
    // counts as cut off. A full stop, a closing parenthesis or a backtick does not, nor does the
    // accented letter or an empty text.
    const Case cases[] = {{"It works and", true}, {"See (notes)", false}, {"Loading...", true}, {"Done.\n\n", false},
                          {"Count 42", true}, {"caf\u00e9", false}, {"", false}, {"`code`", false}};
    for (const auto &c : cases)
        EXPECT_EQ(AiChatRecapSanitizeHelper::looksTruncated(QString::fromUtf8(c.text)), c.truncated) << c.text;
    // A heading with nothing after it gives an empty body, while a missing heading gives no value
    // at all. Callers can tell the two apart.
    EXPECT_EQ(AiChatRecapSanitizeHelper::bodyAfterUserFacingSummary(QStringLiteral("x\n## User-facing summary")), QString());
    EXPECT_FALSE(AiChatRecapSanitizeHelper::bodyAfterUserFacingSummary(QStringLiteral("no heading")).has_value());
}
