/*
 * Checks how assistant replies with triple-backtick blocks are cut into typed pieces and how the
 * text in and around them is read. The fence functions work with offsets into the reply, so a
 * block's body must be taken from the same text the block was found in. Other tests cover what is
 * read from such text: status steps, question objects, tool payloads, file paths and summaries.
 * Each test builds its own input, and the only state they share is a constant list of tags. Very
 * large repeated inputs stand beside the small ones, so that scanning the text once per opener
 * would show as a slow run.
 */
#include "app/ai/markup/ai_chat_display_helper.h"
#include "app/ai/markup/ai_chat_protocol_markup_helper.h"
#include "app/ai/markup/ai_chat_recap_sanitize_helper.h"
#include "app/ai/markup/ai_cursor_tool_payload_helper.h"
#include "app/ai/markup/ai_markup_fence.h"
#include "app/ai/markup/ai_synthesized_fence.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace orvane;

namespace {

const QStringList kThinkingTags{QStringLiteral("orvane-thinking"), QStringLiteral("thinking")};

} // namespace

TEST(AiMarkupFenceTest, ThinkingClosesAtBackticksOnTheSameLine)
{
    const QString text = QStringLiteral("```orvane-thinking\nPlan the change```\nMore text");
    const auto blocks = AiMarkupFence::closedBlocks(text, kThinkingTags);
    ASSERT_EQ(blocks.size(), 1);
    EXPECT_EQ(blocks.first().body(text), QStringLiteral("Plan the change"));
    // The end offset is exclusive and lies just past the closing ticks. The opener fills 0 to 17
    // with its line break at 18, the body covers 19 to 33 and the ticks 34 to 36, so end is 37,
    // where the next line break stands. Searching from 20 skips the break at 18.
    EXPECT_EQ(blocks.first().end, text.indexOf(QLatin1Char('\n'), 20));
    // The named pattern reads the same body.
    EXPECT_EQ(AiChatDisplayHelper::patterns().thinkingClosed.match(text).captured(1),
              QStringLiteral("Plan the change"));
    // A hidden thinking block leaves the summary up to its closing backticks.
    EXPECT_EQ(AiMarkupFence::removeHiddenBlocks(QStringLiteral("Intro\n") + text), QStringLiteral("Intro\n\nMore text"));
}

TEST(AiMarkupFenceTest, OpenBlocksRunToTheEnd)
{
    const QString text = QStringLiteral("Prose\n```orvane-status\ndone: a\n```orvane-status\nactive: b\nmore");
    // The first block closes at the second opener's backticks; the rest has
    // no closing backticks, so nothing opens after them.
    const QStringList status{QStringLiteral("orvane-status")};
    EXPECT_EQ(AiMarkupFence::closedBlocks(text, status).size(), 1);
    const QString tail = QStringLiteral("Prose\n```orvane-status\nactive: b\n");
    const auto open = AiMarkupFence::openBlock(tail, status);
    ASSERT_TRUE(open.has_value());
    EXPECT_FALSE(open->closed);
    EXPECT_EQ(open->body(tail), QStringLiteral("active: b\n"));
    EXPECT_EQ(open->end, tail.size());
    EXPECT_EQ(AiMarkupFence::cutOpenBody(QStringLiteral("a\nb\n```js\nc")), QStringLiteral("a\nb"));
    // The named pattern and closedBlocks disagree on this text. The pattern runs from the first
    // opener to the end and takes the second opener along as body text, so one cannot replace the
    // other.
    EXPECT_EQ(AiChatDisplayHelper::patterns().statusOpen.match(text).captured(1),
              QStringLiteral("done: a\n```orvane-status\nactive: b\nmore"));
    // A finished message ending in an unclosed status block hides the rest.
    EXPECT_EQ(AiMarkupFence::removeHiddenBlocks(QStringLiteral("Done.\n```orvane-status\nactive: x\nAll")),
              QStringLiteral("Done.\n"));
    // The brief's patterns need a line break right after the tag.
    const QString brief = QStringLiteral("```orvane-design-brief\nGoal: g\n```");
    // A tag must not match as the start of a longer one: after orvane-design comes a hyphen here,
    // so no block opens.
    EXPECT_TRUE(AiMarkupFence::closedBlocks(brief, {QStringLiteral("orvane-design")}).isEmpty());
    EXPECT_EQ(AiMarkupFence::removeHiddenBlocks(brief), QString());
}

// An opener may follow more backticks, or a fence of another kind right
// before it; each is found where its own three ticks start.
TEST(AiMarkupFenceTest, OpenersAfterOtherTicksAreFound)
{
    const QStringList status{QStringLiteral("orvane-status")};
    const struct {
        const char *text;
        // Offset of the first of the three ticks that touch the tag. In a run of four ticks the
        // last three belong to the opener, so start is 1 and the spare tick stays outside the
        // block; a run of five gives 2.
        qsizetype start;
    } cases[] = {
        {"````orvane-status\ndone: a\n```", 1},
        {"`````orvane-status\ndone: a\n```", 2},
        {"```x```orvane-status\ndone: a\n```", 4},
        {"```\n```orvane-status\ndone: a\n```", 4},
    };
    // In the third case ticks stand at 0 to 2, an x at 3 and ticks again at 4 to 6. Pairing the
    // first two runs as opener and closer would swallow the status opener, so the expected start
    // is 4.
    for (const auto &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const auto blocks = AiMarkupFence::closedBlocks(text, status);
        ASSERT_EQ(blocks.size(), 1) << c.text;
        EXPECT_EQ(blocks.first().start, c.start) << c.text;
        EXPECT_EQ(blocks.first().body(text), QStringLiteral("done: a\n")) << c.text;
    }
}

// Blocks read under a tick index for their text are the blocks read by
// searching it, whatever the index was made for and however scopes nest.
TEST(AiMarkupFenceTest, BlocksReadTheSameUnderATickIndex)
{
    const QStringList tags{QStringLiteral("orvane-status"), QStringLiteral("orvane-file")};
    // Gathers four readings of one text so that a single comparison covers them. The defaulted
    // operator compares member by member and needs AiMarkupBlock to be comparable itself.
    struct Reading {
        QList<AiMarkupBlock> bare;
        QList<AiMarkupBlock> withAttributes;
        std::optional<AiMarkupBlock> open;
        std::optional<AiMarkupBlock> first;
        bool operator==(const Reading &) const = default;
    };
    const auto read = [&tags](const QString &text) {
        return Reading{AiMarkupFence::closedBlocks(text, tags),
                       AiMarkupFence::closedBlocks(text, tags, AiMarkupFence::Opener::WithAttributes),
                       AiMarkupFence::openBlock(text, tags), AiMarkupFence::firstBlock(text, tags)};
    };
    const char *texts[] = {
        "",
        "``",
        "no ticks at all",
        "````orvane-status\ndone: a\n```",
        "`````orvane-status\ndone: a\n````` and ```orvane-status\nopen",
        "```x```orvane-status\ndone: a\n```\n```orvane-file path=\"a.dart\"\n{}\n```",
        "```orvane-status\na```orvane-status\nb```orvane-status\nc",
        "text ``` mid ``` line ```orvane-file\nbody``",
        "```orvane-status\n``\n`\n```",
    };
    const QString other = QStringLiteral("```orvane-status\nelsewhere\n```");
    for (const char *t : texts) {
        const QString text = QString::fromUtf8(t);
        // Taken before a scope for this text exists, so it is the answer found by plain searching.
        // Read inside the scope, it would only compare the index with itself.
        const Reading searched = read(text);
        {
            const AiMarkupFence::TickIndexScope scope(text);
            EXPECT_EQ(read(text), searched) << t;
            // A QString copy shares its buffer with the source until one of them is written, so
            // this is a second string object over the same characters.
            const QString sharing = text;
            EXPECT_EQ(read(sharing), searched) << t;
            // The scope belongs to text, not to other. Building a QString from pointer and size
            // copies the characters into a new buffer, so equal content at two addresses has to
            // give equal blocks.
            EXPECT_EQ(read(other), read(QString(other.constData(), other.size()))) << t;
            {
                // While this inner scope for another string is active, the outer one for text
                // still stands, and reading text must not pick up offsets that belong to other.
                const AiMarkupFence::TickIndexScope inner(other);
                EXPECT_EQ(read(text), searched) << t;
            }
        }
        {
            const AiMarkupFence::TickIndexScope scope(other);
            EXPECT_EQ(read(text), searched) << t;
        }
        // A text changed after its scope began is read as it now stands.
        QString changed = text;
        const AiMarkupFence::TickIndexScope scope(changed);
        // The prepended block is 24 units long and moves the old content by that much, so tick
        // offsets taken before this change would point at the wrong characters.
        changed.prepend(QStringLiteral("```orvane-status\nnew\n```"));
        const QString fresh(changed.constData(), changed.size());
        EXPECT_EQ(read(changed), read(fresh)) << t;
    }
}

TEST(AiMarkupFenceTest, MarkerAndAttributes)
{
    // With the C++ escapes resolved, the path holds one backslash before its inner quote. The
    // marker line is indented by two spaces, which hasMarkerLine has to accept.
    const QString text = QStringLiteral("```orvane-file path=\"lib/a\\\"b.dart\" language=\"dart\"\n"
                                        "  <!-- orvane-cursor-file-diff -->\n{}\n```");
    const auto blocks = AiMarkupFence::closedBlocks(text, {QStringLiteral("orvane-file")},
                                                    AiMarkupFence::Opener::WithAttributes);
    ASSERT_EQ(blocks.size(), 1);
    EXPECT_TRUE(AiMarkupFence::hasMarkerLine(text, blocks.first(), QStringLiteral("<!-- orvane-cursor-file-diff -->")));
    EXPECT_FALSE(AiMarkupFence::hasMarkerLine(text, blocks.first(), QStringLiteral("<!-- orvane-cursor-shell -->")));
    // The escaped quote stays part of the path instead of ending it.
    EXPECT_EQ(AiMarkupFence::attribute(blocks.first().info, QStringLiteral("path")), QStringLiteral("lib/a\"b.dart"));
    EXPECT_EQ(AiMarkupFence::attribute(blocks.first().info, QStringLiteral("language")), QStringLiteral("dart"));
    EXPECT_EQ(AiChatDisplayHelper::filePathsInResponse(text), QStringList{QStringLiteral("lib/a\"b.dart")});
    // A backslash that does not stand before a quote is an ordinary character, so a Windows path
    // keeps its single backslashes.
    EXPECT_EQ(AiChatDisplayHelper::filePathsInResponse(QStringLiteral("```orvane-write path=\"C:\\w\\a.txt\"\nx```")),
              QStringList{QStringLiteral("C:\\w\\a.txt")});
    EXPECT_EQ(AiMarkupFence::quoteAttribute(QStringLiteral("a\"b")), QStringLiteral("\"a\\\"b\""));
}

TEST(AiMarkupFenceTest, QuotedAttributesRoundTripAndStoredTextsReadAsBefore)
{
    // Every value reads back as written, a trailing backslash included.
    const char *values[] = {"C:\\proj\\dir\\", "\\", "a\\\"b\\", "x\\\\", "say \"hi\"\\", "\\\\server\\share",
                            "a\\\"b", "lib/a.dart", "C:\\proj\\file.dart"};
    for (const char *v : values) {
        const QString value = QString::fromUtf8(v);
        const QString info = QStringLiteral(" path=") + AiMarkupFence::quoteAttribute(value);
        EXPECT_EQ(AiMarkupFence::leadingPathAttribute(info), value) << v;
        EXPECT_EQ(AiMarkupFence::attribute(info, QStringLiteral("path")), value) << v;
        // Another attribute after it neither joins the value nor is lost.
        const QString followed = info + QStringLiteral(" language=\"dart\"");
        EXPECT_EQ(AiMarkupFence::leadingPathAttribute(followed), value) << v;
        EXPECT_EQ(AiMarkupFence::attribute(followed, QStringLiteral("language")), QStringLiteral("dart")) << v;
    }
    // Texts stored before backslashes were escaped: written with only the
    // quote escaped, they read as they always did.
    struct Stored {
        const char *info;
        const char *value;
    };
    // In the third entry the value already has a backslash before its quote, and escaping the
    // quote adds another, so the stored form has two. Reading gives back one backslash and the
    // quote, and the value goes on to b. In the last entry four backslashes stay four, because no
    // quote follows them.
    const Stored stored[] = {
        {" path=\"\\\\server\\share\"", "\\\\server\\share"},
        {" path=\"C:\\proj\\file.dart\" language=\"dart\"", "C:\\proj\\file.dart"},
        {" path=\"a\\\\\"b\"", "a\\\"b"},
        {" path=\"a\\\"b\"", "a\"b"},
        {" path=\"x\\\\\\\\y\"", "x\\\\\\\\y"},
    };
    for (const auto &s : stored) {
        const QString value = QString::fromUtf8(s.value);
        EXPECT_EQ(AiMarkupFence::leadingPathAttribute(QString::fromUtf8(s.info)), value) << s.info;
        // The writer still produces that form for such a value.
        EXPECT_TRUE(QString::fromUtf8(s.info).contains(AiMarkupFence::quoteAttribute(value))) << s.info;
    }
    // A value without its closing quote gives nullopt, and so does an empty one: an empty path
    // counts as no path.
    EXPECT_EQ(AiMarkupFence::leadingPathAttribute(QStringLiteral(" path=\"unfinished")), std::nullopt);
    EXPECT_EQ(AiMarkupFence::leadingPathAttribute(QStringLiteral(" path=\"\"")), std::nullopt);
}

TEST(AiMarkupFenceTest, FuzzedRepliesGiveSoundAnswersInLinearTime)
{
    // Each once cost a scan or a copy per opener or per line: at these sizes
    // that took seconds.
    const QStringList fileTag{QStringLiteral("orvane-file")};
    const auto withAttributes = AiMarkupFence::Opener::WithAttributes;
    // The piece is 16 units long, which makes one line of 262144 units with 16384 possible
    // openers. An opener needs a line break after its attributes and there is none, so they all
    // fail; a separate scan to the end for each would take quadratic time.
    const QString oneLine = QStringLiteral("```orvane-file x").repeated(16384);
    EXPECT_TRUE(AiMarkupFence::closedBlocks(oneLine, fileTag, withAttributes).isEmpty());
    EXPECT_FALSE(AiMarkupFence::openBlock(oneLine, fileTag, withAttributes).has_value());
    EXPECT_TRUE(AiChatDisplayHelper::parse(oneLine).activities.isEmpty());
    // With a line break the first opener takes the whole line as attributes.
    const QString broken = oneLine + QLatin1Char('\n');
    const auto open = AiMarkupFence::openBlock(broken, fileTag, withAttributes);
    ASSERT_TRUE(open.has_value());
    EXPECT_EQ(open->start, 0);
    // The later tick runs are part of the first opener's attributes, so the body begins after the
    // only line break, at the end of the text, and is empty.
    EXPECT_EQ(open->bodyStart, broken.size());

    // Openers that all carry a path share one marker line.
    const QString paths = QStringLiteral("```orvane-file path=\"a.txt\" ").repeated(8192)
        + QStringLiteral("\n<!-- orvane-cursor-file-diff -->\n{}\n```");
    EXPECT_EQ(AiChatDisplayHelper::filePathsInResponse(paths), QStringList{QStringLiteral("a.txt")});

    // NUL between the ticks and the tag: no file block, and the prose pieces
    // join into one commentary.
    const QString nul = (QStringLiteral("```") + QString(5, QChar(0)) + QStringLiteral("orvane-file x")).repeated(8192);
    const ParsedAiChatDisplay display = AiChatDisplayHelper::parse(nul);
    EXPECT_TRUE(display.activities.isEmpty());
    ASSERT_EQ(display.timeline.size(), 1);
    EXPECT_NE(display.timeline.first()->as<AiChatTimelineCommentary>(), nullptr);

    const QString options = QStringLiteral("\"options\":[\"a\"]\n").repeated(4096);
    EXPECT_TRUE(AiChatDisplayHelper::chatSummary(options).startsWith(QStringLiteral("\"options\":[\"a\"]")));
}

TEST(AiChatDisplayHelperTest, StatusLineForms)
{
    struct Case {
        const char *line;
        bool parsed;
        // The three flags after the text are active, done and skipped, in that order. A pending
        // step, or one without a state word, leaves them all false.
        AiStatusStep step;
    };
    // The state is a bracketed mark or a word ended by a colon or bar. Only the first separator is
    // consumed: in "done :|x" the colon ends the word and the bar stays in the text. Two spaces
    // inside the text shrink to one, while a carriage return there is kept. A state with no text
    // after it is not a step, and neither is a line with no bullet or state.
    const Case cases[] = {
        {"Done | Ship it", true, {"Ship it", false, true, false}},
        {"- **[In progress]** Wire up", true, {"Wire up", true, false, false}},
        {"* [X] Tests", true, {"Tests", false, true, false}},
        {"\u2022 Later", true, {"Later", false, false, false}},
        {"active: Build", true, {"Build", true, false, false}},
        {"skipped: Deploy", true, {"Deploy", false, false, true}},
        {"pending: Wait", true, {"Wait", false, false, false}},
        {"2) [todo] Next", true, {"Next", false, false, false}},
        {"Plan:", false, {}},
        {"[done]", false, {}},
        {"just prose", false, {}},
        // The state word's forms at their edges, in ASCII and beyond it.
        {"DONE:\tShip", true, {"Ship", false, true, false}},
        {"done :|x", true, {"|x", false, true, false}},
        {"skipped|  y", true, {"y", false, false, true}},
        {"active:x", true, {"x", true, false, false}},
        {"done:", false, {}},
        {"Done|", false, {}},
        {"doneX: a", false, {}},
        {"done \t  : a  b", true, {"a b", false, true, false}},
        // The expression takes the long s for an "s"; the word it read is
        // then none of the four.
        {"\u017Fkipped: x", true, {"x", false, false, false}},
        {"pending: Ship \u017F", true, {"Ship \u017F", false, false, false}},
        {"done: a\rb", true, {"a\rb", false, true, false}},
        {"done:\u00A0\u00A0b", true, {"b", false, true, false}},
    };
    for (const auto &c : cases) {
        const auto step = AiChatDisplayHelper::parseStatusLine(QString::fromUtf8(c.line));
        ASSERT_EQ(step.has_value(), c.parsed) << c.line;
        if (step) {
            EXPECT_EQ(*step, c.step) << c.line;
        }
    }
    // Blank lines and the bare word noise are passed over; the indented done line and the bullet
    // remain, which makes 2.
    EXPECT_EQ(AiChatDisplayHelper::_parseStatusLines(QStringLiteral("\n  done: a \n\nnoise\n- b\n")).size(), 2);
}

TEST(AiChatDisplayHelperTest, QuestionObjects)
{
    // The raw string needs its own delimiter J, because the closing parenthesis and quote after
    // RECOMMENDED would end a plain raw literal early.
    const auto question = AiChatDisplayHelper::questionFromJson(
        QJsonDocument::fromJson(R"J({"id":" db ","prompt":"Which database?","options":[
            "Use Postgres (RECOMMENDED)", {"id":"s","label":"SQLite","description":" ","recommended":"yes"},
            {"id":"","label":"no id"}, 42],"allowCustom":"no","multiSelect":1})J")
            .object());
    ASSERT_TRUE(question.has_value());
    EXPECT_EQ(question->id, QStringLiteral("db"));
    // Four entries become two: the object with an empty id and the bare number are dropped, and
    // the other two keep their order.
    ASSERT_EQ(question->options.size(), 2);
    EXPECT_EQ(question->options[0], (AiQuestionOption{"Use Postgres", "Use Postgres", std::nullopt, true}));
    EXPECT_EQ(question->options[1], (AiQuestionOption{"s", "SQLite", QStringLiteral(" "), true}));
    // The string "no" and the number 1 are not JSON booleans, so both flags keep their defaults,
    // true for allowCustom and false for multiSelect. The real booleans in the later question do
    // change them.
    EXPECT_TRUE(question->allowCustom);
    EXPECT_FALSE(question->multiSelect);

    const auto noOptions = QJsonDocument::fromJson(R"({"id":"q","prompt":"p","options":[]})").object();
    EXPECT_FALSE(AiChatDisplayHelper::questionFromJson(noOptions).has_value());
    const auto flags = AiChatDisplayHelper::questionFromJson(
        QJsonDocument::fromJson(R"({"id":7,"prompt":"p","options":["a"],"allowCustom":false,"multiSelect":true})")
            .object());
    ASSERT_TRUE(flags.has_value());
    EXPECT_EQ(flags->id, QStringLiteral("7"));
    EXPECT_FALSE(flags->allowCustom);
    EXPECT_TRUE(flags->multiSelect);
}

TEST(AiCursorToolPayloadHelperTest, FenceTicksRoundTripAndBadInput)
{
    // The payload contains a fence of its own. Its ticks would close the surrounding block early,
    // so encoding swaps them for a placeholder and decoding must restore them exactly.
    const QJsonObject payload{{"code", QStringLiteral("```dart\nvoid main() {}\n```")}};
    const QString encoded = AiCursorToolPayloadHelper::encodeJsonForMarkdownFence(payload);
    EXPECT_FALSE(encoded.contains(QStringLiteral("```")));
    EXPECT_TRUE(encoded.contains(QStringLiteral("\u2039orvane-fence-ticks\u203A")));
    EXPECT_EQ(AiCursorToolPayloadHelper::decodeJsonMapFromMarkdownFence(encoded), payload);

    // Only a JSON object is accepted; an array, a bare string or truncated text gives nullopt and
    // no partial map. The last input is well-formed but nested 100000 levels deep, so it is
    // refused for its depth and not its syntax.
    for (const QString &bad : {QString(), QStringLiteral("  "), QStringLiteral("[1,2]"), QStringLiteral("{\"a\":"),
                               QStringLiteral("\"text\""), QStringLiteral("{") .repeated(100000),
                               QStringLiteral("{\"a\":").repeated(100000) + QStringLiteral("1")
                                   + QStringLiteral("}").repeated(100000)}) {
        EXPECT_FALSE(AiCursorToolPayloadHelper::decodeJsonMapFromMarkdownFence(bad).has_value()) << bad.left(20).toStdString();
    }
}

TEST(AiChatProtocolMarkupHelperTest, StripCommentsAndMarkerLines)
{
    EXPECT_EQ(AiChatProtocolMarkupHelper::strip(QString()), QString());
    EXPECT_EQ(AiChatProtocolMarkupHelper::strip(QStringLiteral("keep <!-- note --> this\nlater <!-- open\nrest")),
              QStringLiteral("keep  this\nlater "));
    // A marker name inside a line empties the whole line, whatever its letter case, but the line
    // break stays and the line count does not change.
    EXPECT_EQ(AiChatProtocolMarkupHelper::strip(QStringLiteral("a\nsee ORVANE-CURSOR-todos here\nb")),
              QStringLiteral("a\n\nb"));
}

TEST(AiChatDisplayHelperTest, LeakedLabelLinesAndSummaryHeading)
{
    EXPECT_EQ(AiChatDisplayHelper::removeLeakedFenceLabelLines(QStringLiteral("Before\n```orvane-activity\nAfter")),
              QStringLiteral("Before\nAfter"));
    EXPECT_EQ(AiChatDisplayHelper::removeLeakedFenceLabelLines(QStringLiteral("  Orvane-Status left\nx")),
              QStringLiteral("\nx"));
    EXPECT_EQ(AiChatDisplayHelper::removeLeakedFenceLabelLines(QStringLiteral("orvane-statusbar")),
              QStringLiteral("orvane-statusbar"));

    // No heading and a heading with nothing under it are different answers, nullopt and an empty
    // string. Comparing an optional with QString() fails on nullopt, so the next check also proves
    // that a value is present.
    EXPECT_FALSE(AiChatRecapSanitizeHelper::bodyAfterUserFacingSummary(QStringLiteral("nothing")).has_value());
    EXPECT_EQ(AiChatRecapSanitizeHelper::bodyAfterUserFacingSummary(QStringLiteral("## User-facing summary")), QString());
    EXPECT_EQ(AiChatRecapSanitizeHelper::bodyAfterUserFacingSummary(QStringLiteral("x\n## User-facing summary\r\n\nAll set.")),
              QStringLiteral("All set."));
    EXPECT_TRUE(AiChatDisplayHelper::patterns().summaryHeadingLine.isMatch(QStringLiteral("a\n## user-facing summary\nb")));
}

TEST(AiSynthesizedFenceTest, ReplacesInPlaceOrAppends)
{
    const QString marker = QStringLiteral("<!-- orvane-cursor-todos -->");
    const QString opener = QStringLiteral("```orvane-status");
    const QString fence = QStringLiteral("\n```orvane-status\n") + marker + QStringLiteral("\ndone: a\n```\n");
    const QString first = AiSynthesizedFence::upsert(QStringLiteral("Hi"), fence, marker, opener);
    EXPECT_EQ(first, QStringLiteral("Hi") + fence);
    const QString next = QStringLiteral("\n```orvane-status\n") + marker + QStringLiteral("\ndone: b\n```\n");
    // The old block is replaced where it stands. The break after Hi is kept, so mid(1) drops the
    // new fence's leading one, and the break before tail is not doubled either.
    EXPECT_EQ(AiSynthesizedFence::upsert(first + QStringLiteral("tail"), next, marker, opener),
              QStringLiteral("Hi\n") + next.mid(1) + QStringLiteral("tail"));
    const QString open = QStringLiteral("Hi\n```orvane-status\n") + marker + QStringLiteral("\nactive: a");
    // An unclosed marked block reaches to the end of the text and is replaced as well, so no
    // half-written copy is left beside the new one.
    EXPECT_EQ(AiSynthesizedFence::upsert(open, next, marker, opener), QStringLiteral("Hi\n") + next.mid(1));
}

TEST(AiMarkupFenceTest, ManyUnclosedOpenersStayLinear)
{
    // The ticks of every second opener close the block before it, so 100000 openers pair up into
    // 50000 closed blocks. The count is even, so the last opener serves as a closer and openBlock
    // finds nothing in the similar text below.
    const QString text = QStringLiteral("```orvane-thinking\nidea\n").repeated(100000);
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(AiMarkupFence::closedBlocks(text, kThinkingTags).size() == 50000);
    const auto open = AiMarkupFence::openBlock(QStringLiteral("x```orvane-thinking\n").repeated(100000), kThinkingTags);
    EXPECT_FALSE(open.has_value());
    EXPECT_EQ(AiMarkupFence::hiddenBlocks(text).size(), 50000);
}
