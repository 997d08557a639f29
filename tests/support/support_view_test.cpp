/*
 * Tests the support screen by writing ticket and message documents to a test store, opening a
 * SupportView over a desk's controller, and checking both the widgets and the controller's state.
 * Some cases build the tickets column, a tile or a static helper directly, where the whole screen
 * is not needed. Time moves through a fake clock, so intervals, tints and the checkout wait are
 * crossed by advancing it. After a change a test has to pump the event loop and the store's
 * deliveries, through settle or pumpUntil, before it looks at the result.
 */
#include "app/ai/composer_bar/message_attachment_opener.h"
#include "app/billing/hosted_checkout.h"
#include "app/core/app_container.h"
#include "app/platform/app_settings.h"
#include "app/platform/auth_client.h"
#include "app/platform/name_resolver.h"
#include "app/core/locale_date_format.h"
#include "app/platform/backend/timestamp.h"
#include "app/platform/url_launcher.h"
#include "app/project/controller_dashboard.h"
#include "app/support/support_chat_column_widget.h"
#include "app/support/support_projects_sidebar_widget.h"
#include "app/support/support_offer_dialog.h"
#include "app/support/support_ticket_helper.h"
#include "app/support/support_ticket_lock_helper.h"
#include "app/support/support_ticket_unread_badge.h"
#include "app/support/support_tickets_column_widget.h"
#include "app/support/support_tile_button.h"
#include "app/support/support_view.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_focus_ring.h"
#include "app/ui/orvane_scaffold_messenger.h"
#include "app/ui/orvane_text_controller.h"
#include "app/ui/orvane_text_field.h"
#include "tests/fixtures/fake_auth_client.h"
#include "tests/fixtures/fake_http_server.h"
#include "tests/fixtures/fake_name_resolver.h"
#include "tests/fixtures/tab_round.h"
#include "tests/fixtures/task_runner.h"
#include "tests/support/support_test_fixture.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <limits>

using namespace orvane;
using namespace orvane::test;

namespace {

constexpr qint64 kScreenMinute = 60 * 1000;
constexpr qint64 kHour = 60 * kScreenMinute;
constexpr qint64 kDay = 24 * kHour;

// Holds the clock, store and dashboard that a test's desks and views share. Desks are created
// inside the tests, so they are gone before these members are destroyed.
class SupportScreenTest : public ::testing::Test {
protected:
    // The lock helper is one shared instance, so a lock left by an earlier test would otherwise
    // still count here.
    void SetUp() override { SupportTicketLockHelper::instance().resetForTest(); }
    void TearDown() override { appContainer().resetForTest(); }

    // Tickets belong to c1, the uid the member desks sign in with. Those put without advancing the
    // clock share one update time, so a test should not lean on their order by time.
    void putTicket(const QString &id, QVariantMap extra = {})
    {
        store.put(supportTicketPath(id), supportTicketDocument("c1", clock.nowMs(), std::move(extra)));
    }
    // The message counts as a staff reply from s1, who is neither the member c1 nor the dev d1
    // that the tests sign in.
    void putMessage(const QString &ticketId, const QString &id, const QString &body)
    {
        store.put(supportTicketPath(ticketId) + QStringLiteral("/Messages/") + id,
                  {{QStringLiteral("ticketId"), ticketId},
                   {QStringLiteral("senderUid"), QStringLiteral("s1")},
                   {QStringLiteral("senderName"), QStringLiteral("Sam")},
                   {QStringLiteral("body"), body},
                   {QStringLiteral("isStaff"), true},
                   {QStringLiteral("createdAt"), QVariant::fromValue(Timestamp::fromMillisecondsSinceEpoch(clock.nowMs()))}});
    }
    // Pumps the view's first frame and the store's deliveries.
    void settle()
    {
        // Several rounds are needed because a delivery can make the view start new work, which
        // then needs another turn of the loop and another delivery. The clock is advanced by zero,
        // so settling uses up none of the intervals a test measures.
        for (int i = 0; i < 4; ++i) {
            processEvents();
            StoreFixture::deliver();
            clock.advance(0);
        }
    }
    // The view gets a raw pointer to the desk's controller, so the desk must outlive it. Declaring
    // the desk before the view in a test gives that order.
    std::unique_ptr<SupportView> openView(SupportDesk &desk)
    {
        auto view = std::make_unique<SupportView>(std::nullopt, desk.controller.get(), &dashboard);
        view->resize(1200, 800);
        view->show();
        settle();
        return view;
    }

    // The uid matches the projectId that supportTicketDocument writes, which lets a desk listing
    // this project resolve the ticket's app.
    static ProjectModel shop()
    {
        ProjectModel project;
        project.uid = QStringLiteral("p1");
        project.name = QStringLiteral("Shop");
        return project;
    }

    FakeClock clock;
    StoreFixture store;
    ControllerDashboard dashboard;
};

} // namespace

TEST_F(SupportScreenTest, TheColumnsAndTheUpgradeFollowModeAndProject)
{
    putTicket("t1");
    SupportDesk member(supportUser("c1", UserRole::member));
    member.projects = {shop()};
    {
        // The block closes the member's view before the ticket is rewritten and the staff desk
        // opens, so two screens are not live at once.
        auto view = openView(member);
        ASSERT_NE(view->sidebar(), nullptr);
        EXPECT_EQ(view->sidebar()->width(), 76);
        EXPECT_EQ(view->ticketsColumn()->width(), 260);
        EXPECT_EQ(view->modeSwitchButton(), nullptr);
        // The first listed conversation is picked and its app resolved (free).
        ASSERT_TRUE(view->resolvedProject());
        EXPECT_NE(view->upgradeButton(), nullptr);
        // No app selected: nothing to upgrade.
        member->selectProject(std::nullopt);
        settle();
        EXPECT_EQ(view->upgradeButton(), nullptr);
    }
    settle();

    // Writing to the same path replaces the free t1 with a premium one.
    store.put(supportTicketPath("t1"), supportTicketDocument("c1", clock.nowMs(), {{"tier", "premium"}}));
    SupportDesk staff(supportUser("d1", UserRole::dev, "Dana"));
    staff->setAccessMode(SupportAccessMode::staff);
    auto view = openView(staff);
    EXPECT_EQ(view->sidebar(), nullptr);
    EXPECT_EQ(view->ticketsColumn()->width(), 340);
    EXPECT_EQ(view->upgradeButton(), nullptr);
    // The button names the mode it leads to, not the current one: "My support" while in staff
    // mode, "Support desk" after the switch.
    ASSERT_NE(view->modeSwitchButton(), nullptr);
    EXPECT_EQ(view->modeSwitchButton()->text(), QStringLiteral("My support"));
    view->modeSwitchButton()->click();
    settle();
    EXPECT_FALSE(staff->isStaffMode());
    EXPECT_EQ(view->modeSwitchButton()->text(), QStringLiteral("Support desk"));
}

TEST_F(SupportScreenTest, AttachmentsStopAtTheLimitAndSayHowManyWentIn)
{
    // Names restart at f0 on each call, so the pending and the offered files overlap. The cases
    // that expect 5 + 40 = 45 therefore also show that files with the same name and path are not
    // merged.
    auto files = [](int count) {
        QList<ChatPickedFile> out;
        for (int i = 0; i < count; ++i)
            out.append({QStringLiteral("f%1.txt").arg(i), QStringLiteral("/tmp/f%1.txt").arg(i),
                        QStringLiteral("text/plain"), 10});
        return out;
    };
    // With limit 3 and 2 pending, one slot is left: of 4 offered files one goes in, giving 3 and
    // the "Only 1 more" notice. A full list has its own notice, and an exact fit has none. A limit
    // of 0 acts like the largest int: everything is added without a notice.
    const struct {
        qint64 limit;
        int pending;
        int offered;
        int after;
        std::optional<QString> notice;
    } cases[] = {
        {3, 2, 4, 3, QStringLiteral("Only 1 more file(s) could be added (limit 3).")},
        {3, 3, 1, 3, QStringLiteral("You can attach up to 3 files per message.")},
        {3, 0, 3, 3, std::nullopt},
        {std::numeric_limits<int>::max(), 5, 40, 45, std::nullopt},
        {0, 5, 40, 45, std::nullopt},
    };
    for (const auto &c : cases) {
        QList<ChatPendingAttachmentModel> pending;
        // Filled under the largest limit, so that the case's own limit acts on the second call
        // alone.
        SupportView::attachPickedFiles(pending, files(c.pending), std::numeric_limits<int>::max());
        EXPECT_EQ(SupportView::attachPickedFiles(pending, files(c.offered), c.limit), c.notice) << c.limit;
        EXPECT_EQ(pending.size(), c.after) << c.limit;
    }
    // Ids must differ even within one batch, since the names and paths may repeat.
    QList<ChatPendingAttachmentModel> pending;
    SupportView::attachPickedFiles(pending, files(2), 5);
    EXPECT_NE(pending[0].id, pending[1].id);
    EXPECT_EQ(pending[1].fileName, QStringLiteral("f1.txt"));
    EXPECT_EQ(pending[1].localPath, QStringLiteral("/tmp/f1.txt"));
}

TEST_F(SupportScreenTest, AFailedSendKeepsTheTextAndTheFiles)
{
    putTicket("t1");
    SupportDesk member(supportUser("c1", UserRole::member));
    member.projects = {shop()};
    auto view = openView(member);
    // Nothing selected the ticket by hand: opening the screen picked the first conversation, and
    // the send below relies on that.
    ASSERT_EQ(member->selectedTicketId(), QStringLiteral("t1"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shot.png"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("png");
    // Closing flushes the bytes, so the file is complete on disk before it is attached.
    file.close();

    // The uploader matches on the exact local path, so this must be the same string that is
    // attached below.
    member.uploader->failing.append(path);
    view->attachPaths({path});
    view->composerText()->setText(QStringLiteral("It crashes"));
    settle();
    EXPECT_TRUE(view->chatColumn()->canSend());
    runTask(view->sendMessage());
    // Text and file must both survive, because the retry below sends them without entering either
    // again.
    EXPECT_EQ(view->composerText()->text(), QStringLiteral("It crashes"));
    ASSERT_EQ(view->pendingAttachments().size(), 1);

    member.uploader->failing.clear();
    runTask(view->sendMessage());
    settle();
    EXPECT_TRUE(view->composerText()->text().isEmpty());
    EXPECT_TRUE(view->pendingAttachments().isEmpty());
    // Exactly one message after two attempts: the failed one left no text-only message behind.
    ASSERT_EQ(member->messages().size(), 1);
    EXPECT_EQ(member->messages().first().body, QStringLiteral("It crashes"));
}

TEST_F(SupportScreenTest, AReopenedScreenShowsMessagesThatArrivedSinceAndHoldsTheLockAgain)
{
    putTicket("t1");
    SupportDesk dev(supportUser("d1", UserRole::dev, "Dana"));
    dev->setAccessMode(SupportAccessMode::staff);
    {
        // Only the view ends with this block. The desk and its controller live on, so what follows
        // shows what closing the screen does to a controller that is still in use.
        auto view = openView(dev);
        runTask(dev->selectTicketAndWait(QStringLiteral("t1")));
        settle();
        EXPECT_TRUE(dev->holdsTicketLock());
    }
    settle();
    EXPECT_FALSE(dev->holdsTicketLock());
    // The message arrives while no screen is open, and the controller's list stays empty even
    // after settling. The reopened screen has to fetch it.
    putMessage("t1", "m1", "New since");
    settle();
    EXPECT_TRUE(dev->messages().isEmpty());

    auto again = openView(dev);
    // Both conditions are awaited together because the messages and the lock come back through
    // separate steps, and neither is sure to be first.
    ASSERT_TRUE(pumpUntil([&] {
        StoreFixture::deliver();
        return dev->messages().size() == 1 && dev->holdsTicketLock();
    }));
    EXPECT_EQ(dev->selectedTicketId(), QStringLiteral("t1"));
    EXPECT_TRUE(again->chatColumn()->isComposerEnabled());
}

TEST_F(SupportScreenTest, ScrollingAsksOnePagePerIntervalAndReloadsOncePerTwoSeconds)
{
    // Three pages and a bit, so no ask below finds the list complete.
    for (int i = 0; i < 3 * SupportTicketHelper::kPageSize + 5; ++i)
        putTicket(QStringLiteral("t%1").arg(i, 2, 10, QLatin1Char('0')));
    // The loop's ids are padded to two digits, such as t07, so they have one length up to t99.
    SupportDesk member(supportUser("c1", UserRole::member));
    runTask(member->loadTicketsPage(true));
    ASSERT_TRUE(member->hasMoreTickets());
    // What the column asked of the desk: each page and reload it started.
    int pages = 0;
    int reloads = 0;
    bool wasPaging = false;
    bool wasReloading = false;
    // Counts starts, not notifications: a flag adds one only when it goes from false to true, so
    // repeated signals during one load still count once.
    QObject::connect(member.controller.get(), &ChangeNotifier::changed, [&] {
        pages += member->isLoadingMoreTickets() && !wasPaging ? 1 : 0;
        reloads += member->isReloadingFromTop() && !wasReloading ? 1 : 0;
        wasPaging = member->isLoadingMoreTickets();
        wasReloading = member->isReloadingFromTop();
    });
    // The desk does not tell when a reload ends: once idle, the next start is new.
    const auto idle = [&] {
        // A failed ASSERT leaves just this lambda, not the test, so a timeout here is reported and
        // the checks after the call still run.
        ASSERT_TRUE(pumpUntil([&] {
            StoreFixture::deliver();
            return !member->isLoadingMoreTickets() && !member->isReloadingFromTop();
        }));
        wasPaging = false;
        wasReloading = false;
    };
    SupportTicketsColumnWidget column(*member, {});

    // Five asks near the bottom at 0, 90, 180, 270 and 360 ms start one page. Each step waits
    // until the desk is idle, so it is the interval that refuses the later asks, not a load still
    // under way.
    for (int i = 0; i < 5; ++i) {
        column.onScrollUpdate(900 + i, 1000);
        clock.advance(90);
        idle();
    }
    EXPECT_EQ(pages, 1);
    // The loop used 450 ms, so this ask comes 850 ms after the first one and is let through.
    clock.advance(400);
    column.onScrollUpdate(1000, 1000);
    idle();
    EXPECT_EQ(pages, 2);

    // Back at the top twice within two seconds: one reload.
    column.onScrollUpdate(5, 1000);
    idle();
    column.onScrollUpdate(500, 1000);
    clock.advance(1500);
    column.onScrollUpdate(0, 1000);
    idle();
    EXPECT_EQ(reloads, 1);
    // This makes 2100 ms since the first reload. The refused return at 1500 ms did not restart the
    // wait, or the 600 ms since then would be too short.
    clock.advance(600);
    // Moves away from the top first, so that the next update is a new arrival there.
    column.onScrollUpdate(500, 1000);
    column.onScrollUpdate(0, 1000);
    idle();
    EXPECT_EQ(reloads, 2);
    clock.advance(2000);
    // Pulling past the top starts a reload as well. The full two seconds have passed since the
    // last one, so the wait cannot refuse it.
    column.onOverscrollTop();
    idle();
    EXPECT_EQ(reloads, 3);

    // Nothing is asked once the list is complete.
    while (member->hasMoreTickets())
        runTask(member->loadMoreTickets());
    // Taken after the loop, because the pages loaded directly there raise the counter too.
    const int asked = pages;
    // More than the 850 ms that was enough above, so only the complete list can explain why no
    // page is asked.
    clock.advance(1000);
    column.onScrollUpdate(1000, 1000);
    idle();
    EXPECT_EQ(pages, asked);
}

TEST_F(SupportScreenTest, NoPageIsReadWhileTheListReloadsFromTheTop)
{
    for (int i = 0; i < 25; ++i)
        putTicket(QStringLiteral("t%1").arg(i, 2, 10, QLatin1Char('0')));
    SupportDesk member(supportUser("c1", UserRole::member));
    // The first page takes 20 of the 25 tickets, leaving 5 for a second one.
    runTask(member->loadTicketsPage(true));
    ASSERT_TRUE(member->hasMoreTickets());
    // A page asked while the reload runs is refused at once, not read from
    // the cursor the reload reset.
    int askedDuringReload = 0;
    bool pageRan = false;
    // Connected after the first page, so the handler sees the reload's notifications and asks for
    // a page from inside them, while the reload flag is still up.
    QObject::connect(member.controller.get(), &ChangeNotifier::changed, [&] {
        if (!member->isReloadingFromTop())
            return;
        ++askedDuringReload;
        // observe starts the task without waiting for it. A refused request is done at once, so
        // one that is still pending, or a raised paging flag, means that a page really ran.
        auto more = observe(member->loadMoreTickets());
        pageRan = pageRan || member->isLoadingMoreTickets() || !more->done;
    });
    auto reload = observe(member->reloadTicketsFromTop());
    ASSERT_TRUE(pumpUntil([&] { return reload->done; }));
    // Without this check the test would also pass if the handler had never run during the reload.
    EXPECT_GT(askedDuringReload, 0);
    EXPECT_FALSE(pageRan);
    EXPECT_FALSE(member->isReloadingFromTop());
    EXPECT_EQ(member->tickets().size(), 20);
    // Once the reload is over paging works again and continues after its 20 rows: 20 + 5 = 25.
    runTask(member->loadMoreTickets());
    EXPECT_EQ(member->tickets().size(), 25);
}

TEST_F(SupportScreenTest, RowsShowUnreadCountsAndTheirTimes)
{
    putTicket("a", {{"ownerUnreadCount", 1}});
    putTicket("b", {{"ownerUnreadCount", 5}});
    putTicket("c", {{"ownerUnreadCount", 12}});
    putTicket("d");
    SupportDesk member(supportUser("c1", UserRole::member));
    runTask(member->loadTicketsPage(true));
    SupportTicketsColumnWidget column(*member, {});
    SupportTicketsColumnWidget::Inputs inputs;
    inputs.tickets = member->tickets();
    // The column stands alone here, with no view to hand it tickets, so its inputs are set by
    // hand.
    column.setInputs(inputs);
    QHash<QString, QString> badges;
    for (SupportTileButton *row : column.rows()) {
        const auto *badge = row->findChild<SupportTicketUnreadBadge *>();
        // Takes the part after the first dash, so SupportTicketRow-a is filed under a. One unread
        // gives a dot, 5 the number, 12 the capped "9+", and 0 no badge at all.
        badges.insert(row->objectName().section('-', 1),
                      !badge ? QStringLiteral("none") : badge->showDotOnly() ? QStringLiteral("dot") : badge->text());
    }
    EXPECT_EQ(badges.value("a"), QStringLiteral("dot"));
    EXPECT_EQ(badges.value("b"), QStringLiteral("5"));
    EXPECT_EQ(badges.value("c"), QStringLiteral("9+"));
    EXPECT_EQ(badges.value("d"), QStringLiteral("none"));

    // Three in the morning: five hours back is yesterday.
    const QDateTime now(QDate(2026, 3, 18), QTime(3, 0));
    // The age decides, not the calendar day: five hours before 03:00 is 22:00 on the 17th, yet it
    // still shows a time. Just past six days still gives the weekday, and exactly seven days
    // switches to month and day.
    const struct {
        qint64 ago;
        const char *skeleton;
    } times[] = {{5 * kHour, "jm"}, {23 * kHour, "jm"}, {3 * kDay, "E"}, {10 * kDay, "MMMd"}, {6 * kDay + kHour, "E"},
                 {7 * kDay, "MMMd"}};
    for (const auto &t : times) {
        const QDateTime then = now.addMSecs(-t.ago);
        EXPECT_EQ(SupportTicketsColumnWidget::formatTime(then, now), LocaleDateFormat::format(t.skeleton, then))
            << t.ago;
    }
    // Guards the table above: if these two formats gave the same text, a wrong choice between them
    // would go unnoticed.
    EXPECT_NE(LocaleDateFormat::format("jm", now), LocaleDateFormat::format("E", now));
}

TEST_F(SupportScreenTest, ANamelessHolderLeavesAnotherDevReadingButChangingTheStatus)
{
    // The lock belongs to d9, not to the signed-in d1, and its heartbeat is current, so it counts
    // as held. The name is a single space, which must lead to the general wording instead of a
    // blank in the banner.
    putTicket("t1", {{"supportLockUid", "d9"},
                     {"supportLockDisplayName", " "},
                     {"supportLockHeartbeatAt", QVariant::fromValue(Timestamp::fromMillisecondsSinceEpoch(clock.nowMs()))}});
    SupportDesk dev(supportUser("d1", UserRole::dev, "Dana"));
    dev->setAccessMode(SupportAccessMode::staff);
    auto view = openView(dev);
    runTask(dev->selectTicketAndWait(QStringLiteral("t1")));
    settle();
    SupportChatColumnWidget *chat = view->chatColumn();
    ASSERT_NE(chat->lockBanner(), nullptr);
    EXPECT_EQ(chat->lockBanner()->text(),
              QStringLiteral("Another teammate is replying — you can read but not send until they leave this ticket."));
    // With text in the field, Send cannot be off merely because the composer is empty; the lock
    // has to be the cause.
    view->composerText()->setText(QStringLiteral("hello"));
    settle();
    EXPECT_FALSE(chat->attachButton()->isEnabled());
    EXPECT_FALSE(chat->sendButton()->isEnabled());
    EXPECT_FALSE(chat->canSend());
    // Enter sends nothing.
    chat->composerField()->setFocus();
    // Raises the signal directly, a way to send that does not pass through the disabled button.
    // The text must stay in the field as well.
    Q_EMIT chat->composerField()->submitted(QStringLiteral("hello"));
    settle();
    EXPECT_TRUE(dev->messages().isEmpty());
    EXPECT_EQ(view->composerText()->text(), QStringLiteral("hello"));
    // The lock covers replying only, so the status menu stays usable for a dev who does not hold
    // it.
    ASSERT_NE(chat->statusMenuButton(), nullptr);
    EXPECT_TRUE(chat->statusMenuButton()->isEnabled());
}

TEST(MessageAttachmentOpenerTest, OnlyOutsideAddressesTheLauncherTakesAreOpened)
{
    QList<QUrl> opened;
    // Records the address instead of starting a browser, and returns true so that the launch
    // counts as successful.
    UrlLauncher::setOpenerForTest([&](const QUrl &url) {
        opened.append(url);
        return true;
    });
    const struct {
        const char *link;
        bool opens;
    } cases[] = {{"javascript:x", false}, {"file:///etc/passwd", false}, {"", false}, {" https://files.test/a.pdf ", true}};
    // Spaces around a link do not stop it from opening, while the script, file and empty links
    // never reach the opener.
    for (const auto &c : cases) {
        opened.clear();
        runTask(MessageAttachmentOpener::open(nullptr, QStringLiteral("a.pdf"), QStringLiteral("application/pdf"),
                                              QString::fromUtf8(c.link)));
        EXPECT_EQ(opened.size(), c.opens ? 1 : 0) << c.link;
    }
    // The opener refers to this test's local list, so it must be taken out before the list goes
    // away. The loop uses EXPECT, so a failed case still gets here.
    UrlLauncher::setOpenerForTest({});
}

TEST_F(SupportScreenTest, TabReachesTheConversationsAndTheComposer)
{
    putTicket("t1");
    putMessage("t1", "m1", "How can we help?");
    SupportDesk member(supportUser("c1", UserRole::member));
    member.projects = {shop()};
    auto view = openView(member);
    settle();
    // value(0) gives null for an empty list, which the next line turns into a test failure instead
    // of a crash.
    QWidget *first = view->ticketsColumn()->rows().value(0);
    ASSERT_NE(first, nullptr);
    // The screen was ordered while Send was off; typing turns it on without
    // ordering it again.
    OrvaneTextField *field = view->chatColumn()->composerField();
    ASSERT_FALSE(view->chatColumn()->sendButton()->isEnabled());
    field->editor()->setFocus(Qt::TabFocusReason);
    // Real key events go to the inner editor, so Send is switched on the way typing does it, not
    // by setting the text.
    QTest::keyClicks(field->editor(), QStringLiteral("hi"));
    settle();
    ASSERT_TRUE(view->chatColumn()->sendButton()->isEnabled());
    // In reading order: the conversation, then the composer's field and its
    // buttons, then round to the toolbar.
    QStringList names;
    for (QWidget *stop : walkTabRound(first, true, {}, [&] { settle(); })) {
        // Focus may rest on the field or on a widget inside it, and both count as the one stop
        // "field". The editor in it may scroll, so the scroll area check leaves it out.
        const bool inField = stop == field || field->isAncestorOf(stop);
        // A scroll area draws no ring: the keyboard would stop on nothing.
        EXPECT_TRUE(inField || !qobject_cast<QAbstractScrollArea *>(stop)) << stop->objectName().toStdString();
        names.append(inField ? QStringLiteral("field") : stop->objectName());
    }
    const std::string walked = names.join(", ").toStdString();
    const qsizetype fieldAt = names.indexOf(QStringLiteral("field"));
    // Greater than zero rules out both a missing field (-1) and a field that comes before the
    // conversation where the walk began.
    ASSERT_GT(fieldAt, 0) << walked;
    EXPECT_EQ(names.count(QStringLiteral("field")), 1) << walked;
    // value() gives an empty string past the end, so a walk that stops too early fails the
    // comparison without reading out of range.
    EXPECT_EQ(names.value(fieldAt + 1), QStringLiteral("SupportAttachButton")) << walked;
    EXPECT_EQ(names.value(fieldAt + 2), QStringLiteral("SupportSendButton")) << walked;
}

// Enter on a control the screen draws again (a filter chip, a ticket row)
// leaves the focus on its new copy, not on the first control of the window.
TEST_F(SupportScreenTest, EnterKeepsTheFocusOnTheControlItRedrew)
{
    putTicket("t1");
    putTicket("t2");
    SupportDesk dev(supportUser("d1", UserRole::dev, "Dana"));
    dev->setAccessMode(SupportAccessMode::staff);
    auto view = openView(dev);
    settle();
    // The names are looked up afresh on each pass, because the Enter before may have replaced the
    // widgets. The row comes between the chips, so t2 must still be selected after the last filter
    // change.
    for (const char *name : {"SupportFilterChip-Open", "SupportTicketRow-t2", "SupportFilterChip-All"}) {
        QWidget *control = nullptr;
        // A redraw can leave several widgets with one name, so hidden ones are skipped and the
        // last visible one is used.
        for (QWidget *candidate : view->findChildren<QWidget *>(QString::fromLatin1(name))) {
            if (candidate->isVisibleTo(view.get()))
                control = candidate;
        }
        ASSERT_NE(control, nullptr) << name;
        // A chip takes the focus in its ink well.
        QWidget *stop = (control->focusPolicy() & Qt::TabFocus) ? control : OrvaneFocusRing::tabStopsIn(control).value(0);
        ASSERT_NE(stop, nullptr) << name;
        stop->setFocus(Qt::TabFocusReason);
        QTest::keyClick(stop, Qt::Key_Return);
        settle();
        QWidget *focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr) << name;
        // The focus may sit on an unnamed child, such as a chip's ink well, so the nearest named
        // ancestor tells which control has it.
        QWidget *named = focused;
        while (named && named->objectName().isEmpty())
            named = named->parentWidget();
        ASSERT_NE(named, nullptr) << name;
        EXPECT_EQ(named->objectName(), QString::fromLatin1(name));
        EXPECT_TRUE(focused->isVisibleTo(view.get())) << name;
    }
    // Shows that Enter really acted on the row, and did not just leave the focus in place.
    EXPECT_EQ(dev->selectedTicketId(), QStringLiteral("t2"));
}

// A message bubble is as tall as its text at the width it got: a short
// message stays whole on one line, a long one wraps inside the bubble's bound.
TEST_F(SupportScreenTest, MessageBubblesShowTheirWholeText)
{
    putTicket("t1");
    putMessage("t1", "m1", "Hello from the keyboard");
    // 13 characters repeated 30 times make 390, enough to need several lines within the bubble's
    // bound.
    putMessage("t1", "m2", QString(QStringLiteral("a long reply ")).repeated(30));
    SupportDesk dev(supportUser("d1", UserRole::dev, "Dana"));
    dev->setAccessMode(SupportAccessMode::staff);
    auto view = openView(dev);
    // Staff mode selects the ticket explicitly, and waiting for that lets the messages load before
    // the bubbles are looked up.
    runTask(dev->selectTicketAndWait(QStringLiteral("t1")));
    settle();
    QList<QLabel *> bubbles;
    for (QLabel *label : view->findChildren<QLabel *>(QStringLiteral("SupportMessageBody"))) {
        if (label->isVisibleTo(view.get()))
            bubbles.append(label);
    }
    ASSERT_EQ(bubbles.size(), 2);
    for (QLabel *bubble : bubbles) {
        const QMargins margins = bubble->contentsMargins();
        const int textWidth = bubble->width() - margins.left() - margins.right();
        // The very tall rectangle leaves the width as the only bound, so the result is the height
        // the wrapped text needs.
        const QRect needed = bubble->fontMetrics().boundingRect(QRect(0, 0, textWidth, 100000),
                                                                Qt::TextWordWrap, bubble->text());
        EXPECT_GE(bubble->height() - margins.top() - margins.bottom(), needed.height()) << bubble->text().left(20).toStdString();
        EXPECT_LE(bubble->width(), SupportChatColumnWidget::kBubbleWidth);
    }
    // The first bubble is the short message. Staying below two line heights plus its margins means
    // that it did not wrap.
    const QFontMetrics metrics = bubbles[0]->fontMetrics();
    EXPECT_LT(bubbles[0]->height(), 2 * metrics.lineSpacing() + bubbles[0]->contentsMargins().top() +
                                        bubbles[0]->contentsMargins().bottom());
}

// A hovered tile eases into its tint over 150 ms and back out when the
// pointer leaves; a selected tile starts tinted.
TEST_F(SupportScreenTest, TileTintsEaseOverTheirDuration)
{
    SupportTileButton tile(false);
    tile.resize(200, 40);
    tile.show();
    const QColor rest = tile.shownFill();
    EXPECT_EQ(rest.alpha(), 0);
    // The events are sent straight to the tile, so the result does not depend on where the real
    // pointer is.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&tile, &enter);
    // Halfway through, the tint must lie strictly between clear and full, which a jump to either
    // end would fail.
    clock.advance(SupportTileButton::kTintMs / 2);
    const QColor midway = tile.shownFill();
    EXPECT_GT(midway.alpha(), 0);
    EXPECT_LT(midway.alpha(), QColor::fromRgba(OrvaneColors::hoverTint).alpha());
    clock.advance(SupportTileButton::kTintMs);
    EXPECT_EQ(tile.shownFill(), QColor::fromRgba(OrvaneColors::hoverTint));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&tile, &leave);
    // No time has passed since the leave event, so the fill is still at full tint: the way out
    // starts from the shown colour.
    EXPECT_EQ(tile.shownFill(), QColor::fromRgba(OrvaneColors::hoverTint));
    clock.advance(SupportTileButton::kTintMs);
    EXPECT_EQ(tile.shownFill().alpha(), 0);

    // This tile is not shown and no time passes for it, so its tint must be there from
    // construction.
    SupportTileButton selected(true);
    EXPECT_EQ(selected.shownFill(), withAlphaColor(OrvaneColors::accent, 0.14));
}

// The composer's frame eases into the accent border over 140 ms when its
// field takes the focus, and back out when the focus leaves.
TEST_F(SupportScreenTest, TheComposerFrameEasesIntoItsFocusBorder)
{
    putTicket("t1");
    SupportDesk member(supportUser("c1", UserRole::member));
    member.projects = {shop()};
    auto view = openView(member);
    view->activateWindow();
    // A widget has keyboard focus only while its window is the active one, so the hasFocus check
    // below depends on this.
    QApplication::setActiveWindow(view.get());
    SupportChatColumnWidget *chat = view->chatColumn();
    ASSERT_TRUE(chat->composerField()->isVisibleTo(view.get()));
    const QColor rest = chat->composerFrameBorder();
    EXPECT_EQ(rest, QColor::fromRgba(OrvaneColors::hairline));
    // Focus given to the field must end up in its inner editor, as the next line checks.
    chat->composerField()->setFocus();
    ASSERT_TRUE(chat->composerField()->editor()->hasFocus());
    // Half the duration has to give a colour that is neither the resting border nor the final
    // accent, so a sudden switch fails.
    clock.advance(SupportChatColumnWidget::kComposerTintMs / 2);
    EXPECT_NE(chat->composerFrameBorder(), rest);
    EXPECT_NE(chat->composerFrameBorder(), withAlphaColor(OrvaneColors::accent, 0.8));
    clock.advance(SupportChatColumnWidget::kComposerTintMs);
    EXPECT_EQ(chat->composerFrameBorder(), withAlphaColor(OrvaneColors::accent, 0.8));
    // Moves the focus to another control of the same window, so the field loses it while the
    // window stays active.
    chat->attachButton()->setFocus();
    clock.advance(SupportChatColumnWidget::kComposerTintMs);
    EXPECT_EQ(chat->composerFrameBorder(), rest);
}

// Premium chosen, the checkout page opened, and no paid record before the
// wait gives up: "Checkout was not completed." and no ticket.
TEST_F(SupportScreenTest, AnUnpaidCheckoutOpensNoTicket)
{
    auto resolver = std::make_shared<FakeNameResolver>();
    NameResolver::install(resolver);
    // A signed-in c1, the same uid as the desk's user, is installed for code that asks the auth
    // client.
    auto auth = std::make_shared<FakeAuthClient>();
    auth->setUser(FakeAuthClient::sampleUser(QStringLiteral("c1")));
    AuthClient::install(auth);
    QStringList opened;
    UrlLauncher::setOpenerForTest([&](const QUrl &url) {
        opened << url.toString();
        return true;
    });
    FakeHttpServer functions;
    QStringList called;
    functions.setHandler([&](const FakeRequest &request) {
        // Keeps the last part of the path, the function's name, so the test can check at the end
        // which calls were made.
        called << request.path.section(QLatin1Char('/'), -1);
        FakeResponse response;
        const QVariantMap launch{{"sessionId", "cs_1"},          {"publicToken", "pt_1"},
                                 {"checkoutUrl", "https://pay.example/cs_1"}, {"usd", 80},
                                 {"purpose", "support_subscription"}};
        // The launch data is nested under "result", the form in which the reply is served to the
        // checkout call.
        response.body = QJsonDocument::fromVariant(QVariantMap{{"result", launch}}).toJson(QJsonDocument::Compact);
        return response;
    });
    AppSettings::setOverride(QStringLiteral("functionsBaseUrl"), functions.url(QStringLiteral("")).toString());
    // Undone however the test ends, so no later test inherits the fakes.
    struct Restore {
        // Declared after the server and the lists the callbacks write to, so its destructor runs
        // while they still exist. The desk and the window come later and are destroyed first, with
        // the fakes still in place.
        FakeHttpServer &functions;
        ~Restore()
        {
            functions.release();
            AppSettings::clearOverrides();
            UrlLauncher::setOpenerForTest({});
            AuthClient::install(nullptr);
            NameResolver::install(nullptr);
        }
    } restore{functions};

    SupportDesk member(supportUser("c1", UserRole::member));
    member.projects = {shop()};
    // The window owns the widgets created with new below, through their parents. Being declared
    // after the desk, it destroys the view before the controller that the view points to.
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    auto *area = new QWidget;
    new QVBoxLayout(area);
    auto *view = new SupportView(std::nullopt, member.controller.get(), &dashboard);
    area->layout()->addWidget(view);
    // The view sits inside a messenger so that the closing notice has somewhere to appear and can
    // be read back.
    auto *messenger = new OrvaneScaffoldMessenger(area, &window);
    column->addWidget(messenger);
    window.resize(1200, 800);
    window.show();
    settle();

    // Started without waiting, because the offer finishes only after the click and the checkout
    // wait below.
    auto offer = observe(view->openSupportOffer(shop()));
    SupportOfferContent *content = nullptr;
    ASSERT_TRUE(pumpUntil([&] { return (content = window.findChild<SupportOfferContent *>()) != nullptr; }));
    QTest::mouseClick(content->actionButton(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened, QStringList{"https://pay.example/cs_1"});
    // Opening the page is not the end: the offer keeps waiting for a paid record.
    EXPECT_FALSE(offer->done);
    // One second beyond the limit, so the wait has surely run out by the fake clock.
    clock.advance(HostedCheckout::waitLimitMs + 1000);
    ASSERT_TRUE(pumpUntil([&] {
        StoreFixture::deliver();
        return offer->done;
    }));
    // With no notice showing, this compares an empty string, so the test fails without touching a
    // null pointer.
    EXPECT_EQ(messenger->current() ? messenger->current()->content : QString(), "Checkout was not completed.");
    // The checkout was created once and no other function was called, so giving up did not lead to
    // a second attempt.
    EXPECT_EQ(called, QStringList{"createSupportSubscriptionCheckout"});
    EXPECT_TRUE(member->tickets().isEmpty());
    EXPECT_EQ(member->selectedTicketId(), std::nullopt);
}
