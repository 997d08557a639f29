/*
 * Exercises the support controller, mostly through a SupportDesk built for one signed-in user,
 * against a store and a clock that the tests control. A typical test seeds ticket documents, loads
 * a page, acts on the controller and then compares the in-memory ticket list with the stored
 * document, because an action has to keep the two in step. Calls that return a task are run to
 * their end with runTask, while work that nobody awaits, such as a watch, needs settle() or
 * pumpUntil() to make progress. Ticket times are taken from the fake clock, so sort order does not
 * depend on real time.
 */
#include "app/platform/backend/field_value.h"
#include "app/support/support_ticket_helper.h"
#include "app/support/support_ticket_lock_helper.h"
#include "app/support/support_unread_badge_helper.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/task_runner.h"
#include "tests/support/support_test_fixture.h"

#include <QFile>
#include <QPromise>
#include <QTemporaryDir>

#include <qcoro/qcorofuture.h>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

constexpr qint64 kMinute = 60 * 1000;

class ControllerSupportTest : public ::testing::Test {
protected:
    // The lock helper is a process-wide singleton, so state left by one test would otherwise reach
    // the next.
    void SetUp() override { SupportTicketLockHelper::instance().resetForTest(); }

    // Declared before the store so that it is constructed first and destroyed last: the fake clock
    // is installed for the store's whole life.
    FakeClock clock;
    StoreFixture store;

    void putTicket(const QString &id, const QVariantMap &document) { store.put(supportTicketPath(id), document); }
    // A missing document reads as an empty map, so a check on one of its fields fails on the value
    // instead of dereferencing an empty optional.
    QVariantMap ticketInStore(const QString &id) { return store.read(supportTicketPath(id)).value_or(QVariantMap()); }
    static QStringList ids(const QList<SupportTicketModel> &tickets)
    {
        QStringList out;
        for (const auto &ticket : tickets)
            out.append(ticket.id);
        return out;
    }
    // Advancing by 0 ms fires timers that are already due, including those set with no delay.
    // Delivery runs on both sides of it because store events may start such timers and the timers
    // may cause new store events.
    void settle()
    {
        StoreFixture::deliver();
        clock.advance(0);
        StoreFixture::deliver();
    }
};

} // namespace

TEST_F(ControllerSupportTest, AFullPageLeavesMoreToLoadAndAnEmptyNextPageEndsIt)
{
    // Ids run from t00 to t19, each ticket a minute older than the one before. Twenty fill the
    // page exactly, so the controller cannot yet tell that nothing follows.
    for (int i = 0; i < 20; ++i)
        putTicket(QStringLiteral("t%1").arg(i, 2, 10, QLatin1Char('0')),
                  supportTicketDocument("u1", clock.nowMs() - i * kMinute));
    // Belongs to another user, so a list that ignored the owner would show up as a wrong ticket in
    // the counts below.
    putTicket("other", supportTicketDocument("u2", clock.nowMs()));
    SupportDesk desk(supportUser("u1", UserRole::member));

    runTask(desk->loadTicketsPage(true));
    EXPECT_EQ(desk->tickets().size(), 20);
    EXPECT_TRUE(desk->hasMoreTickets());
    EXPECT_FALSE(desk->isLoadingTickets());

    // The second page comes back empty: the list stays at 20, and only now does the controller
    // learn that the end is reached.
    runTask(desk->loadMoreTickets());
    EXPECT_EQ(desk->tickets().size(), 20);
    EXPECT_FALSE(desk->hasMoreTickets());
    EXPECT_FALSE(desk->isLoadingMoreTickets());
}

TEST_F(ControllerSupportTest, WithoutAUserTheClientListIsEmptyAndFinal)
{
    putTicket("t1", supportTicketDocument("u1", clock.nowMs()));
    SupportDesk desk(std::nullopt);
    runTask(desk->loadTicketsPage(true));
    EXPECT_TRUE(desk->tickets().isEmpty());
    EXPECT_FALSE(desk->hasMoreTickets());
    EXPECT_FALSE(desk->isLoadingTickets());
}

TEST_F(ControllerSupportTest, UnreadableTicketsAreSkippedAndTheRestOfThePageKept)
{
    LogCapture logs;
    putTicket("good", supportTicketDocument("u1", clock.nowMs()));
    QVariantMap broken = supportTicketDocument("u1", clock.nowMs() - kMinute);
    // Text where a time belongs makes this one document unreadable. The load must drop it, log its
    // id and still return its neighbour.
    broken.insert("createdAt", "yesterday");
    putTicket("broken", broken);
    SupportDesk desk(supportUser("u1", UserRole::member));
    runTask(desk->loadTicketsPage(true));
    EXPECT_EQ(ids(desk->tickets()), QStringList{"good"});
    EXPECT_TRUE(logs.contains("skipped broken"));
}

TEST_F(ControllerSupportTest, ATicketOpenedHereSurvivesRefreshesWithoutDuplication)
{
    SupportDesk desk(supportUser("u1", UserRole::member));
    ProjectModel project;
    project.uid = "p9";
    project.name = "Game";
    const auto ticket = runTask(desk->ensureTicketForProject(project, SupportTier::free));
    ASSERT_TRUE(ticket.has_value());
    EXPECT_EQ(ticket->subject, QStringLiteral("Support"));
    EXPECT_EQ(ticketInStore(ticket->id).value("ownerUid"), QVariant("u1"));

    // A reload that does not return it yet keeps it; one that does, once.
    const QVariantMap written = ticketInStore(ticket->id);
    // Deleting the document imitates a query that lags behind the write, so the ticket can only
    // come from what the controller remembers of its own creation.
    runTask(store.shared()->remove(supportTicketPath(ticket->id)));
    runTask(desk->loadTicketsPage(true));
    EXPECT_EQ(ids(desk->tickets()), QStringList{ticket->id});
    store.put(supportTicketPath(ticket->id), written);
    runTask(desk->loadTicketsPage(true));
    EXPECT_EQ(ids(desk->tickets()), QStringList{ticket->id});
    // And the same project asks for the same ticket again.
    EXPECT_EQ(runTask(desk->ensureTicketForProject(project, SupportTier::free))->id, ticket->id);
}

TEST_F(ControllerSupportTest, PremiumComesFirstAfterALoadActivityAloneAfterASend)
{
    // The premium ticket is a full day old and the free one a minute old, so sorting by activity
    // alone would put the free one first. The load must rank the tier above activity.
    putTicket("premium", supportTicketDocument("u1", clock.nowMs() - 24 * 60 * kMinute,
                                               {{"tier", "premium"}, {"projectId", "p2"}}));
    putTicket("free", supportTicketDocument("u1", clock.nowMs() - kMinute));
    SupportDesk desk(supportUser("u1", UserRole::member));
    runTask(desk->loadTicketsPage(true));
    EXPECT_EQ(ids(desk->tickets()), (QStringList{"premium", "free"}));

    settle();
    // The send gets a later time than either ticket's activity. Afterwards the free ticket leads
    // despite its tier, as the title says.
    clock.advance(kMinute);
    EXPECT_EQ(runTask(desk->sendMessage("hello", {}, "free")), std::nullopt);
    EXPECT_EQ(ids(desk->tickets()), (QStringList{"free", "premium"}));
    EXPECT_EQ(ticketInStore("free").value("unreadCount").toLongLong(), 1);
}

TEST_F(ControllerSupportTest, PreviewsCutLongBodiesAndNameAttachments)
{
    // 81 characters is one over the limit: 77 are kept and three dots bring the preview to exactly
    // 80. A body of 80 is left whole.
    const QString body(81, QLatin1Char('x'));
    EXPECT_EQ(ControllerSupport::messagePreview(body, {}), QString(77, QLatin1Char('x')) + "...");
    EXPECT_EQ(ControllerSupport::messagePreview(QString(80, QLatin1Char('y')), {}), QString(80, QLatin1Char('y')));

    QTemporaryDir dir;
    QStringList paths;
    // Real files are needed because the send reads attachments from disk; the four bytes written
    // match the size given in the models below.
    for (const QString name : {"a.png", "b c.txt"}) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("data");
        paths.append(file.fileName());
    }
    putTicket("t1", supportTicketDocument("u1", clock.nowMs()));
    SupportDesk desk(supportUser("u1", UserRole::member));
    runTask(desk->loadTicketsPage(true));
    settle();
    const QList<ChatPendingAttachmentModel> files{{"a1", "a.png", "image/png", 4, paths[0]},
                                                  {"a2", "b c.txt", "text/plain", 4, paths[1]}};
    // A body of blanks counts as no text, so the preview falls back to the number of attachments.
    // The send is still valid because files are present.
    EXPECT_EQ(runTask(desk->sendMessage("  ", files, "t1")), std::nullopt);
    EXPECT_EQ(ticketInStore("t1").value("lastMessagePreview"), QVariant("2 attachments"));
    ASSERT_EQ(desk.uploader->uploadedPaths.size(), 2);
    // Upload paths are grouped by ticket and end in the file's own name, with the space in it
    // preserved.
    EXPECT_TRUE(desk.uploader->uploadedPaths[1].startsWith("Support/t1/Messages/"));
    EXPECT_TRUE(desk.uploader->uploadedPaths[1].endsWith("/b c.txt"));

    // This path was never created, so the send stops with a read error; the case after it has a
    // readable file whose upload fails. Each error names the file by its display name, not its
    // path.
    const QList<ChatPendingAttachmentModel> missing{{"a3", "gone.pdf", "application/pdf", 1, dir.filePath("gone")}};
    EXPECT_EQ(runTask(desk->sendMessage("", missing, "t1")), QStringLiteral("Could not read gone.pdf."));
    desk.uploader->failing.append(paths[0]);
    EXPECT_EQ(runTask(desk->sendMessage("", {files[0]}, "t1")),
              QStringLiteral("Could not upload a.png. Check your connection."));
}

TEST_F(ControllerSupportTest, AStaffReplyMovesAnOpenTicketToInProgressButNotAResolvedOne)
{
    putTicket("open", supportTicketDocument("c1", clock.nowMs()));
    // A minute older and already resolved: a staff reply must raise the owner's unread count here
    // too, but leave the status alone.
    putTicket("done", supportTicketDocument("c2", clock.nowMs() - kMinute, {{"status", "resolved"}}));
    SupportDesk desk(supportUser("a1", UserRole::admin));
    desk->setAccessMode(SupportAccessMode::staff);
    runTask(desk->loadTicketsPage(true));

    for (const QString id : {"open", "done"}) {
        runTask(desk->selectTicketAndWait(id));
        EXPECT_EQ(runTask(desk->sendMessage("On it", {}, id)), std::nullopt);
        EXPECT_EQ(ticketInStore(id).value("ownerUnreadCount").toLongLong(), 1);
    }
    EXPECT_EQ(ticketInStore("open").value("status"), QVariant("in_progress"));
    EXPECT_EQ(ticketInStore("done").value("status"), QVariant("resolved"));
    // The order of the two tickets is not what is tested, so the index is looked up by id. The
    // in-memory copy must show the new status as well as the store.
    EXPECT_EQ(desk->tickets()[desk->tickets()[0].id == "open" ? 0 : 1].status, SupportTicketStatus::inProgress);
    // One notification per reply, both addressed to the owner, whether or not the status changed.
    EXPECT_EQ(desk.notifications, (QStringList{"Support · Shop -> owner", "Support · Shop -> owner"}));
}

TEST_F(ControllerSupportTest, AFailedSendPutsTheTicketBackAsItWas)
{
    putTicket("t1", supportTicketDocument("u1", clock.nowMs(), {{"lastMessagePreview", "earlier"}}));
    SupportDesk desk(supportUser("u1", UserRole::member));
    runTask(desk->loadTicketsPage(true));
    settle();
    // A full copy of the ticket, compared after the failure to prove that each field the send
    // touched in memory was rolled back.
    const SupportTicketModel before = desk->tickets().first();

    // Only the write to the message collection fails, and only once, so the later sends in this
    // test are not affected by it.
    store.store().faults().failNext(StoreOperation::Set, supportTicketPath("t1") + "/Messages", StoreCode::Unavailable);
    // Moves time on so that an activity time left behind by the failed send would differ from the
    // saved copy.
    clock.advance(kMinute);
    EXPECT_EQ(runTask(desk->sendMessage("lost", {}, "t1")), QStringLiteral("Bad state: Could not send message"));
    EXPECT_EQ(desk->tickets().first(), before);
    EXPECT_TRUE(desk->messages().isEmpty());

    EXPECT_EQ(runTask(desk->sendMessage("", {}, "t1")), QStringLiteral("Message cannot be empty."));
    putTicket("closed", supportTicketDocument("u1", clock.nowMs(), {{"status", "closed"}}));
    // The closed ticket was added behind the controller's back; loading and selecting it lets the
    // send see its status and refuse.
    runTask(desk->loadTicketsPage(true));
    runTask(desk->selectTicketAndWait("closed"));
    EXPECT_EQ(runTask(desk->sendMessage("hi", {}, "closed")),
              QStringLiteral("This ticket is closed. Ask support to reopen it if you still need help."));
}

TEST_F(ControllerSupportTest, ReplyInFlightForThePreviousUserIsDropped)
{
    SupportDesk desk(supportUser("u1", UserRole::dev));
    // Keeps the project fetch suspended until the test finishes the promise, which makes it
    // certain that the user changes while the reply is still pending.
    auto gate = std::make_shared<QPromise<void>>();
    gate->start();
    ControllerSupport::Dependencies deps;
    // Reads desk.user at each call rather than capturing a copy, so assigning a new user below is
    // visible to the controller.
    deps.currentUser = [&desk] { return desk.user; };
    // The id is taken by value and therefore lives in the coroutine frame; a reference could
    // dangle once the coroutine suspends on the gate.
    deps.fetchProject = [gate](QString id) -> QCoro::Task<std::optional<ProjectModel>> {
        co_await gate->future();
        ProjectModel project;
        project.uid = id;
        co_return project;
    };
    ControllerSupport support(deps);
    support.onSignedInUserChanged();
    // Started without waiting for it: runTask here could not finish, since the gate opens only
    // further down.
    auto pending = observe(support.ensureProject("p1"));

    desk.user = supportUser("u2", UserRole::member);
    support.onSignedInUserChanged();
    gate->finish();
    ASSERT_TRUE(pumpUntil([&] { return pending->done; }));
    // The fetch did complete, but for u1. Caching its project would show u2 data requested under
    // another account.
    EXPECT_TRUE(support.projectCache().isEmpty());
}

TEST_F(ControllerSupportTest, TheOwnersDotComesOnWithAStaffReplyAndGoesOffOnceOpened)
{
    putTicket("t1", supportTicketDocument("u1", clock.nowMs()));
    SupportDesk desk(supportUser("u1", UserRole::member));
    desk->watchSupportUnreadBadge();
    settle();
    EXPECT_FALSE(desk->hasSupportUnread());

    // Raises the owner's counter directly in the store, so the dot can only come on through the
    // watch.
    runTask(store.shared()->update(supportTicketPath("t1"),
                                   {{"ownerUnreadCount", QVariant::fromValue(FieldValue::increment(1))}}));
    EXPECT_TRUE(pumpUntil([&] {
        settle();
        return desk->hasSupportUnread();
    }));

    runTask(desk->loadTicketsPage(true));
    runTask(desk->selectTicketAndWait("t1"));
    // Opening the ticket has two effects that may land at different moments, the stored counter
    // returning to zero and the dot going out, so both are awaited together.
    EXPECT_TRUE(pumpUntil([&] {
        settle();
        return ticketInStore("t1").value("ownerUnreadCount").toLongLong() == 0 && !desk->hasSupportUnread();
    }));
    desk->cancelSupportUnreadBadgeWatch();
}

TEST_F(ControllerSupportTest, StatusChangesAreForStaffAndLeaveAFilteredList)
{
    putTicket("t1", supportTicketDocument("u1", clock.nowMs()));
    SupportDesk client(supportUser("u1", UserRole::member));
    EXPECT_EQ(runTask(client->updateTicketStatus(SupportTicketStatus::closed, "t1")),
              QStringLiteral("Only support staff can change ticket status."));

    // The client above was refused because of its role; this desk repeats the same change on the
    // same ticket as an admin in staff mode.
    SupportDesk staff(supportUser("a1", UserRole::admin));
    staff->setAccessMode(SupportAccessMode::staff);
    staff->setStatusFilter(SupportTicketStatus::open);
    settle();
    runTask(staff->selectTicketAndWait("t1"));
    EXPECT_EQ(runTask(staff->updateTicketStatus(SupportTicketStatus::closed, "t1")), std::nullopt);
    // A closed ticket no longer matches the open filter, so it leaves the list and the selection
    // is cleared with it, although the document itself remains in the store.
    EXPECT_TRUE(staff->tickets().isEmpty());
    EXPECT_EQ(staff->selectedTicketId(), std::nullopt);
    EXPECT_EQ(ticketInStore("t1").value("status"), QVariant("closed"));
}

TEST(SupportUnreadBadges, FormatTheCount)
{
    const struct {
        qint64 count;
        // Zero and negative counts give no text, 9 is the largest number shown as it is, and
        // everything from 10 up becomes "9+".
        QString text;
    } cases[] = {{0, ""}, {-3, ""}, {1, "1"}, {9, "9"}, {10, "9+"}, {12, "9+"}};
    for (const auto &c : cases)
        EXPECT_EQ(SupportUnreadBadgeHelper::formatUnreadCount(c.count), c.text) << c.count;
}
