/*
 * Tests the transcript list in two parts: first the cache of row heights by itself, then the list
 * widget that stores heights in it and places rows by them. The fixture owns the list, its scroll
 * controller and a tally of the callbacks the list makes. Most list tests replace the messages
 * through showTranscript(), let events, frames or the test clock run, and compare keys, tops,
 * heights and the scroll bar. A row's key leads to both its widget and its stored height.
 * Off-screen building and the end of the hover lock come later than the call that causes them, so
 * tests have to drive time forward themselves.
 */
#include "app/ai/blocks/ai_block_header_widget.h"
#include "app/ai/blocks/ai_chat_user_layout_change_notification.h"
#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_transcript.h"
#include "app/ai/markup/ai_message_display_cache.h"
#include "app/ai/panel/ai_assistant_message_actions.h"
#include "app/ai/panel/ai_chat_list_extent_cache.h"
#include "app/ai/panel/ai_chat_list_summarize_row.h"
#include "app/ai/panel/ai_chat_message_list.h"
#include "app/ai/panel/ai_inline_user_prompt_bubble.h"
#include "app/ai/panel/ai_streaming_message_content_widget.h"
#include "app/ai/panel/ai_user_chat_message.h"
#include "app/core/after_frame.h"
#include "app/ui/orvane_rich_text_view.h"
#include "app/ui/orvane_scroll_controller.h"
#include "app/ui/orvane_scroll_position.h"
#include "tests/ai/qstring_printer.h"
#include "tests/fixtures/assistant_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

using namespace orvane;
using namespace orvane::test;

namespace {

const QString kListChat = QStringLiteral("chat-list");

// Adapts a list of keys to the callback the cache asks for. The keys are captured by value, so the
// callback outlives the caller's list; the index must lie inside the list, as at() demands.
AiChatListExtentCache::KeyAt rowKeys(const QStringList &keys)
{
    return [keys](int i) { return keys.at(i); };
}

// A wheel step as the window system hands it over: to the window, which
// finds the widget under the pointer, and from there up the parents until
// one takes it. (A step sent to a widget itself goes to that widget alone.)
void wheelThroughWindow(QWidget *window, const QPoint &at, int angleY)
{
    // Qt counts the angle in eighths of a degree, so 120 is the usual notch of 15 degrees. A
    // positive angle rolls upward, a negative one downward.
    QWheelEvent event(at, window->mapToGlobal(at), QPoint(), QPoint(0, angleY), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // Spontaneous is Qt's word for an event that came from the window system. The mark makes Qt
    // treat this step like one from a real wheel.
    QSpontaneKeyEvent::setSpontaneous(&event);
    qApp->notify(window->windowHandle(), &event);
}

} // namespace

// ---- The height cache ------------------------------------------------------------------

TEST(ChatListExtentCacheTest, StoreRefusesBadHeightsAndIgnoresJitter)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The height `before` seeds the cache and `height` is stored over it. Then `changed` is the
    // answer store() must give and `stored` the height the cache must hold afterwards.
    struct Case {
        const char *what;
        std::optional<double> before;
        double height;
        bool changed;
        std::optional<double> stored;
    };
    // A difference of 1 px either way is ignored, while 80 to 81.5 is taken. Zero, negative and
    // non-finite heights are refused, and a refusal leaves an earlier height in place: -5 over 80
    // still reads 80.
    const QList<Case> cases = {
        {"first height", std::nullopt, 80, true, 80},
        {"not a number", std::nullopt, nan, false, std::nullopt},
        {"infinite", std::nullopt, inf, false, std::nullopt},
        {"negative infinity over a height", 80, -inf, false, 80},
        {"zero", std::nullopt, 0, false, std::nullopt},
        {"negative", 80, -5, false, 80},
        {"1 px more", 80, 81, false, 80},
        {"1 px less", 80, 79, false, 80},
        {"1.5 px more", 80, 81.5, true, 81.5},
        {"the same", 80, 80, false, 80},
    };
    for (const Case &c : cases) {
        AiChatListExtentCache cache;
        if (c.before) {
            // The seed goes through store() as well and must be accepted, or the case would run
            // against an empty cache.
            ASSERT_TRUE(cache.store(QStringLiteral("row"), *c.before)) << c.what;
        }
        EXPECT_EQ(cache.store(QStringLiteral("row"), c.height), c.changed) << c.what;
        EXPECT_EQ(cache.heightOf(QStringLiteral("row")), c.stored) << c.what;
    }
}

TEST(ChatListExtentCacheTest, RetainKeysDropsTheOthers)
{
    AiChatListExtentCache cache;
    cache.store(QStringLiteral("a"), 10);
    cache.store(QStringLiteral("b"), 20);
    cache.store(QStringLiteral("streaming-message"), 30);
    // The key "new" has no height yet. Keeping a key must not create an entry for it, so two
    // entries remain and not three.
    cache.retainKeys({QStringLiteral("b"), QStringLiteral("streaming-message"), QStringLiteral("new")});
    EXPECT_EQ(cache.size(), 2);
    EXPECT_EQ(cache.heightOf(QStringLiteral("a")), std::nullopt);
    EXPECT_EQ(cache.heightOf(QStringLiteral("b")), 20.0);
}

TEST(ChatListExtentCacheTest, EstimateRangeAveragesMeasuredRows)
{
    struct Case {
        const char *what;
        QList<std::pair<QString, double>> stored;
        int rowCount, first, last;
        double expected;
    };
    const QStringList keys = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")};
    // An unmeasured row counts as the average of the measured rows in the range: 100 and 200
    // average 150, so three rows make 450. With nothing measured in the range each row counts as
    // 120, so three make 360.
    const QList<Case> cases = {
        {"100, 200 and one unmeasured", {{"a", 100}, {"b", 200}}, 3, 0, 2, 450},
        {"none measured", {}, 3, 0, 2, 360},
        {"all measured", {{"a", 100}, {"b", 200}, {"c", 50}}, 3, 0, 2, 350},
        {"no rows", {{"a", 100}}, 0, 0, 2, 0},
        {"last before first", {}, 4, 3, 1, 0},
        {"clamped into the rows", {{"d", 40}}, 4, 2, 9, 80},
        {"a range outside the measured rows", {{"a", 100}}, 4, 1, 3, 360},
    };
    for (const Case &c : cases) {
        AiChatListExtentCache cache;
        for (const auto &[key, height] : c.stored)
            cache.store(key, height);
        // Both ends of the range are included and cut to the rows there are: 2 to 9 of four rows
        // becomes 2 to 3, where d has 40 and c takes the average of 40, together 80. Heights
        // outside the range do not enter the average, so a's 100 leaves rows 1 to 3 at 3 times
        // 120.
        EXPECT_DOUBLE_EQ(cache.estimateRange(c.rowCount, c.first, rowKeys(keys), c.last), c.expected) << c.what;
    }
}

TEST(ChatListExtentCacheTest, TrailingRowsCountOnlyOnceHalfAreMeasured)
{
    // Rows 0..12; row 2 is the last laid out, so rows 3..12 are the 10 trailing ones.
    QStringList keys;
    for (int i = 0; i < 13; ++i)
        keys << QStringLiteral("m%1").arg(i);
    struct Case {
        const char *what;
        int rowCount;
        int lastLaidOut;
        int measuredTrailing;
        double expected;
    };
    const double laidOutEnd = 500;
    // Four measured rows of ten are less than half, so the end stays at the laid-out 500. With
    // five, all ten count at the measured average of 60, which gives 500 + 600 = 1100. A single
    // unmeasured trailing row still adds the default 120, which gives 620.
    const QList<Case> cases = {
        {"10 trailing, 4 measured", 13, 2, 4, laidOutEnd},
        {"10 trailing, 5 measured", 13, 2, 5, laidOutEnd + 10 * 60},
        {"no trailing rows", 3, 2, 0, laidOutEnd},
        {"no rows", 0, -1, 0, laidOutEnd},
        {"one trailing row, unmeasured", 4, 2, 0, laidOutEnd + 120},
    };
    for (const Case &c : cases) {
        AiChatListExtentCache cache;
        // The measured rows follow directly after the last one laid out: with lastLaidOut 2 and
        // five measured, rows 3 to 7 get a height.
        for (int i = 0; i < c.measuredTrailing; ++i)
            cache.store(keys.at(c.lastLaidOut + 1 + i), 60);
        EXPECT_DOUBLE_EQ(cache.estimateMaxScrollOffset(c.rowCount, rowKeys(keys), c.lastLaidOut, laidOutEnd),
                         c.expected)
            << c.what;
    }
}

// ---- The list ----------------------------------------------------------------------------

class TranscriptListTest : public AssistantFixture {
protected:
    TranscriptListTest()
    {
        // No list exists after the constructor. A test calls makeList() with the size it needs,
        // and does so before showTranscript(), which uses the list.
        makeController();
        selectChat(assistant(), kListChat);
    }

    AiChatMessageList &makeList(int width = 400, int height = 600)
    {
        AiChatMessageListCallbacks callbacks;
        // The flag is read at each call rather than copied, so a change to it reaches a list that
        // already exists.
        callbacks.isProgrammaticScroll = [this] { return programmatic; };
        // The callbacks from here on only count, which lets a test tell which ones the list made
        // and how often.
        callbacks.onScrollMetricsChanged = [this] { ++calls.metrics; };
        callbacks.onScrollUpIntent = [this] { ++calls.upIntent; };
        callbacks.onUserScrollStart = [this] { ++calls.userStart; };
        callbacks.onUserScrollEnd = [this] { ++calls.userEnd; };
        callbacks.onUserLayoutChange = [this] { ++calls.layoutChange; };
        // A new list is complete before the assignment deletes an old one, and both would then
        // hold the same scroll controller. A test that needs a second list resets the first one
        // beforehand.
        list = std::make_unique<AiChatMessageList>(assistant(), &scrollController, callbacks);
        list->resize(width, height);
        list->show();
        return *list;
    }

    static MessageModel user(const QString &id, const QString &text = QStringLiteral("Make the header sticky"))
    {
        return chatMessage(id, MessageRole::user, text, kListChat);
    }
    static MessageModel reply(const QString &id, const QString &text = QStringLiteral("Done."))
    {
        return chatMessage(id, MessageRole::assistant, text, kListChat);
    }
    // Sections before the last paragraph fold into the reply's work log.
    static MessageModel foldingReply(const QString &id)
    {
        // The headings, the diagram and the style block stand before the closing sentence, so the
        // reply gets a fold header to click and a body that is whole only some time after the row
        // is built.
        return reply(id, QStringLiteral("Here is how the login screen fits into the page.\n\n## Layout\n\n"
                                        "- A centred card below the header, 360 px wide.\n\n## Flow\n\n```mermaid\n"
                                        "flowchart TD\n  A[Open the page] --> B[Login card]\n```\n\n## Behaviour\n\n"
                                        "The styles are in `login.css`.\n\n```css\n.login {\n  max-width: 360px;\n}\n"
                                        "```\n\nSay the word and I will connect the form to sign-in next."));
    }

    // The transcript as the panel sees it after the controller replaced it.
    void showTranscript(const QList<MessageModel> &messages)
    {
        AiAssistantTranscript &transcript = assistant().transcript();
        // The messages are in place before the count is set, because an index with no message
        // behind it becomes an empty row. The notification comes last, when transcript, revision
        // and count agree.
        transcript._messages = messages;
        ++transcript._transcriptRevision;
        list->setMessageCount(int(messages.size()));
        assistant().notifyListeners();
    }

    // `before`, then the folding reply "a1" and six prompts; true once the
    // reply shows its blocks, which it does when its display is resolved.
    bool showAroundFoldingReply(QList<MessageModel> before)
    {
        before << foldingReply(QStringLiteral("a1"));
        before << userMessages(6, QStringLiteral("v"));
        showTranscript(before);
        if (!QTest::qWaitForWindowExposed(list.get()))
            return false;
        return driveUntil(
            [&] {
                // The row is looked up anew at each try, since it may be built again during the
                // wait. The actions belong to the whole reply and not to its placeholder, so
                // finding them means the body has come.
                QWidget *row = list->rowWidget(QStringLiteral("a1"));
                return row && row->findChild<AiAssistantMessageActions *>();
            },
            1000);
    }

    // The flags are separate because a turn can stop streaming and still be active. That pair,
    // false and true, is the finishing state in which the live row is already gone.
    void setTurn(bool streaming, bool activeTurn)
    {
        const auto session = assistant().core().ensureTurnSession(kListChat);
        session->setStreaming(streaming);
        session->setActiveTurn(activeTurn);
        assistant().notifyListeners();
    }

    // Keys of all rows from top to bottom, with or without a widget. The list's builtRowKeys()
    // gives just those that have one.
    QStringList allRowKeys() const
    {
        QStringList keys;
        for (int i = 0; i < list->rowCount(); ++i)
            keys << list->rowKeyAt(i);
        return keys;
    }

    // Ids are the prefix and the index, so a count of 2 with "v" gives v0 and v1. Two runs in one
    // transcript need different prefixes, because the ids serve as row keys and have to be unique.
    static QList<MessageModel> userMessages(int count, const QString &prefix = QStringLiteral("u"))
    {
        QList<MessageModel> messages;
        for (int i = 0; i < count; ++i)
            messages << user(prefix + QString::number(i), QStringLiteral("Prompt number %1").arg(i));
        return messages;
    }

    // Running totals since the fixture was built. Nothing sets them back, so a later check in a
    // test includes the earlier calls.
    struct Calls {
        int metrics = 0, upIntent = 0, userStart = 0, userEnd = 0, layoutChange = 0;
    } calls;
    bool programmatic = false;
    OrvaneSmoothScrollController scrollController;
    // Declared after the scroll controller, so it is destroyed first and never outlives the
    // controller it points to.
    std::unique_ptr<AiChatMessageList> list;
};

TEST_F(TranscriptListTest, ABusyTurnAddsTheLiveRowUntilItFinishes)
{
    makeList();
    showTranscript({user(QStringLiteral("u1")), reply(QStringLiteral("a1")), user(QStringLiteral("u2"))});
    EXPECT_EQ(allRowKeys(), QStringList({"u1", "a1", "u2"}));

    setTurn(true, true);
    // The live row stands after the messages under a fixed key that is no message id, so three
    // messages give four rows.
    EXPECT_EQ(allRowKeys(), QStringList({"u1", "a1", "u2", "streaming-message"}));
    QWidget *live = list->rowWidget(QStringLiteral("streaming-message"));
    ASSERT_NE(live, nullptr);
    EXPECT_NE(live->findChild<AiStreamingMessageContentWidget *>(), nullptr);
    EXPECT_EQ(list->builtRowKeys().last(), QStringLiteral("streaming-message"));

    // Busy but no longer streaming: the sealed reply takes over.
    setTurn(false, true);
    ASSERT_TRUE(assistant().isSelectedChatTurnFinishing());
    EXPECT_EQ(allRowKeys(), QStringList({"u1", "a1", "u2"}));
    EXPECT_EQ(list->rowWidget(QStringLiteral("streaming-message")), nullptr);
}

TEST_F(TranscriptListTest, AMessageInsertedInFrontKeepsTheLaterRowsWidgets)
{
    makeList();
    showTranscript({user(QStringLiteral("u1")), reply(QStringLiteral("a1")), user(QStringLiteral("u2"))});
    // Rows are matched by key and not by index. After the insert u1 has moved from index 0 to 1
    // and must still have the same widget, with whatever state is inside it.
    QWidget *u1 = list->rowWidget(QStringLiteral("u1"));
    QWidget *a1 = list->rowWidget(QStringLiteral("a1"));
    QWidget *u2 = list->rowWidget(QStringLiteral("u2"));
    ASSERT_TRUE(u1 && a1 && u2);
    const int u2TopBefore = *list->rowTop(QStringLiteral("u2"));

    showTranscript({user(QStringLiteral("u0"), QStringLiteral("An earlier prompt")), user(QStringLiteral("u1")),
                    reply(QStringLiteral("a1")), user(QStringLiteral("u2"))});

    EXPECT_EQ(list->builtRowKeys(), QStringList({"u0", "u1", "a1", "u2"}));
    EXPECT_EQ(list->rowWidget(QStringLiteral("u1")), u1);
    EXPECT_EQ(list->rowWidget(QStringLiteral("a1")), a1);
    EXPECT_EQ(list->rowWidget(QStringLiteral("u2")), u2);
    EXPECT_GT(*list->rowTop(QStringLiteral("u2")), u2TopBefore);
    // Distances are compared rather than positions, so the check holds whatever the scroll offset
    // is.
    EXPECT_EQ(u2->y() - u1->y(), *list->rowTop(QStringLiteral("u2")) - *list->rowTop(QStringLiteral("u1")));
}

TEST_F(TranscriptListTest, AHiddenReplyTakesNoSpaceAndStoresNoHeight)
{
    makeList();
    showTranscript({user(QStringLiteral("u1")), reply(QStringLiteral("a1"), QStringLiteral("Error: gateway unreachable")),
                    user(QStringLiteral("u2"))});
    AfterFrame::pump();

    QWidget *hidden = list->rowWidget(QStringLiteral("a1"));
    ASSERT_NE(hidden, nullptr);
    // The row still exists and has a widget, so indexes and keys stay in step with the messages;
    // it merely has no height.
    EXPECT_EQ(hidden->height(), 0);
    EXPECT_NE(hidden->findChild<QWidget *>(QStringLiteral("hidden-delivery-error-a1")), nullptr);
    AiChatListExtentCache *cache = list->extentCacheForChat(kListChat);
    ASSERT_NE(cache, nullptr);
    // A height of 0 is not stored, so the hidden row has no entry at all. The next prompt then
    // begins exactly where the first one ends, at u1's stored height.
    EXPECT_EQ(cache->heightOf(QStringLiteral("a1")), std::nullopt);
    ASSERT_TRUE(cache->heightOf(QStringLiteral("u1")));
    EXPECT_EQ(*list->rowTop(QStringLiteral("u2")), int(*cache->heightOf(QStringLiteral("u1"))));
}

TEST_F(TranscriptListTest, RowsAreMeasuredAndRemeasuredWhenTheirContentGrows)
{
    makeList();
    ChatSessionModel chat;
    chat.uid = kListChat;
    // The summary reaches through u1, so its row appears inside u1's row and adds to that row's
    // height. The spaces around the text must be gone when it is shown.
    chat.conversationSummary = QStringLiteral("  The user built a sticky header.  ");
    chat.conversationSummaryThroughMessageId = QStringLiteral("u1");
    assistant().chat()._chats = {chat};
    showTranscript({user(QStringLiteral("u1")), reply(QStringLiteral("a1"))});

    QWidget *row = list->rowWidget(QStringLiteral("u1"));
    ASSERT_NE(row, nullptr);
    auto *summary = row->findChild<AiChatListSummarizeRow *>();
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->summary(), QStringLiteral("The user built a sticky header."));
    QStringList shownTexts;
    for (const QLabel *label : summary->findChildren<QLabel *>()) {
        // Visibility is asked relative to the summary row, which leaves out labels hidden by the
        // collapsed state. Just the title may remain.
        if (label->isVisibleTo(summary))
            shownTexts << label->text();
    }
    EXPECT_EQ(shownTexts, QStringList({"Summarize Chat"}));
    AiChatListExtentCache *cache = list->extentCacheForChat(kListChat);
    const double collapsed = cache->heightOf(QStringLiteral("u1")).value_or(0);
    EXPECT_EQ(collapsed, row->height());
    EXPECT_GT(collapsed, 0);

    QTest::mouseClick(summary, Qt::LeftButton);
    ASSERT_TRUE(summary->isExpanded());
    // The new height arrives only after posted events and a frame have run. It must then be the
    // same in the cache, in the row and in the top of the row below, or the rows would overlap or
    // leave a gap.
    QCoreApplication::sendPostedEvents();
    AfterFrame::pump();

    const double expanded = cache->heightOf(QStringLiteral("u1")).value_or(0);
    EXPECT_GT(expanded, collapsed);
    EXPECT_EQ(row->height(), int(expanded));
    EXPECT_EQ(*list->rowTop(QStringLiteral("a1")), int(expanded));
}

// A reply built again while its record resolves shows a short placeholder;
// it keeps the height it had when shown whole, so the rows below stay where
// they stood instead of moving up into view and down again.
TEST_F(TranscriptListTest, AReplyBuiltAgainKeepsItsWholeHeightUntilItsBodyComes)
{
    makeList(400, 300);
    QList<MessageModel> messages{foldingReply(QStringLiteral("a1"))};
    // So many prompts put the reply far beyond the cache extent once the view is at the end, which
    // is what makes the list drop its widget later on.
    messages << userMessages(150);
    showTranscript(messages);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    const auto shownWhole = [&] {
        QWidget *row = list->rowWidget(QStringLiteral("a1"));
        return row && row->findChild<AiAssistantMessageActions *>();
    };
    QScrollBar *bar = list->verticalScrollBar();
    // A chat opens at its end, where the reply has no widget. It has to be scrolled into view
    // before it can be built and measured whole.
    bar->setValue(0);
    ASSERT_TRUE(driveUntil(shownWhole, 5000));
    // The frames let the height of the whole reply be measured, so that row and cache agree before
    // the height serves as the reference.
    AfterFrame::pump();
    AfterFrame::pump();
    const int whole = list->rowWidget(QStringLiteral("a1"))->height();
    ASSERT_EQ(list->extentCacheForChat(kListChat)->heightOf(QStringLiteral("a1")), double(whole));

    // Far enough down that the reply has no widget, and its record is gone.
    bar->setValue(bar->maximum());
    // The widget need not go in the first frame, so up to ten are allowed. The assert after the
    // loop catches a row that stays.
    for (int frame = 0; frame < 10 && list->rowWidget(QStringLiteral("a1")); ++frame)
        AfterFrame::pump();
    ASSERT_EQ(list->rowWidget(QStringLiteral("a1")), nullptr);
    // With its record gone the reply must be resolved again. If the record were kept, the reply
    // could come back whole at once and the placeholder would not be tested.
    AiMessageDisplayCache::instance().clear();

    bar->setValue(0);
    QWidget *row = list->rowWidget(QStringLiteral("a1"));
    ASSERT_NE(row, nullptr);
    // Makes sure that the placeholder is what stands here; against a reply already whole, the
    // height checks below would prove nothing.
    ASSERT_FALSE(shownWhole());
    EXPECT_EQ(row->height(), whole);
    // The first prompt follows the reply, so its top equals the reply's height. A placeholder at
    // its own short height would pull the prompt up.
    EXPECT_EQ(list->rowTop(QStringLiteral("u0")), whole);
    ASSERT_TRUE(driveUntil(shownWhole, 5000));
    AfterFrame::pump();
    AfterFrame::pump();
    EXPECT_EQ(list->rowWidget(QStringLiteral("a1"))->height(), whole);
    EXPECT_EQ(list->rowTop(QStringLiteral("u0")), whole);
}

TEST_F(TranscriptListTest, OnlyRowsNearTheViewportHaveWidgets)
{
    struct Case {
        const char *what;
        bool hydrating;
        int extent;
    };
    // The list keeps rows up to 1600 px beyond the view on either side, but only 400 px while the
    // transcript is hydrating.
    for (const Case &c : {Case{"settled", false, 1600}, Case{"hydrating", true, 400}}) {
        // Set before the list is made, so that its very first build already uses the smaller
        // extent.
        assistant().transcript()._transcriptHydrating = c.hydrating;
        makeList(400, 300);
        showTranscript(userMessages(300));
        EXPECT_EQ(list->cacheExtent(), c.extent) << c.what;

        const auto checkBuiltRowsNearView = [&](const char *where) {
            const int scroll = list->verticalScrollBar()->value();
            const QStringList built = list->builtRowKeys();
            // A failed ASSERT leaves this lambda and not the test, so the checks after the call
            // still run.
            ASSERT_FALSE(built.isEmpty()) << c.what << where;
            for (const QString &key : built) {
                QWidget *row = list->rowWidget(key);
                const int top = *list->rowTop(key);
                // A row may reach one extent beyond the view and no further. With the scroll at
                // 1000 and an extent of 400, a row must end at 600 or later and start at 1700 or
                // earlier.
                EXPECT_GE(top + row->height(), scroll - c.extent) << c.what << where << qPrintable(key);
                EXPECT_LE(top, scroll + 300 + c.extent) << c.what << where << qPrintable(key);
            }
            EXPECT_LT(built.size(), 300) << c.what << where;
        };
        // A chat opens at its end.
        QScrollBar *bar = list->verticalScrollBar();
        EXPECT_EQ(bar->value(), bar->maximum()) << c.what;
        EXPECT_TRUE(list->builtRowKeys().contains(QStringLiteral("u299"))) << c.what;
        checkBuiltRowsNearView(" at the end");

        bar->setValue(0);
        checkBuiltRowsNearView(" at the top");
        EXPECT_TRUE(list->builtRowKeys().contains(QStringLiteral("u0"))) << c.what;

        // Scroll down until the end stops moving: later rows are built as
        // the end comes near, the first ones are dropped.
        for (int guard = 0; guard < 400 && bar->value() < bar->maximum(); ++guard)
            bar->setValue(std::min(bar->maximum(), bar->value() + 250));
        checkBuiltRowsNearView(" back at the end");
        EXPECT_TRUE(list->builtRowKeys().contains(QStringLiteral("u299"))) << c.what;
        EXPECT_FALSE(list->builtRowKeys().contains(QStringLiteral("u0"))) << c.what;
        // The content height can be a fraction and is rounded up before the 300 px of the view
        // come off: 1200.4 gives 1201 - 300 = 901.
        EXPECT_EQ(bar->maximum(), int(std::ceil(list->contentHeight())) - 300) << c.what;
        list.reset();
    }
}

// Rows in view are built at once; the rest of the cache extent a few a frame,
// standing meanwhile as boxes of their stored or estimated height, so that
// opening or scrolling a transcript of heavy replies does not build them all
// in one frame. Once settled the list is what one pass would build: every
// row of the window built, none beyond it, the rows end to end, the end
// where the rows end, and the view where it was.
TEST_F(TranscriptListTest, RowsBeyondTheViewAreBuiltAFewAFrameAndSettleAsIfBuiltAtOnce)
{
    makeList(400, 300);
    QList<MessageModel> messages;
    // Each third prompt wraps over several lines. Real heights then differ from an average, so a
    // wrong correction after measuring shows up as a gap or a jump.
    for (int i = 0; i < 160; ++i) {
        const QString text = i % 3 == 0 ? QStringLiteral("A longer prompt that wraps over several lines of the list, "
                                                         "number %1, about the header and the cart and the sign-up.")
                                              .arg(i)
                                        : QStringLiteral("Prompt %1").arg(i);
        messages << user(QStringLiteral("u") + QString::number(i), text);
    }
    showTranscript(messages);
    QScrollBar *bar = list->verticalScrollBar();

    // Where each row stands: its top and the top of the next, the list's end for the last.
    const auto span = [&](int i) {
        // The end of a row is taken from the next row's top and not from a widget's height, so it
        // is known for rows that have no widget yet.
        const int top = *list->rowTop(list->rowKeyAt(i));
        const int bottom = i + 1 < list->rowCount() ? *list->rowTop(list->rowKeyAt(i + 1))
                                                    : int(std::ceil(list->contentHeight()));
        return std::pair{top, bottom};
    };
    // Rows that meet the pixels from..to; a window takes in the rows that
    // touch its edges, a view only the rows with a pixel in it.
    const auto rowsMeeting = [&](int from, int to, bool touching = false) {
        QStringList keys;
        for (int i = 0; i < list->rowCount(); ++i) {
            const auto [top, bottom] = span(i);
            // A row from 100 to 200 touches a window that starts at 200 and is kept there, but a
            // view that starts at 200 shows no pixel of it.
            if (touching ? bottom >= from && top <= to : bottom > from && top < to)
                keys << list->rowKeyAt(i);
        }
        return keys;
    };
    const auto settle = [&](const char *where) {
        QStringList before = list->builtRowKeys();
        // One frame without a change counts as settled. Until then the number of built rows may
        // grow by no more than the per-frame limit, and after 400 frames the list counts as stuck.
        for (int frame = 0; frame < 400; ++frame) {
            AfterFrame::pump();
            const QStringList now = list->builtRowKeys();
            EXPECT_LE(now.size() - before.size(), AiChatMessageList::kOffscreenBuildsPerFrame) << where;
            if (now == before)
                return;
            before = now;
        }
        ADD_FAILURE() << where << ": the list never settled";
    };
    const auto expectBuiltOnePass = [&](const char *where) {
        const int extent = list->cacheExtent();
        // The expected window is worked out from tops and heights alone, then compared with what
        // is built. A missing row fails the check as well as one too many.
        const QStringList window = rowsMeeting(bar->value() - extent, bar->value() + 300 + extent, true);
        EXPECT_EQ(list->builtRowKeys(), window) << where;
        for (const QString &key : list->builtRowKeys()) {
            // The space a row is given, the height of its widget and the place of its widget must
            // agree. A box still at its estimated height, or a widget left at its old place, fails
            // here.
            const int i = int(allRowKeys().indexOf(key));
            EXPECT_EQ(span(i).second - span(i).first, list->rowWidget(key)->height()) << where << qPrintable(key);
            EXPECT_EQ(list->rowWidget(key)->y(), span(i).first) << where << qPrintable(key);
        }
        EXPECT_EQ(bar->maximum(), int(std::ceil(list->contentHeight())) - 300) << where;
    };

    // A chat opens at its end with the rows in view built, and only those.
    EXPECT_EQ(bar->value(), bar->maximum());
    // No frame has been pumped up to here, so the rows built now are the ones showTranscript()
    // built at once.
    const QStringList inView = rowsMeeting(bar->value(), bar->value() + 300);
    ASSERT_FALSE(inView.isEmpty());
    EXPECT_EQ(list->builtRowKeys(), inView);
    EXPECT_TRUE(inView.contains(QStringLiteral("u159")));
    settle("at the end");
    EXPECT_GT(list->builtRowKeys().size(), inView.size());
    EXPECT_EQ(bar->value(), bar->maximum());
    // The last row has to end exactly at the content height, with no leftover from estimates below
    // it.
    EXPECT_EQ(double(*list->rowTop(QStringLiteral("u159")) + list->rowWidget(QStringLiteral("u159"))->height()),
              list->contentHeight());
    expectBuiltOnePass("at the end");

    // A jump into the middle builds what it shows at once, then the rest; the
    // first row in view stays where it was on screen as the rows above it
    // are measured.
    bar->setValue(bar->maximum() / 2);
    const QStringList shown = rowsMeeting(bar->value(), bar->value() + 300);
    for (const QString &key : shown)
        EXPECT_NE(list->rowWidget(key), nullptr) << qPrintable(key);
    const QString anchor = shown.first();
    // Rows above get their measured height and push the anchor's top about, so the scroll value
    // has to move by the same amount. If they grow by 40 px, top and value both rise by 40 and
    // this difference stays the same.
    const int anchorOnScreen = *list->rowTop(anchor) - bar->value();
    settle("in the middle");
    EXPECT_EQ(*list->rowTop(anchor) - bar->value(), anchorOnScreen);
    expectBuiltOnePass("in the middle");
}

TEST_F(TranscriptListTest, RowsBeyondTheTranscriptAreEmpty)
{
    makeList();
    // Set without showTranscript(), so that the count can run ahead of the transcript: one
    // message, but three rows.
    assistant().transcript()._messages = {user(QStringLiteral("u1"))};
    list->setMessageCount(3);
    // A row without a message takes its key from its index, which keeps keys unique. It has a
    // widget, but no height.
    EXPECT_EQ(allRowKeys(), QStringList({"u1", "message-index-1", "message-index-2"}));
    EXPECT_EQ(list->rowWidget(QStringLiteral("message-index-1"))->height(), 0);
    EXPECT_EQ(list->rowWidget(QStringLiteral("message-index-2"))->height(), 0);
}

TEST_F(TranscriptListTest, TheNinthChatDropsTheFirstCache)
{
    makeList();
    QStringList opened;
    for (int i = 1; i <= 9; ++i) {
        // The fixture's own chat already has a cache when the loop starts. Opening chat-8 makes
        // nine and drops that one, and opening chat-9 drops chat-1, so chat-2 to chat-9 remain.
        const QString chatId = QStringLiteral("chat-%1").arg(i);
        selectChat(assistant(), chatId);
        assistant().notifyListeners();
        opened << chatId;
        if (i == 8) {
            EXPECT_EQ(list->extentCacheChatIds().size(), 8);
        }
    }
    EXPECT_EQ(list->extentCacheChatIds().size(), 8);
    EXPECT_EQ(list->extentCacheForChat(QStringLiteral("chat-1")), nullptr);
    // The list's own first chat went first; the others are all kept.
    EXPECT_EQ(list->extentCacheForChat(kListChat), nullptr);
    EXPECT_NE(list->extentCacheForChat(QStringLiteral("chat-2")), nullptr);
    EXPECT_NE(list->extentCacheForChat(QStringLiteral("chat-9")), nullptr);

    // Going back to a kept chat makes no new cache.
    AiChatListExtentCache *second = list->extentCacheForChat(QStringLiteral("chat-2"));
    // The pointer must be the same as before, which shows that the heights measured in that chat
    // are still at hand.
    selectChat(assistant(), QStringLiteral("chat-2"));
    assistant().notifyListeners();
    EXPECT_EQ(list->extentCacheForChat(QStringLiteral("chat-2")), second);
    EXPECT_EQ(list->extentCacheChatIds().size(), 8);
}

TEST_F(TranscriptListTest, TheWheelAtAnEndLeavesHoverAndTheScrollLogicAlone)
{
    makeList(400, 300);
    showTranscript(userMessages(60));
    list->verticalScrollBar()->setValue(0);
    QWidget *viewport = list->viewport();
    const QPointF at(100, 100);
    const auto wheel = [&](int angleY) {
        QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, angleY), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // Sent straight to the viewport, so no search for the widget under the pointer takes part
        // in this test.
        QApplication::sendEvent(viewport, &event);
    };

    wheel(120); // upward, at the very top
    EXPECT_FALSE(list->isHoverLocked());
    EXPECT_EQ(calls.upIntent, 0);
    EXPECT_EQ(calls.userStart, 0);

    wheel(-120); // downward
    // The list can move this way, so the step locks hover and starts a user scroll. It is no
    // upward intent, and that count stays at 0.
    EXPECT_TRUE(list->isHoverLocked());
    EXPECT_EQ(calls.upIntent, 0);
    EXPECT_EQ(calls.userStart, 1);
    ASSERT_TRUE(driveUntil([&] { return !list->scrollPosition()->isScrolling(); }, 1000));
    EXPECT_GT(list->verticalScrollBar()->value(), 0);
    EXPECT_GE(calls.userEnd, 1);
    // The lock outlasts the movement. It opens only when the test clock has passed the unlock
    // time, not when scrolling stops.
    clock.advance(AiChatMessageList::kHoverUnlockMs);
    EXPECT_FALSE(list->isHoverLocked());

    wheel(120); // upward, away from the top
    EXPECT_TRUE(list->isHoverLocked());
    // The totals run on: this is the first upward step that could move the list and the second
    // that started a scroll.
    EXPECT_EQ(calls.upIntent, 1);
    EXPECT_EQ(calls.userStart, 2);
}

// Hover stays locked a moment after a wheel step, and the click the user
// makes meanwhile still reaches the row under the pointer (through the
// window, as a real click comes), not the lock over the rows.
TEST_F(TranscriptListTest, AClickRightAfterAWheelStepReachesTheRowUnderThePointer)
{
    makeList(400, 300);
    ChatSessionModel chat;
    chat.uid = kListChat;
    chat.conversationSummary = QStringLiteral("The user built a sticky header.");
    // The summary sits in the fifth prompt's row, close enough to the top to be in view after one
    // step down. The check on its centre below makes sure of that.
    chat.conversationSummaryThroughMessageId = QStringLiteral("u4");
    assistant().chat()._chats = {chat};
    showTranscript(userMessages(40));
    list->verticalScrollBar()->setValue(0);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    QWidget *viewport = list->viewport();
    const QPointF at(100, 100);
    QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
    ASSERT_TRUE(driveUntil([&] { return !list->scrollPosition()->isScrolling(); }, 1000));
    // The clock has not been advanced, so the lock still holds when the click comes. The click
    // itself has to end it.
    ASSERT_TRUE(list->isHoverLocked());

    QWidget *row = list->rowWidget(QStringLiteral("u4"));
    ASSERT_NE(row, nullptr);
    auto *summary = row->findChild<AiChatListSummarizeRow *>();
    ASSERT_NE(summary, nullptr);
    // In the list's coordinates, since the list is the top-level window here and the click is sent
    // to its window handle.
    const QPoint centre = summary->mapTo(list.get(), summary->rect().center());
    ASSERT_TRUE(viewport->geometry().contains(centre)) << "the summary row is not in view";
    QTest::mouseClick(list->windowHandle(), Qt::LeftButton, {}, centre);
    QCoreApplication::processEvents();
    EXPECT_TRUE(summary->isExpanded());
    EXPECT_FALSE(list->isHoverLocked());
}

TEST_F(TranscriptListTest, AUserLayoutChangeStopsAtTheList)
{
    makeList();
    showTranscript({user(QStringLiteral("u1"))});
    QWidget *row = list->rowWidget(QStringLiteral("u1"));
    ASSERT_NE(row, nullptr);
    auto *message = row->findChild<AiUserChatMessage *>();
    ASSERT_NE(message, nullptr);
    // The notification starts at the message inside the row and travels up. A true result means
    // that it was taken on the way, and the count shows that the list passed it on once.
    EXPECT_TRUE(AiChatUserLayoutChangeNotification::dispatch(message));
    EXPECT_EQ(calls.layoutChange, 1);
}

TEST_F(TranscriptListTest, AListAtItsEndStaysThereAsRowsArrive)
{
    makeList(400, 300);
    showTranscript(userMessages(40));
    QScrollBar *bar = list->verticalScrollBar();
    bar->setValue(bar->maximum());
    // The same forty ids again and one new message behind them, so the end moves down by one row
    // and a view resting on the end has to follow.
    QList<MessageModel> more = userMessages(40);
    more << user(QStringLiteral("late"), QStringLiteral("One more prompt"));
    showTranscript(more);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_TRUE(list->builtRowKeys().contains(QStringLiteral("late")));

    // Scrolled away from the end, the view stays put.
    bar->setValue(bar->maximum() / 2);
    const int held = bar->value();
    more << user(QStringLiteral("later"));
    showTranscript(more);
    EXPECT_EQ(bar->value(), held);
}

// Over any part of a row the wheel scrolls the transcript: the blocks of a
// row, texts and headers that cannot scroll, pass the step on to the list.
TEST_F(TranscriptListTest, AWheelStepOverAnyPartOfARowScrollsTheTranscript)
{
    makeList(400, 500);
    ASSERT_TRUE(showAroundFoldingReply(userMessages(6)));
    const auto replyRow = [&] { return list->rowWidget(QStringLiteral("a1")); };
    QWidget *promptRow = list->rowWidget(QStringLiteral("v0"));
    ASSERT_NE(promptRow, nullptr);
    // Scrolling can drop or rebuild a row and delete its parts. These pointers then turn null,
    // which is why each part is checked again after the bar has moved.
    const struct {
        const char *what;
        QPointer<QWidget> widget;
    } parts[] = {
        {"the work log's header", replyRow()->findChild<AiBlockHeaderWidget *>()},
        {"the reply's text", replyRow()->findChild<OrvaneRichTextView *>()},
        {"the reply's actions", replyRow()->findChild<AiAssistantMessageActions *>()},
        {"a prompt", promptRow->findChild<AiInlineUserPromptBubble *>()},
    };
    QWidget *viewport = list->viewport();
    QScrollBar *bar = list->verticalScrollBar();
    for (const auto &part : parts) {
        ASSERT_TRUE(part.widget) << part.what;
        // The part in the middle of the view, with room to scroll both ways.
        const int offset = part.widget->mapTo(viewport, part.widget->rect().center()).y() - viewport->height() / 2;
        bar->setValue(bar->value() + offset);
        // Rows near the new position are built and measured in these frames, which can still shift
        // the part. The pointer's place is therefore worked out afterwards.
        pumpFrames(2);
        ASSERT_TRUE(part.widget) << part.what;
        const QPoint at = part.widget->mapTo(list.get(), part.widget->rect().center());
        ASSERT_TRUE(viewport->geometry().contains(at)) << part.what << " is not in view";
        // At either end a step in that direction would be ignored and would look just like a step
        // that the part had swallowed.
        ASSERT_GT(bar->value(), 0) << part.what;
        ASSERT_LT(bar->value(), bar->maximum()) << part.what;
        ASSERT_FALSE(list->isHoverLocked()) << part.what;
        // childAt() returns the deepest child, so the part or anything inside it will do. Another
        // widget would mean that the wheel is not over the part at all.
        QWidget *under = list->childAt(at);
        ASSERT_TRUE(under == part.widget || part.widget->isAncestorOf(under))
            << part.what << " is not under the pointer";

        const int before = bar->value();
        wheelThroughWindow(list.get(), at, -120);
        ASSERT_TRUE(driveUntil([&] { return !list->scrollPosition()->isScrolling(); }, 1000)) << part.what;
        EXPECT_GT(bar->value(), before) << "a step down over " << part.what;
        // Lets the hover lock run out, so that the next step starts from an unlocked list, as the
        // check at the top of the loop demands.
        clock.advance(AiChatMessageList::kHoverUnlockMs);

        const int down = bar->value();
        wheelThroughWindow(list.get(), at, 120);
        ASSERT_TRUE(driveUntil([&] { return !list->scrollPosition()->isScrolling(); }, 1000)) << part.what;
        EXPECT_LT(bar->value(), down) << "a step up over " << part.what;
        clock.advance(AiChatMessageList::kHoverUnlockMs);
    }
}

// A click on a reply's fold header while a prompt above it is being edited
// closes the editor and still reaches the header: the prompt going back to
// its text must not move the header away from under the click's release.
TEST_F(TranscriptListTest, AClickOnAFoldHeaderWhileAPromptIsEditedStillReachesTheHeader)
{
    // The view is tall enough to show the prompt and the reply's header together, so no scrolling
    // is needed between opening the editor and clicking the header.
    makeList(400, 900);
    // The prompt is long enough to wrap, so its row can change height when the editor gives way to
    // the text again. That is the movement that could carry the header off.
    ASSERT_TRUE(showAroundFoldingReply({user(QStringLiteral("u0"), QStringLiteral("Make the header sticky, keep it above "
                                                                                 "the hero image on narrow screens, "
                                                                                 "and give it a shadow once the page "
                                                                                 "scrolls"))}));
    const auto replyRow = [&] { return list->rowWidget(QStringLiteral("a1")); };
    QScrollBar *bar = list->verticalScrollBar();
    QWidget *viewport = list->viewport();
    QPointer<AiInlineUserPromptBubble> bubble = list->rowWidget(QStringLiteral("u0"))->findChild<AiInlineUserPromptBubble *>();
    ASSERT_TRUE(bubble);
    // Pressed near either edge of the header: one a few pixels' move between
    // press and release takes away from under the pointer.
    for (const bool nearTop : {true, false}) {
        SCOPED_TRACE(nearTop ? "near the header's top" : "near the header's bottom");
        // The prompt at the top of the view, the reply's header below it.
        bar->setValue(bar->value() + bubble->mapTo(viewport, QPoint(0, 0)).y() - 20);
        pumpFrames(2);
        ASSERT_TRUE(bubble);
        const QPoint onPrompt = bubble->mapTo(list.get(), bubble->rect().center());
        QWidget *underPrompt = list->childAt(onPrompt);
        ASSERT_TRUE(underPrompt == bubble || bubble->isAncestorOf(underPrompt)) << "the prompt is not under the pointer";
        QTest::mouseClick(list->windowHandle(), Qt::LeftButton, {}, onPrompt);
        pumpFrames(2);
        ASSERT_TRUE(bubble->isEditing()) << "a click opens the prompt's editor";

        // Looked up in each round, because the first round's tap may have changed what the reply's
        // row contains.
        QPointer<AiBlockHeaderWidget> header = replyRow()->findChild<AiBlockHeaderWidget *>();
        ASSERT_TRUE(header);
        // The spy is new in each round, so a count of 1 stands for this round's click alone.
        QSignalSpy tapped(header, &AiTapRowWidget::tapped);
        // One pixel in from either edge: in a header 30 px high, whose pixels run from 0 to 29,
        // the press lands at 1 or at 28. A shift of even a few pixels in the matching direction
        // then leaves the pointer outside.
        const QPoint at = header->mapTo(list.get(), QPoint(header->width() / 2, nearTop ? 1 : header->height() - 2));
        QWidget *under = list->childAt(at);
        ASSERT_TRUE(under == header || header->isAncestorOf(under)) << "the header is not under the pointer";
        // One position serves both halves of the click. If the header moved while the button is
        // down, the release would land elsewhere and no tap would be counted.
        QTest::mousePress(list->windowHandle(), Qt::LeftButton, {}, at);
        // A hand's click leaves the program frames between press and release.
        pumpFrames(3);
        QTest::mouseRelease(list->windowHandle(), Qt::LeftButton, {}, at);
        pumpFrames(2);
        ASSERT_TRUE(bubble);
        EXPECT_FALSE(bubble->isEditing());
        EXPECT_EQ(tapped.count(), 1) << "the click on the header was lost";
    }
}

