/*
 * Checks how a chat record is written to and read from a map in two forms, chosen by a flag: the
 * document form stores times as Timestamp values and the local form as text. One full record goes
 * through both forms and must come back equal. The other tests feed in sparse, odd or wrong
 * values. Some fields fall back quietly to none, zero or a default, while others fail the read
 * with a particular kind of error.
 */
#include "app/core/errors.h"
#include "app/platform/backend/timestamp.h"
#include "app/remote/chat_session_model.h"
#include "tests/fixtures/fake_clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace orvane;

namespace {

// A record with nearly every field filled, so that a field lost in conversion or copying shows up
// as a difference. A new field of the model should get a value here too.
ChatSessionModel fullChat()
{
    ChatSessionModel c;
    c.uid = QStringLiteral("c1");
    c.projectId = QStringLiteral("p1");
    c.title = QStringLiteral("Fix the login");
    c.contextTokenBudget = 120000;
    c.excludedFromContextMessageIds = {QStringLiteral("m1"), QStringLiteral("m2")};
    c.conversationSummary = QStringLiteral("We fixed it.");
    c.conversationSummaryThroughMessageId = QStringLiteral("m9");
    c.contextWorkingMemory = {{QStringLiteral("files"), QVariantList{QStringLiteral("a.dart")}}};
    c.harnessCheckpoint = {{QStringLiteral("goal"), QStringLiteral("ship")},
                           {QStringLiteral("openTodos"), QVariantList{QStringLiteral("test")}},
                           {QStringLiteral("updatedAtMs"), qint64(1767225600000)}};
    c.lastCursorUsage = AiCursorUsage{10, 20, 30, 40, 50};
    c.lastCursorToolNames = {QStringLiteral("read"), QStringLiteral("edit")};
    c.lastOrvaneSkillPromptTokens = 512;
    AiTurnOutcome outcome;
    outcome.runId = QStringLiteral("run-1");
    outcome.filesChanged = true;
    outcome.toolsUsed = 3;
    outcome.verifySucceeded = false;
    c.lastTurnOutcome = outcome;
    c.isPinned = true;
    // The microseconds of the three times are 123456, 1 and 999999. A conversion that kept only
    // milliseconds would change each of them.
    c.createdAt = PreciseDateTime::fromMicrosecondsSinceEpoch(1767323045123456LL);
    c.updatedAt = PreciseDateTime::fromMicrosecondsSinceEpoch(1767323046000001LL);
    c.lastMessageAt = PreciseDateTime::fromMicrosecondsSinceEpoch(1767323047999999LL);
    return c;
}

} // namespace

TEST(ChatSessionModelTest, RoundTripsThroughBothFormsKeepingMicroseconds)
{
    const ChatSessionModel original = fullChat();
    for (const bool local : {false, true}) {
        SCOPED_TRACE(local ? "local" : "document");
        // The same flag goes to writing and reading, since the two forms store times differently.
        // Comparing whole records covers all the fields that equality looks at.
        EXPECT_EQ(ChatSessionModel::fromMap(original.toMap(local), local), original);
    }
    EXPECT_EQ(original.toMap(false).value("updatedAt").value<Timestamp>().microsecondsSinceEpoch(),
              1767323046000001LL);
    // The local text ends with all six digits, leading zeros included. Dropping them would turn
    // one microsecond into a tenth of a second.
    EXPECT_TRUE(original.toMap(true).value("updatedAt").toString().endsWith(".000001"));
    EXPECT_EQ(original.readHarnessCheckpoint().goal, QStringLiteral("ship"));
    EXPECT_EQ(original.readHarnessCheckpoint().openTodos, QStringList{"test"});
}

TEST(ChatSessionModelTest, SparseRecordWritesOnlyWhatItHas)
{
    // Holds the time still, so the default for a missing creation time can be compared exactly.
    test::FakeClock clock;
    const ChatSessionModel c = ChatSessionModel::fromMap({{"uid", "c1"}, {"title", ""}}, false);
    // A title that is stored but empty stays empty. Only a missing title gets the default text
    // checked on the next line.
    EXPECT_EQ(c.title, QString());
    EXPECT_EQ(ChatSessionModel::fromMap({}, true).title, QStringLiteral("New conversation"));
    // The clock counts milliseconds and the model microseconds, hence the factor of 1000.
    EXPECT_EQ(c.createdAt.microsecondsSinceEpoch(), clock.nowMs() * 1000);
    EXPECT_EQ(c.lastChatAt(), c.createdAt);
    EXPECT_EQ(c.readHarnessCheckpoint(), AiHarnessCheckpoint());

    // A malformed stored time no longer breaks reading the goal.
    ChatSessionModel stale = c;
    stale.harnessCheckpoint = {{"goal", "ship"}, {"updatedAtMs", "yesterday"}};
    EXPECT_EQ(stale.readHarnessCheckpoint().goal, QStringLiteral("ship"));
    // Only the broken member falls back to 0, and the rest of the checkpoint is still read.
    EXPECT_EQ(stale.readHarnessCheckpoint().updatedAtMs, 0);

    ChatSessionModel reasoningOnly = c;
    // Only the reasoning count is set. Such usage counts as empty, so lastCursorUsage must not be
    // among the keys below.
    reasoningOnly.lastCursorUsage = AiCursorUsage{0, 0, 0, 0, 99};
    const QVariantMap map = reasoningOnly.toMap(false);
    // QVariantMap returns its keys sorted, so the expected list is alphabetical. Empty texts and
    // false flags are written, but empty maps and absent optionals are not. A new field that is
    // written unconditionally has to be added to this list.
    EXPECT_EQ(map.keys(), (QStringList{"contextTokenBudget", "conversationSummary",
                                       "conversationSummaryThroughMessageId", "createdAt",
                                       "excludedFromContextMessageIds", "isFavorite", "isPinned", "projectId",
                                       "title", "uid", "updatedAt"}));
    const ChatSessionModel back = ChatSessionModel::fromMap(map, false);
    EXPECT_TRUE(back.contextWorkingMemory.isEmpty());
    EXPECT_TRUE(back.harnessCheckpoint.isEmpty());
}

TEST(ChatSessionModelTest, LenientFieldsReadByTheirRules)
{
    const QVariantMap map{{"contextTokenBudget", 1500.7},
                          {"conversationSummary", 42},
                          {"conversationSummaryThroughMessageId", QVariant::fromValue(nullptr)},
                          {"lastCursorUsage", QVariantMap{{"reasoning_tokens", 7}}},
                          {"lastTurnOutcome", QStringLiteral("not an object")},
                          {"lastMessageAt", QStringLiteral("2026-01-02T03:04:05.123456Z")},
                          {"createdAt", QVariant::fromValue(Timestamp::fromMillisecondsSinceEpoch(1000))}};
    const ChatSessionModel c = ChatSessionModel::fromMap(map, false);
    // The fraction is cut off and not rounded, so 1500.7 reads as 1500.
    EXPECT_EQ(c.contextTokenBudget, 1500);
    // This field turns a number into text, whereas a number as the title fails the read in the
    // next test.
    EXPECT_EQ(c.conversationSummary, QStringLiteral("42"));
    EXPECT_EQ(c.conversationSummaryThroughMessageId, QString());
    // The reasoning count alone does not make a usage record, so reading follows the same rule as
    // writing.
    EXPECT_EQ(c.lastCursorUsage, std::nullopt);
    EXPECT_EQ(c.lastTurnOutcome, std::nullopt);
    EXPECT_EQ(c.lastMessageAt, PreciseDateTime::fromMicrosecondsSinceEpoch(1767323045123456LL));

    // The time of the last message is optional, so a value that cannot be read becomes none. A
    // creation time with a bad value fails the read instead.
    for (const QVariant &odd : {QVariant(QStringLiteral("not a date")), QVariant(5), QVariant(QString())}) {
        QVariantMap withOdd = map;
        withOdd.insert("lastMessageAt", odd);
        EXPECT_EQ(ChatSessionModel::fromMap(withOdd, false).lastMessageAt, std::nullopt);
    }
    // The local form expects text, so a Timestamp that the document form would accept is ignored
    // here.
    QVariantMap localWithTimestamp{{"lastMessageAt", QVariant::fromValue(Timestamp::fromMillisecondsSinceEpoch(1))}};
    EXPECT_EQ(ChatSessionModel::fromMap(localWithTimestamp, true).lastMessageAt, std::nullopt);
}

TEST(ChatSessionModelTest, WrongTypesFailTheRead)
{
    struct Case {
        const char *key;
        QVariant value;
        bool local;
        OrvaneError::Kind kind;
    };
    // A value of the wrong type gives Argument, and so does a number that is infinite, NaN or too
    // large for an integer. Format is for local times that are text but do not give a usable date,
    // including a year out of range. The document form rejects a time given as text with Argument,
    // however well formed it is.
    const std::vector<Case> cases{
        {"title", 5, false, OrvaneError::Kind::Argument},
        {"uid", QVariantList{}, false, OrvaneError::Kind::Argument},
        {"contextTokenBudget", QStringLiteral("100"), false, OrvaneError::Kind::Argument},
        {"excludedFromContextMessageIds", QStringLiteral("m1"), false, OrvaneError::Kind::Argument},
        {"excludedFromContextMessageIds", QVariantList{1}, false, OrvaneError::Kind::Argument},
        {"contextWorkingMemory", QVariantList{}, false, OrvaneError::Kind::Argument},
        {"isPinned", QStringLiteral("true"), false, OrvaneError::Kind::Argument},
        {"createdAt", QStringLiteral("2026-01-02T03:04:05.000"), false, OrvaneError::Kind::Argument},
        {"updatedAt", QStringLiteral("last week"), true, OrvaneError::Kind::Format},
        {"createdAt", 17, true, OrvaneError::Kind::Argument},
        {"contextTokenBudget", 1e300, false, OrvaneError::Kind::Argument},
        {"contextTokenBudget", std::nan(""), false, OrvaneError::Kind::Argument},
        {"lastOrvaneSkillPromptTokens", -std::numeric_limits<double>::infinity(), true, OrvaneError::Kind::Argument},
        {"createdAt", QStringLiteral("+999999-01-01T00:00:00.000"), true, OrvaneError::Kind::Format},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        try {
            // Only the tested key is given. Missing fields are accepted, so the error can come
            // from this value alone.
            ChatSessionModel::fromMap({{QString::fromLatin1(c.key), c.value}}, c.local);
            // Reached only when nothing was thrown. The loop then goes on, so one run reports all
            // the failing rows.
            ADD_FAILURE() << "read did not fail";
        } catch (const OrvaneError &e) {
            EXPECT_EQ(e.kind(), c.kind) << e.text().toStdString();
        }
    }
}

TEST(ChatSessionModelTest, CopyWithKeepsWhatIsNotGiven)
{
    const ChatSessionModel c = fullChat();
    // Members that are not named stay unset, which means keep the old value. C++ requires the
    // named ones to follow the order of their declaration.
    const ChatSessionModel copy = c.copyWith({.title = QStringLiteral("Renamed"), .isFavorite = true});
    EXPECT_EQ(copy.title, QStringLiteral("Renamed"));
    EXPECT_TRUE(copy.isFavorite);
    EXPECT_EQ(copy.lastCursorUsage, c.lastCursorUsage);
    EXPECT_EQ(copy.lastMessageAt, c.lastMessageAt);
    EXPECT_EQ(copy.lastTurnOutcome, c.lastTurnOutcome);
    EXPECT_EQ(copy.createdAt, c.createdAt);
    const auto later = PreciseDateTime::fromMicrosecondsSinceEpoch(1767400000000000LL);
    // The time of the last message decides lastChatAt() when there is one, and the copy passes it
    // on.
    EXPECT_EQ(c.copyWith({.lastMessageAt = later}).lastChatAt(), later);
}

TEST(ChatSessionModelTest, NumbersBeyondTheIntegerRangeReadByTheFieldsRules)
{
    struct Case {
        const char *name;
        QVariant toolsUsed;
        QVariant usageTokens;
        qint64 expected;
    };
    // Fractions are cut off, while infinite, NaN and oversized numbers read as 0. This differs
    // from contextTokenBudget, where the same numbers fail the read.
    const std::vector<Case> cases{
        {"whole", 4, 4, 4},
        {"real", 4.7, 4.7, 4},
        {"huge", 1e300, 1e300, 0},
        {"huge negative", -1e300, -1e300, 0},
        {"infinite", std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(), 0},
        {"NaN", std::nan(""), std::nan(""), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The output count of 1 keeps the usage record from being empty. In the rows where the
        // input count reads as 0, the record would otherwise have nothing left to hold.
        const QVariantMap doc{
            {QStringLiteral("lastTurnOutcome"), QVariantMap{{QStringLiteral("toolsUsed"), c.toolsUsed}}},
            {QStringLiteral("lastCursorUsage"), QVariantMap{{QStringLiteral("inputTokens"), c.usageTokens},
                                                             {QStringLiteral("outputTokens"), 1}}}};
        const ChatSessionModel chat = ChatSessionModel::fromMap(doc, false);
        ASSERT_TRUE(chat.lastTurnOutcome);
        EXPECT_EQ(chat.lastTurnOutcome->toolsUsed, c.expected);
        ASSERT_TRUE(chat.lastCursorUsage);
        EXPECT_EQ(chat.lastCursorUsage->inputTokens, c.expected);
    }
}
