/*
 * Feeds sample replies to AiChatDisplayHelper and checks how questions are read out of them,
 * stripped from them and matched to the user's answers. The tests start with a single JSON object,
 * go on to searching whole messages and fences, then to very large input, and end with answers
 * looked up in a message history. The helper is called through static functions, so the tests
 * share no state beyond the builders and the sample question at the top. Sizes such as 2500, 9000
 * or 100000 characters are chosen to cross the helper's search limits or to make slow scanning
 * show.
 */
#include "app/ai/markup/ai_chat_display_helper.h"
#include "app/remote/message_model.h"

#include "tests/ai/qstring_printer.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace orvane;

namespace {

// The line breaks inside the fence keep the JSON on a line of its own, and the one after it lets
// following text start a fresh line.
QString questionBlock(const QString &json)
{
    return QStringLiteral("```orvane-question\n") + json + QStringLiteral("\n```\n");
}

MessageModel message(const QString &uid, MessageRole role, const QString &content)
{
    MessageModel m;
    m.uid = uid;
    m.role = role;
    m.content = content;
    return m;
}

// The J delimiter is needed because the text contains a closing parenthesis followed by a quote,
// which would end a plain raw string early.
const char *kPersist = R"J({"id":"persist","prompt":"Keep the cart?","options":["Yes (recommended)","No"]})J";

} // namespace

TEST(AiChatQuestionsTest, OneQuestionObjectByTheRules)
{
    const auto yesNo = AiChatDisplayHelper::_parseQuestion(QString::fromUtf8(kPersist));
    // ASSERT rather than EXPECT, because the lines below dereference the optional and index its
    // options.
    ASSERT_TRUE(yesNo.has_value());
    ASSERT_EQ(yesNo->options.size(), 2);
    // An option given as plain text serves as both id and label. The "(recommended)" suffix is cut
    // from both and turns into the flag, so "Yes (recommended)" becomes id Yes, label Yes, true.
    EXPECT_EQ(yesNo->options[0], (AiQuestionOption{"Yes", "Yes", std::nullopt, true}));
    EXPECT_EQ(yesNo->options[1], (AiQuestionOption{"No", "No", std::nullopt, false}));
    // Neither key is in the sample, so these two lines fix the defaults: custom answers allowed,
    // one choice.
    EXPECT_TRUE(yesNo->allowCustom);
    EXPECT_FALSE(yesNo->multiSelect);

    const auto flags = AiChatDisplayHelper::_parseQuestion(QStringLiteral(
        R"J({"id":"db","prompt":"Which?","options":[{"id":"p","label":"Postgres","recommended":"YES","description":" big "},
            {"id":"s","label":"(recommended)"}],"allowCustom":"false","multiSelect":"true"})J"));
    ASSERT_TRUE(flags.has_value());
    // The recommended flag accepts the text "YES", and the description keeps its outer spaces.
    EXPECT_EQ(flags->options[0], (AiQuestionOption{"p", "Postgres", QStringLiteral(" big "), true}));
    // Nothing left after the suffix: the label stays as written.
    EXPECT_EQ(flags->options[1], (AiQuestionOption{"s", "(recommended)", std::nullopt, true}));
    // Unlike recommended, these two flags ignore text values: "false" and "true" in quotes leave
    // the defaults in place. The next sample uses real JSON booleans, and those do take effect.
    EXPECT_TRUE(flags->allowCustom);
    EXPECT_FALSE(flags->multiSelect);
    const auto off = AiChatDisplayHelper::_parseQuestion(
        QStringLiteral(R"({"id":"q","prompt":"p","options":["a"],"allowCustom":false,"multiSelect":true})"));
    ASSERT_TRUE(off.has_value());
    EXPECT_FALSE(off->allowCustom);
    EXPECT_TRUE(off->multiSelect);

    // Bad input is no question, never an exception.
    QString deep = QString(100000, QLatin1Char('['));
    // The three required keys come first and are valid, so the question is lost to the 100000 open
    // brackets under an unrelated key and not to a missing field.
    deep = QStringLiteral(R"({"id":"q","prompt":"p","options":["a"],"x":)") + deep;
    // In order: cut off before its end, an array at the top level, options with no usable entry,
    // options that are not a list, an id that is an object, a blank prompt, empty text and text
    // that is not JSON.
    const char *bad[] = {
        R"({"id":"q","prompt":"p","options":["a")",
        R"(["id","prompt","options"])",
        R"({"id":"q","prompt":"p","options":["", 3, {"id":"x","label":""}, null]})",
        R"({"id":"q","prompt":"p","options":"a"})",
        R"({"id":{},"prompt":"p","options":["a"]})",
        R"({"id":"q","prompt":"  ","options":["a"]})",
        "",
        "not json",
    };
    for (const char *text : bad)
        EXPECT_FALSE(AiChatDisplayHelper::_parseQuestion(QString::fromUtf8(text)).has_value()) << text;
    EXPECT_FALSE(AiChatDisplayHelper::_parseQuestion(deep).has_value());
    // The key names follow the last brace closely, so a search by key names has something to find,
    // yet no object is ever closed.
    QString nested = QString(100000, QLatin1Char('{'));
    EXPECT_TRUE(AiChatDisplayHelper::_extractQuestions(nested + QStringLiteral(R"("id" "prompt" "options")")).isEmpty());

    // A question may arrive as JSON text or as an already decoded map. Any other kind of value,
    // here a number, gives no question.
    EXPECT_TRUE(AiChatDisplayHelper::questionFromJson(QVariant(QString::fromUtf8(kPersist))).has_value());
    EXPECT_TRUE(AiChatDisplayHelper::questionFromJson(
                    QVariant(QJsonDocument::fromJson(kPersist).object().toVariantMap()))
                    .has_value());
    EXPECT_FALSE(AiChatDisplayHelper::questionFromJson(QVariant(42)).has_value());
}

TEST(AiChatQuestionsTest, FindingQuestionsInAMessage)
{
    // Id a occurs twice, first in a fence and then bare, and the fenced one is kept. Id b has a
    // closing brace in its prompt, which must not cut the object short. That leaves two questions
    // out of three objects.
    const QString blockFirst = questionBlock(QStringLiteral(R"({"id":"a","prompt":"From the block","options":["x"]})"))
        + QStringLiteral(R"(Then {"id":"a","prompt":"Bare copy","options":["y"]} and )")
        + QStringLiteral(R"({"id":"b","prompt":"Has a } brace","options":["z"]})");
    const auto found = AiChatDisplayHelper::_extractQuestions(blockFirst);
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[0].prompt, QStringLiteral("From the block"));
    EXPECT_EQ(found[1].prompt, QStringLiteral("Has a } brace"));

    // The 2500 filler characters put "options" too far from the opening brace for the bare-text
    // search, so the object is not even a candidate, although it is valid JSON.
    const QString farOptions = QStringLiteral(R"({"id":"f","prompt":"Far","pad":")") + QString(2500, QLatin1Char('x'))
        + QStringLiteral(R"(","options":["a"]})");
    EXPECT_TRUE(AiChatDisplayHelper::_jsonObjectCandidates(farOptions).isEmpty());
    EXPECT_TRUE(AiChatDisplayHelper::_extractQuestions(farOptions).isEmpty());

    // A brace inside a string neither opens nor closes the object.
    const QString inString = QStringLiteral(R"(x {"id":"s","prompt":"Use { or }?","options":["\"q\""]} y)");
    const auto candidates = AiChatDisplayHelper::_jsonObjectCandidates(inString);
    ASSERT_EQ(candidates.size(), 1);
    // A candidate is a pair of start offset and end offset, the end being one past the closing
    // brace. The object starts after "x " at 2 and stops before " y", two short of the size. The
    // escaped quotes in the option must not be taken for the end of a string.
    EXPECT_EQ(candidates[0].first, 2);
    EXPECT_EQ(candidates[0].second, inString.size() - 2);

    // Long text without a question block or JSON block: skipped by the
    // cheap guard, still found by the full parse.
    const QString longText = QString(9000, QLatin1Char('.'))
        + QStringLiteral(R"({"id":"l","prompt":"Late?","options":["ok"]})");
    // The guard decides what questionsForUi returns, while parse does not depend on it. That is
    // why the same text gives no question in one call and one question in the other.
    EXPECT_FALSE(AiChatDisplayHelper::shouldScanForQuestions(longText));
    EXPECT_TRUE(AiChatDisplayHelper::questionsForUi(longText).isEmpty());
    EXPECT_EQ(AiChatDisplayHelper::parse(longText).questions.size(), 1);
    // The opening of a JSON fence is enough to pass the guard, even with nothing after it.
    EXPECT_TRUE(AiChatDisplayHelper::shouldScanForQuestions(longText + QStringLiteral("```json")));

    // Still being written: no question.
    EXPECT_TRUE(AiChatDisplayHelper::_extractQuestions(QStringLiteral(R"(```orvane-question
{"id":"w","prompt":"Half","options":["a")"))
                    .isEmpty());
}

TEST(AiChatQuestionsTest, JsonFencesAtTheirEdges)
{
    // Keys this far from the brace are not found in bare text, so each
    // question below is found through its fence or not at all.
    const QString q = QStringLiteral(R"({"pad":")") + QString(2600, QLatin1Char('x'))
        + QStringLiteral(R"(","id":"far","prompt":"Through the fence?","options":["yes"]})");
    // The second question needs an id of its own, since a repeated id would be dropped and the
    // case with two fences could not tell whether both were read.
    QString second = q;
    second.replace(QStringLiteral("\"far\""), QStringLiteral("\"far2\""));
    struct Case {
        QString text;
        QStringList ids;
    };
    const QStringList far{QStringLiteral("far")};
    // The label may be json in either case or missing, and spaces, tabs or U+00A0 may follow it,
    // but U+0085 or another word may not. An unclosed fence gives nothing. The lone surrogate goes
    // in at index 9, one character into the pad value that starts at index 8, so it damages
    // neither a key nor the structure.
    const Case cases[] = {
        {QStringLiteral("```json\n") + q + QStringLiteral("\n```"), far},
        {QStringLiteral("```JSON \t\n") + q + QStringLiteral("```"), far},
        {QStringLiteral("Intro\n```\n") + q + QStringLiteral("\n```"), far},
        {QStringLiteral("```json x\n") + q + QStringLiteral("\n```"), {}},
        {QStringLiteral("```js\n") + q + QStringLiteral("\n```"), {}},
        {QStringLiteral("```jsonx\n") + q + QStringLiteral("\n```"), {}},
        {QStringLiteral("```json\n\n  \n") + q + QStringLiteral("\n```"), far},
        {QStringLiteral("````json\n") + q + QStringLiteral("\n```"), far},
        {QStringLiteral("```json\n") + q, {}},
        {QStringLiteral("```json\n") + q + QStringLiteral("\n```\n```json\n") + second + QStringLiteral("\n```"),
         {QStringLiteral("far"), QStringLiteral("far2")}},
        {QStringLiteral("```json\u00A0\n") + q + QStringLiteral("\n```"), far},
        {QStringLiteral("```json\u0085\n") + q + QStringLiteral("\n```"), {}},
        {QStringLiteral("```json\n") + QString(q).insert(9, QChar(0xD800)) + QStringLiteral("\n```"), far},
        // A closing fence that a line break follows opens the next body.
        {QStringLiteral("```dart\nx\n```\n") + q + QStringLiteral("\n```"), far},
    };
    for (const auto &c : cases) {
        QStringList ids;
        for (const auto &question : AiChatDisplayHelper::parse(c.text).questions)
            ids.append(question.id);
        // Each text is over 2600 characters long, so a failure prints just the first 12, which
        // show the fence.
        EXPECT_EQ(ids, c.ids) << c.text.left(12).toStdString();
    }
}

TEST(AiChatQuestionsTest, HostileRepliesStayLinear)
{
    // Each copy is 34 characters and opens an object that never closes, about 3.4 million
    // characters in all. Scanning to the end from each of the 100000 braces would take quadratic
    // time. No time is measured here; such a scan would show as a test that hardly finishes.
    QString unclosed;
    for (int i = 0; i < 100000; ++i)
        unclosed += QStringLiteral(R"({"id":"q","prompt":"p","options":[)");
    EXPECT_TRUE(AiChatDisplayHelper::_extractQuestions(unclosed).isEmpty());

    QString copies = QStringLiteral("Please choose.\n\n");
    for (int i = 0; i < 10000; ++i)
        copies += QString::fromUtf8(kPersist) + QLatin1Char('\n');
    copies += QStringLiteral("\n## User-facing summary\nPick one of the options above to go on.\n");
    for (int i = 0; i < 3; ++i)
        copies += QString::fromUtf8(kPersist);
    const auto display = AiChatDisplayHelper::parse(copies);
    // All 10003 copies carry the same id, so one question is left. The three copies after the
    // summary sit on a single line and must not leak into the summary text.
    ASSERT_EQ(display.questions.size(), 1);
    EXPECT_EQ(display.summaryText, QStringLiteral("Pick one of the options above to go on."));
    EXPECT_FALSE(AiChatDisplayHelper::_stripQuestionPayloads(copies).contains(QLatin1String("\"persist\"")));
}

TEST(AiChatQuestionsTest, StrippingQuestionJson)
{
    // The fenced question goes together with its fence, and the line breaks left around it shrink
    // to one blank line. The other JSON block stays. Removing the bare question leaves the spaces
    // from both sides, hence two after "Mid". The last object has no options, so it is not a
    // question and stays.
    const QString text = QStringLiteral("Intro\n\n```json\n") + QString::fromUtf8(kPersist)
        + QStringLiteral("\n```\n\n\n\n```json\n{\"other\":1}\n```\nMid ") + QString::fromUtf8(kPersist)
        + QStringLiteral(" end {\"id\":\"x\",\"prompt\":\"p\",\"options\":[]}");
    EXPECT_EQ(AiChatDisplayHelper::_stripQuestionPayloads(text),
              QStringLiteral("Intro\n\n```json\n{\"other\":1}\n```\nMid  end {\"id\":\"x\",\"prompt\":\"p\",\"options\":[]}"));
    // Blank input comes back as it was, not trimmed.
    EXPECT_EQ(AiChatDisplayHelper::_stripQuestionPayloads(QStringLiteral("  ")), QStringLiteral("  "));
}

TEST(AiChatQuestionsTest, AnswerMessages)
{
    // Each answer is a marker line with the prompt, then a line that starts with an arrow and
    // holds the choice.
    const QString two = QStringLiteral("[Answer] Keep the cart?\n\u2192 Yes\n\n[Answer] Which colour?\n\u2192 Blue\n");
    EXPECT_TRUE(AiChatDisplayHelper::isUserAnswerMessage(QStringLiteral("  \n[Answer] x")));
    EXPECT_FALSE(AiChatDisplayHelper::isUserAnswerMessage(QStringLiteral("Answer: x")));
    const auto pairs = AiChatDisplayHelper::userAnswerPairs(two);
    ASSERT_EQ(pairs.size(), 2);
    // The answer comes first in the pair and the prompt second, the reverse of their order in the
    // message.
    EXPECT_EQ(pairs[0], (std::pair<QString, QString>{"Yes", "Keep the cart?"}));
    EXPECT_EQ(pairs[1], (std::pair<QString, QString>{"Blue", "Which colour?"}));
    // Without an arrow line, the text after the marker serves as the preview.
    EXPECT_EQ(AiChatDisplayHelper::userAnswerPreview(QStringLiteral("[Answer] Just this")), QStringLiteral("Just this"));
    EXPECT_EQ(AiChatDisplayHelper::userAnswerQuestionPrompt(two), QStringLiteral("Keep the cart?"));
    EXPECT_FALSE(AiChatDisplayHelper::userAnswerPreview(QStringLiteral("plain")).has_value());
    EXPECT_TRUE(AiChatDisplayHelper::userAnswerPairs(QStringLiteral("plain")).isEmpty());
    // Malformed answers give what the rules allow: a bare marker has an
    // empty prompt and itself as the answer.
    EXPECT_EQ(AiChatDisplayHelper::userAnswerPairs(QStringLiteral("[Answer]")),
              (QList<std::pair<QString, QString>>{{"[Answer]", ""}}));
}

TEST(AiChatQuestionsTest, AnswersFromHistory)
{
    // Both values go into one arg call, so a percent sign in the prompt is not taken for a
    // placeholder. The prompt is not escaped for JSON and must not contain quotes.
    const auto ask = [](const QString &id, const QString &prompt) {
        return questionBlock(QStringLiteral(R"({"id":"%1","prompt":"%2","options":["Yes","No"]})").arg(id, prompt));
    };
    QList<MessageModel> history;
    // The two prompts differ just in spacing, and there is one answer. It goes to the later
    // question, and the key is the message uid, a colon and the question id. The earlier question
    // gets no entry.
    history << message("a1", MessageRole::assistant, ask("q1", "Keep   the cart?"));
    history << message("a2", MessageRole::assistant, ask("q2", "Keep the cart?"));
    history << message("u1", MessageRole::user, QStringLiteral("[Answer] Keep the cart?\n\u2192 Yes"));
    const auto answers = AiChatDisplayHelper::questionAnswersFromHistory(history);
    EXPECT_EQ(answers, (QMap<QString, QString>{{"a2:q2", "Yes"}}));

    // One question, 28 fillers and one answer make 30 messages, which puts the question too far
    // back to be looked at.
    QList<MessageModel> long30;
    long30 << message("old", MessageRole::assistant, ask("q", "Old question?"));
    for (int i = 0; i < 28; ++i)
        long30 << message(QString::number(i), MessageRole::user, QStringLiteral("hello"));
    long30 << message("u", MessageRole::user, QStringLiteral("[Answer] Old question?\n\u2192 No"));
    EXPECT_TRUE(AiChatDisplayHelper::questionAnswersFromHistory(long30).isEmpty());
    // Index 1 is removed six times because the list closes up after each removal. The question
    // stays at index 0, and with 24 messages it is within reach again.
    long30.removeAt(1);
    long30.removeAt(1);
    long30.removeAt(1);
    long30.removeAt(1);
    long30.removeAt(1);
    long30.removeAt(1);
    ASSERT_EQ(long30.size(), 24);
    EXPECT_EQ(AiChatDisplayHelper::questionAnswersFromHistory(long30).value("old:q"), QStringLiteral("No"));
}
