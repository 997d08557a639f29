/*
 * Takes one ticket through its life with two desks, a client's and a staff member's, over a store
 * handle that asks who is calling. Changing `acting` changes the caller for both desks, so it is
 * set before the other side takes its turn. The fixture's own handle, which is not bound to a
 * caller, plants documents and reads back what was stored.
 */
#include "app/platform/backend/backend_app.h"
#include "app/platform/backend/timestamp.h"
#include "app/support/support_ticket_lock_helper.h"
#include "tests/fixtures/task_runner.h"
#include "tests/support/support_test_fixture.h"

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

QStringList messageBodies(const QList<SupportMessageModel> &messages)
{
    QStringList out;
    for (const SupportMessageModel &message : messages)
        out.append(message.body);
    return out;
}

} // namespace

// The desk's whole road with the program's store handle, bound to whoever is
// acting: a client opens a ticket and writes, staff take the lock, reply and
// resolve it, and a note the back end marks staff-only never reaches the
// client's chat.
TEST(SupportStoreRulesTest, AClientAndStaffWorkATicketThroughTheStoresRules)
{
    SupportTicketLockHelper::instance().resetForTest();
    FakeClock clock;
    StoreFixture store;
    QString acting;
    // The caller is read through a reference to `acting` each time the function is called, so
    // later changes count. An empty name means that there is no caller.
    BackendApp::installDocumentStore(store.shared()->boundTo([&acting]() -> std::optional<StoreCaller> {
        if (acting.isEmpty())
            return std::nullopt;
        return StoreCaller{acting, acting + QStringLiteral("@x.dev")};
    }),
                                     store.shared());
    // Both users are on record before either desk acts.
    store.put("Users/client", {{"userRole", "member"}});
    store.put("Users/helper", {{"userRole", "Dev"}});
    // Delivers on both sides of a zero clock step, so that calls queued by the step run too.
    const auto settle = [&] {
        StoreFixture::deliver();
        clock.advance(0);
        StoreFixture::deliver();
    };

    SupportDesk client(supportUser("client", UserRole::member));
    acting = "client";
    ProjectModel project;
    project.uid = "p1";
    project.name = "Shop";
    const auto ticket = runTask(client->ensureTicketForProject(project, SupportTier::free));
    ASSERT_TRUE(ticket.has_value());
    runTask(client->selectTicketAndWait(ticket->id));
    EXPECT_EQ(runTask(client->sendMessage("help", {}, ticket->id)), std::nullopt);
    settle();
    EXPECT_EQ(store.read(supportTicketPath(ticket->id))->value("unreadCount"), 1);

    clock.advance(60 * 1000); // the reply comes a minute later
    SupportDesk helper(supportUser("helper", UserRole::dev, "Hal"));
    acting = "helper";
    helper->setAccessMode(SupportAccessMode::staff);
    runTask(helper->loadTicketsPage(true));
    runTask(helper->selectTicketAndWait(ticket->id));
    settle();
    EXPECT_EQ(store.read(supportTicketPath(ticket->id))->value("supportLockUid"), "helper");
    // Opening the ticket as staff took the count from 1 back to 0.
    EXPECT_EQ(store.read(supportTicketPath(ticket->id))->value("unreadCount"), 0);
    EXPECT_EQ(runTask(helper->sendMessage("on it", {}, ticket->id)), std::nullopt);
    EXPECT_EQ(runTask(helper->updateTicketStatus(SupportTicketStatus::resolved, ticket->id)), std::nullopt);
    settle();
    EXPECT_EQ(store.read(supportTicketPath(ticket->id))->value("status"), "resolved");

    acting = "client";
    // Planted through the unbound handle, so it is not written as the acting client. Its time is
    // one millisecond past the clock's, which makes it newer than the present.
    store.put(supportTicketPath(ticket->id) + "/Messages/note",
              {{"ticketId", ticket->id},
               {"senderUid", "helper"},
               {"body", "internal"},
               {"isStaff", true},
               {"staffOnly", true},
               {"createdAt", QVariant::fromValue(Timestamp::fromMillisecondsSinceEpoch(clock.nowMs() + 1))}});
    settle();
    // The client sees two of the three stored messages, in the order they were sent.
    EXPECT_EQ(messageBodies(client->messages()), (QStringList{"help", "on it"}));
    // Both desks share the program's one handle here, so staff read afresh.
    acting = "helper";
    const QuerySnapshot all =
        runTask(BackendApp::documentStore()->get(Query(supportTicketPath(ticket->id) + "/Messages")));
    // "help", "on it" and the note: the note is in the store and is only kept from the client.
    EXPECT_EQ(all.docs.size(), 3u);
}
