/*
 * Exercises helpers that work on plain values: which open chat tab to select, how a chat's last
 * activity time is chosen and sorted, which chats hide while their delete is pending, what id a
 * cloud reply gets, and how a time is labelled. The tests call static functions with literal input
 * and compare the result, so no state passes from one test to the next through objects. Tests with
 * many cases run from tables whose name column is printed on failure. The label test is the
 * exception to the plain pattern: it changes the process's time zone and must tell the C library
 * so.
 */
#include "app/ai/sessions/ai_chat_deleted_session_helper.h"
#include "app/ai/sessions/ai_chat_open_tabs_restore_helper.h"
#include "app/ai/sessions/ai_chat_timestamp_helper.h"
#include "app/ai/sessions/cloud_assistant_message_id.h"
#include "app/remote/message_model.h"

#include "tests/ai/qstring_printer.h"
#include "tests/fixtures/scoped_env.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <ctime>

#include <optional>

using namespace orvane;

namespace {

// PreciseDateTime counts microseconds, so atMs(5) is 5000 of them; a negative argument gives a
// time before the epoch.
PreciseDateTime atMs(qint64 ms) { return PreciseDateTime::fromMicrosecondsSinceEpoch(ms * 1000); }

// Without lastMs the chat has no lastMessageAt at all, which is how the sort test makes it fall
// back on createdAt.
ChatSessionModel historyChat(const QString &uid, qint64 createdMs, std::optional<qint64> lastMs, bool pinned = false)
{
    ChatSessionModel chat;
    chat.uid = uid;
    chat.projectId = QStringLiteral("p1");
    chat.createdAt = atMs(createdMs);
    chat.updatedAt = atMs(createdMs);
    if (lastMs)
        chat.lastMessageAt = atMs(*lastMs);
    chat.isPinned = pinned;
    return chat;
}

// Keeps the order of the list, so one comparison checks both which chats are left and how they are
// sorted.
QStringList uidsOf(const QList<ChatSessionModel> &chats)
{
    QStringList uids;
    for (const ChatSessionModel &chat : chats)
        uids.append(chat.uid);
    return uids;
}

} // namespace

TEST(AiChatSessionHelpersTest, SelectedIdForOpenTabs)
{
    const QStringList tabs{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    struct Case {
        const char *name;
        QStringList tabs;
        std::optional<QString> persisted;
        std::optional<QString> expected;
    };
    // The persisted id is trimmed and must then be one of the tabs: "  b " selects "b", while "z",
    // a blank or nothing falls back to the first tab, "a". Without tabs there is no fallback, so
    // the result is empty even with a persisted id.
    const Case cases[] = {
        {"no tabs, persisted ignored", {}, QStringLiteral("a"), std::nullopt},
        {"persisted tab, trimmed", tabs, QStringLiteral("  b "), QStringLiteral("b")},
        {"persisted not a tab", tabs, QStringLiteral("z"), QStringLiteral("a")},
        {"nothing persisted", tabs, std::nullopt, QStringLiteral("a")},
        {"blank persisted", tabs, QStringLiteral("   "), QStringLiteral("a")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AiChatOpenTabsRestoreHelper::selectedIdForOpenTabs(c.tabs, c.persisted), c.expected) << c.name;

    // Loading follows the same trimming, but has no fallback: an id that is not an open tab loads
    // nothing.
    EXPECT_TRUE(AiChatOpenTabsRestoreHelper::shouldLoadMessagesForChat(QStringLiteral(" c "), tabs));
    EXPECT_FALSE(AiChatOpenTabsRestoreHelper::shouldLoadMessagesForChat(QStringLiteral("z"), tabs));
    EXPECT_FALSE(AiChatOpenTabsRestoreHelper::shouldLoadMessagesForChat(QStringLiteral(" "), tabs));
    EXPECT_FALSE(AiChatOpenTabsRestoreHelper::shouldLoadMessagesForChat(std::nullopt, tabs));
}

TEST(AiChatSessionHelpersTest, ShouldReplaceLastMessageAt)
{
    struct Case {
        const char *name;
        bool fromTranscript;
        PreciseDateTime next;
        std::optional<PreciseDateTime> current;
        bool expected;
    };
    // The epoch check comes before the others: 999 microseconds is refused although nothing is
    // stored, and -5 is refused although it is later than -10. After that a missing current time
    // accepts the new one, a transcript wins with any different time, even an earlier one, and
    // other sources win only with a later one.
    const Case cases[] = {
        {"epoch never replaces", true, atMs(0), std::nullopt, false},
        {"below one millisecond never replaces", true, PreciseDateTime::fromMicrosecondsSinceEpoch(999), std::nullopt,
         false},
        {"before the epoch never replaces", false, atMs(-5), atMs(-10), false},
        {"no current time", false, atMs(1), std::nullopt, true},
        {"transcript moves back", true, atMs(1000), atMs(2000), true},
        {"transcript same time", true, atMs(2000), atMs(2000), false},
        {"other source moves forward", false, atMs(3000), atMs(2000), true},
        {"other source never moves back", false, atMs(1000), atMs(2000), false},
        {"other source same time", false, atMs(2000), atMs(2000), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AiChatTimestampHelper::shouldReplaceLastMessageAt(c.fromTranscript, c.next, c.current), c.expected)
            << c.name;
}

TEST(AiChatSessionHelpersTest, LatestMessageAtSkipsTimesAtOrBeforeTheEpoch)
{
    QList<MessageModel> messages(3);
    messages[0].createdAt = atMs(5000);
    messages[1].createdAt = atMs(0);
    messages[2].createdAt = atMs(7000);
    // The middle message sits at the epoch and is passed over; of 5000 and 7000 the later one
    // wins.
    EXPECT_EQ(AiChatTimestampHelper::latestMessageAt(messages), atMs(7000));
    messages[0].createdAt = atMs(0);
    messages[2].createdAt = atMs(-1);
    // The times are now 0, 0 and -1. With none after the epoch the answer is no time, not the
    // epoch itself, and an empty list gives the same.
    EXPECT_EQ(AiChatTimestampHelper::latestMessageAt(messages), std::nullopt);
    EXPECT_EQ(AiChatTimestampHelper::latestMessageAt({}), std::nullopt);
}

TEST(AiChatSessionHelpersTest, HistoryDropsDraftsTakesKnownTimesAndSortsPinnedThenNewest)
{
    const QList<ChatSessionModel> chats{
        historyChat("old", 1000, 2000),  historyChat("draft", 9000, std::nullopt),
        historyChat("fresh", 3000, std::nullopt), historyChat("pin", 500, std::nullopt, true),
        historyChat("known", 100, 200),  historyChat("tie", 2500, 2000),
        historyChat("back", 50, 9000),
    };
    // "known" got a message after its stored time; "old"'s known time is the epoch and is ignored.
    const auto known = [](const QString &id) -> std::optional<PreciseDateTime> {
        // The stored time of "known" is 200, so 8000 moves it from the bottom of the history to
        // the first place after the pinned chat.
        if (id == QStringLiteral("known"))
            return atMs(8000);
        if (id == QStringLiteral("old"))
            return atMs(0);
        // The transcript knows better than a stored time that ran ahead.
        if (id == QStringLiteral("back"))
            return atMs(1500);
        return std::nullopt;
    };
    // "draft" goes because its id is in the first argument. Created at 9000, it would otherwise
    // stand right after "pin".
    const QList<ChatSessionModel> sorted =
        AiChatTimestampHelper::sortedHistorySessions({QStringLiteral("draft")}, known, chats);
    // Last activity: known 8000, fresh 3000 (created), tie and old 2000 (tie created later first).
    EXPECT_EQ(uidsOf(sorted), (QStringList{"pin", "known", "fresh", "tie", "old", "back"}));
    // The chosen time is also written into the returned chats: "known" goes from 200 up to 8000,
    // "old" keeps 2000 because a known epoch is no answer, and "back" goes down from 9000 to 1500.
    EXPECT_EQ(sorted[1].lastMessageAt, atMs(8000));
    EXPECT_EQ(sorted[4].lastMessageAt, atMs(2000));
    EXPECT_EQ(sorted[5].lastMessageAt, atMs(1500));
}

TEST(AiChatSessionHelpersTest, PendingDeletesHideChatsUntilTheListDropsThem)
{
    // Not const, because dropConfirmedDeletes edits this set in place at the end of the test.
    QSet<QString> pending{QStringLiteral("gone"), QStringLiteral("going")};
    EXPECT_TRUE(AiChatDeletedSessionHelper::isPendingDeleted(QStringLiteral(" gone "), pending));
    EXPECT_FALSE(AiChatDeletedSessionHelper::isPendingDeleted(QStringLiteral("kept"), pending));
    // A blank id never counts as pending, even when the set itself holds an empty entry.
    EXPECT_FALSE(AiChatDeletedSessionHelper::isPendingDeleted(QStringLiteral("  "), {QString()}));

    const QStringList listed{QStringLiteral("kept"), QStringLiteral(""), QStringLiteral("going"), QStringLiteral("other")};
    EXPECT_EQ(AiChatDeletedSessionHelper::excludePendingDeletedIds(listed, pending),
              (QStringList{"kept", "other"}));
    // "gone" no longer listed: its delete is confirmed; "going" still waits.
    AiChatDeletedSessionHelper::dropConfirmedDeletes(listed, pending);
    // Of the two pending ids only "going" is still in the list, so only it has to stay hidden.
    EXPECT_EQ(pending, QSet<QString>{QStringLiteral("going")});
}

TEST(AiChatSessionHelpersTest, ReplyMessageIdForRun)
{
    struct Case {
        const char *name;
        QString runId;
        QString expected;
    };
    // ASCII letters, digits, dash and underscore stay as they are; every other character in these
    // cases becomes one underscore, so "a b.c" with an accented e at its end gives "a_b_c_". A
    // blank run id gives an empty result instead of the bare prefix.
    const Case cases[] = {
        {"trimmed, slash replaced", QStringLiteral(" run/1 "), QStringLiteral("asst_run_1")},
        {"kept characters", QStringLiteral("Ab-9_z"), QStringLiteral("asst_Ab-9_z")},
        {"spaces, dots and non-ASCII replaced", QStringLiteral("a b.c\u00e9"), QStringLiteral("asst_a_b_c_")},
        {"empty", QString(), QString()},
        {"blank", QStringLiteral("   "), QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CloudAssistantMessageId::forRun(c.runId), c.expected) << c.name;

    // The prefix "asst_" takes 5 characters, so 800 more would make 805 and are cut to 700 at the
    // end, leaving the prefix whole. The 695 below fill the limit exactly.
    const QString longId = CloudAssistantMessageId::forRun(QString(800, QLatin1Char('x')));
    EXPECT_EQ(longId.size(), 700);
    EXPECT_TRUE(longId.startsWith(QStringLiteral("asst_xxx")));
    EXPECT_EQ(CloudAssistantMessageId::forRun(QString(695, QLatin1Char('y'))).size(), 700);
}

TEST(AiChatSessionHelpersTest, TimeLabelsAreLocalAndNameTheYearOnlyOutsideTheCurrentOne)
{
    // ICU's English patterns put a narrow no-break space before AM and PM.
    const QString nb = QString(QChar(0x202F));
    // Noon on 1 June lies in 2026 in both zones used below, so a label without a year always means
    // 2026 here.
    const PreciseDateTime now = PreciseDateTime::fromMicrosecondsSinceEpoch(
        QDateTime(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch() * 1000);
    // Times are built in UTC, so that the labels differ only by the zone set for each case.
    const auto at = [](int y, int m, int d, int h, int min) {
        return PreciseDateTime::fromMicrosecondsSinceEpoch(
            QDateTime(QDate(y, m, d), QTime(h, min), Qt::UTC).toMSecsSinceEpoch() * 1000);
    };
    struct Case {
        const char *zone;
        PreciseDateTime time;
        QString label;
    };
    // Tokyo is nine hours ahead of UTC: 15:04 on 5 March becomes 00:04 on the 6th, and 23:30 on 31
    // December 2025 becomes 8:30 on 1 January 2026. The epoch is labelled like any other time
    // here, although the helpers above treat it as no time.
    const QList<Case> cases = {
        {"UTC", at(2026, 3, 5, 15, 4), QStringLiteral("Mar 5, 3:04") + nb + QStringLiteral("PM")},
        {"Asia/Tokyo", at(2026, 3, 5, 15, 4), QStringLiteral("Mar 6, 12:04") + nb + QStringLiteral("AM")},
        {"UTC", at(2025, 12, 31, 23, 30), QStringLiteral("Dec 31, 2025, 11:30") + nb + QStringLiteral("PM")},
        // Already the new year in Tokyo: no year.
        {"Asia/Tokyo", at(2025, 12, 31, 23, 30), QStringLiteral("Jan 1, 8:30") + nb + QStringLiteral("AM")},
        {"UTC", PreciseDateTime::fromMicrosecondsSinceEpoch(0),
         QStringLiteral("Jan 1, 1970, 12:00") + nb + QStringLiteral("AM")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.zone);
        const test::ScopedEnv zone("TZ", c.zone);
        // Changing the variable alone is not enough: the C library may go on using the zone it
        // read before until tzset runs.
        tzset();
        EXPECT_EQ(AiChatTimestampHelper::formatLocalDateTime(c.time, now), c.label);
    }
    // Runs after the last scoped setting has ended, so that later tests in this process do not
    // work with the zone of the last case.
    tzset();
}
