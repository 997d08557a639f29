/*
 * Checks, with pairs of input and expected text, how a model reply is cut down to readable prose
 * and how a verify label is reworded for a project type. The summary tests go through the full
 * visible-summary pass, while the payload test also calls single stripping steps directly, so that
 * a failure there points at one step. The checks compare returned text or a yes/no result. Nothing
 * is carried over between tests, so they can run in any order.
 */
#include "app/ai/markup/ai_activity_sanitize_helper.h"
#include "app/ai/markup/ai_todo_verify_label_helper.h"

#include "tests/ai/qstring_printer.h"

#include <gtest/gtest.h>

using namespace orvane;

TEST(AiActivitySanitizeHelperTest, VisibleSummaryCases)
{
    struct Case {
        const char *text;
        const char *summary;
    };
    const Case cases[] = {
        {"Done.\n\n```orvane-command\n<!-- orvane-cursor-shell -->\nid: a\nrun: x\n```\n\nAll set.", "Done.\n\nAll set."},
        {"Intro line\n```orvane-status\nactive: Build\nstill streaming", "Intro line"},
        {"Here is the plan\nI will update the file\nI think I will update it.", "I think I will update it."},
        {"- [done] Build the header\nexplore: lib/main.dart\nNext I will read the files",
         "Next I will read the files"},
        {"import 'a.dart';\nclass A {\n{\n}\n}\nProse after.", "Prose after."},
        {"Text\nimport 'a.dart';\nclass A {\nMore text", "Text\nimport 'a.dart';\nclass A {\nMore text"},
        {"Before <!-- hidden --> after\nsee orvane-cursor-todos line", "Before  after"},
        {"```dart\nvoid main() {}\n```\nOnly prose.", "Only prose."},
        {"# Screen: Home\nlots of layout\n## Next\nKept.", "## Next\nKept."},
        {"Use title: lines for commands\nReal text", "Real text"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(AiActivitySanitizeHelper::sanitizeVisibleSummary(QString::fromUtf8(c.text)), QString::fromUtf8(c.summary))
            << c.text;
    }
}

TEST(AiActivitySanitizeHelperTest, MermaidSurvivesOnlyWhenPreserved)
{
    // The capital M and the trailing spaces must come back unchanged, so the preserving variant
    // has to match the language without regard to case and copy the block verbatim.
    const QString mermaid = QStringLiteral("```Mermaid  \ngraph TD\n  A-->B  \n```");
    const QString text = QStringLiteral("Look:\n") + mermaid + QStringLiteral("\n```js\nx()\n```\nEnd.");
    EXPECT_EQ(AiActivitySanitizeHelper::sanitizeVisibleSummaryPreservingMermaid(text),
              QStringLiteral("Look:\n") + mermaid + QStringLiteral("\n\nEnd."));
    // Both blocks vanish here, and the line breaks left around them shrink to one empty line: the
    // replace turns the three breaks of the literal into two.
    EXPECT_EQ(AiActivitySanitizeHelper::sanitizeVisibleSummary(text), QStringLiteral("Look:\n\n\nEnd.").replace("\n\n\n", "\n\n"));
}

TEST(AiActivitySanitizeHelperTest, LeakedPayloadsAndJsonBlobs)
{
    const QString payload = QStringLiteral("{\"path\":\"lib/a.dart\",\"diffString\":\"@@ -1 +1 @@\\n-a\\n+b\"}");
    // A leaked tail is cut off behind a full sentence, but in the next check the short "ok" is
    // dropped along with its leak and just the following paragraph is left.
    EXPECT_EQ(AiActivitySanitizeHelper::stripLeakedToolPayloads(QStringLiteral("Updated the card, all good. \",\"o\":null")),
              QStringLiteral("Updated the card, all good."));
    EXPECT_EQ(AiActivitySanitizeHelper::stripLeakedToolPayloads(QStringLiteral("ok \",\"o\":null\n\nKeep me")),
              QStringLiteral("Keep me"));
    // A payload cut off mid-object is not a balanced blob; its paragraph goes.
    EXPECT_EQ(AiActivitySanitizeHelper::sanitizeVisibleSummary(QStringLiteral("ok ") + payload.chopped(1)), QString());
    EXPECT_TRUE(AiActivitySanitizeHelper::looksLikeLeakedToolPayload(payload));
    // A fragment counts as a leak even without its opening brace, since a payload can be cut at
    // either end.
    EXPECT_TRUE(AiActivitySanitizeHelper::looksLikeLeakedToolPayload(QStringLiteral("}],\"x\"")));
    EXPECT_FALSE(AiActivitySanitizeHelper::looksLikeLeakedToolPayload(QStringLiteral("Plain words")));
    EXPECT_EQ(AiActivitySanitizeHelper::sanitizeVisibleSummary(QStringLiteral("Updated the card. ") + payload),
              QStringLiteral("Updated the card."));

    // Braces alone are not enough for removal: this object has no file-change keys, so the text
    // comes back unchanged.
    const QString kept = QStringLiteral("Changed {\"kind\":\"note\"} here");
    EXPECT_EQ(AiActivitySanitizeHelper::stripFileDiffJsonBlobs(kept), kept);
    EXPECT_EQ(AiActivitySanitizeHelper::stripFileDiffJsonBlobs(QStringLiteral("A ") + payload + QStringLiteral(" B")),
              QStringLiteral("A  B"));
    // The next lines build a blob of exactly 24577 characters, one above the largest size that is
    // stripped. The 2 in the sum stands for the closing quote and brace.
    QString big = QStringLiteral("{\"previewLines\":[],\"additions\":1,\"pad\":\"") ;
    big += QStringLiteral("x").repeated(24577 - big.size() - 2) + QStringLiteral("\"}");
    ASSERT_EQ(big.size(), 24577);
    EXPECT_EQ(AiActivitySanitizeHelper::stripFileDiffJsonBlobs(big), big);
    QString fits = big;
    // Index 30 is the colon after "additions". Without it the text has 24576 characters and is no
    // longer valid JSON, yet it is stripped, so the match rests on keys and balanced braces.
    fits.remove(30, 1);
    EXPECT_EQ(AiActivitySanitizeHelper::stripFileDiffJsonBlobs(fits), QString());

    // Objects that never close are copied in one pass.
    const QString open = QStringLiteral("\"diffString\" ") + QStringLiteral("{").repeated(100000);
    // No time limit is asserted, but a scan that started over at each of the 100000 braces would
    // take about five billion steps and show up as a very slow test.
    EXPECT_EQ(AiActivitySanitizeHelper::stripFileDiffJsonBlobs(open), open);
}

TEST(AiTodoVerifyLabelHelperTest, LabelsNameTheProjectsCheck)
{
    struct Case {
        const char *label;
        const char *type;
        const char *result;
    };
    // An empty project type gets the dart wording. Empty parentheses disappear, filled ones such
    // as "(x)" stay, and the no-break and ideographic spaces count as blanks. The escapes must be
    // compiled to UTF-8, because fromUtf8 decodes these literals.
    const Case cases[] = {
        {"Run verify (web check or dart analyze) \u2014 match project stack", "web_premium", "Run verify (web check)"},
        {"Run verify (web check or dart analyze) \u2014 match project stack", "flutter_app", "Run verify (dart analyze)"},
        {"Run verify (dart analyze or web check)", "web_basic", "Run verify (web check)"},
        {"Verify with dart analyze / flutter test", "web_basic", "Verify with web check"},
        {"Verify with web check", "", "Verify with dart analyze"},
        {"Fix  lint issues ", "web_basic", "Fix lint issues"},
        {"Verify ( ) , done .", "flutter_app", "Verify, done."},
        {"Run verify (dart analyze or web check)", "flutter_app", "Run verify (dart analyze)"},
        {"Verify with WEB CHECK", "", "Verify with dart analyze"},
        {"Verify (\u00A0) now", "flutter_app", "Verify now"},
        {"Done\u3000.", "flutter_app", "Done."},
        {"Done (x) , ok", "flutter_app", "Done (x), ok"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(AiTodoVerifyLabelHelper::normalize(QString::fromUtf8(c.label), QString::fromUtf8(c.type)),
                  QString::fromUtf8(c.result))
            << c.label << " / " << c.type;
    }
    // A label of blanks only is returned untouched, although blanks around real words are trimmed
    // and collapsed.
    EXPECT_EQ(AiTodoVerifyLabelHelper::normalize(QStringLiteral("   ")), QStringLiteral("   "));
}
