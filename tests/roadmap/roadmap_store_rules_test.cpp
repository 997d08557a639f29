/*
 * Runs a table of single writes against the store's access rules, with a named caller for each
 * row, and compares the outcome with the expected one. A row holds a function that returns a
 * coroutine, so nothing is sent until the loop has seeded the documents and built a client bound
 * to that row's caller. The second test runs a role tool on the shared store with no caller bound,
 * then shows that a bound client is refused a role write.
 */
#include "app/platform/backend/field_value.h"
#include "app/platform/backend/timestamp.h"
#include "app/remote/crud_firestore.h"
#include "app/platform/app_instance_lock.h"
#include "tests/fixtures/demo_gateway/local_role.h"
#include "tests/fixtures/task_runner.h"
#include "tests/roadmap/roadmap_test_fixture.h"

#include <QLockFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

using Write = std::function<QCoro::Task<bool>(CRUDFirestore &)>;

// One row of the table. `who` is both the caller's uid and the key of its document under Users,
// which is where the row's role comes from. `name` is printed when the outcome differs from
// `allowed`.
struct RuleCase {
    const char *name;
    const char *who;
    Write write;
    bool allowed;
};

// Must name the same collection as feedbackItemPath, because the loop seeds through that function
// and the rows write through this constant. If the two parted, the updates would aim at items that
// were not seeded.
const QString kRuleItems = QStringLiteral("Product/roadmap/feedback");
const QString kRuleNotes = QStringLiteral("Product/roadmap/changelog");

// Builds the update without running it. The document id and the fields are copied into the
// closure, which stays in the table while its task runs.
Write roadmapRuleUpdate(QString id, QVariantMap fields)
{
    return [=](CRUDFirestore &store) { return store.updateDocument(kRuleItems, fields, id); };
}

// Turns a write that answers with a document id into the yes or no the table compares; an empty
// optional counts as refused. The task is taken by value, so this coroutine's frame owns it until
// it has finished.
QCoro::Task<bool> roadmapRuleWritten(QCoro::Task<std::optional<QString>> write)
{
    const std::optional<QString> id = co_await std::move(write);
    co_return id.has_value();
}

} // namespace

// Each write of the board passes for the client that may make it and is
// refused for another, whatever the program would have sent.
TEST(RoadmapStoreRulesTest, EachBoardWritePassesOnlyForItsWriter)
{
    RoadmapWorld world;
    const QVariant now = QVariant::fromValue(Timestamp::fromMillisecondsSinceEpoch(world.clock.nowMs()));
    // The unread count starts at 1, so a raise by one gives 2, a raise by two gives 3 and a reset
    // gives 0. From a start of 0 the reset rows would change nothing.
    const QVariantMap fresh = world.itemDocument("author", {{"authorUnreadCount", qint64(1)}});
    const QVariantMap completed = world.itemDocument("author", {{"status", "completed"}});
    QVariantMap ownNew = world.itemDocument("author");
    // Used twice: as the update sent to the completed item, and as the extra fields of the item
    // seeded as already reopened.
    QVariantMap reopenedByVoter{{"status", "in_progress"}, {"reopenedByUid", "voter"},
                                {"reopenedByDisplayName", "Bo"}, {"reopenedAt", now}};
    // Differs from the accepted reopen in the uid alone, so a refusal can be put down to that
    // field.
    QVariantMap reopenedNamingAuthor = reopenedByVoter;
    reopenedNamingAuthor.insert("reopenedByUid", "author");
    // A marker that removes the field, which is a different write from storing an empty value in
    // it.
    const QVariantMap removeReopen{{"reopenedByUid", FieldValue::deleteField()}};
    // Names the voter as its writer. The same data serves as a new comment c1 and as the stored
    // comment c0.
    const QVariantMap comment{{"authorUid", "voter"}, {"authorDisplayName", "Bo"}, {"body", "hi"}, {"createdAt", now}};

    // Item i1 starts with the voter list ["author"] and a count of 1. Adding the voter gives two
    // uids and a count of 2, which passes. An empty list with a count of 0 agrees with itself but
    // takes away the author's vote, so it is refused, and a count of 9 beside two uids is refused
    // as well.
    const std::vector<RuleCase> cases{
        {"an author creates its own item", "author",
         [=](CRUDFirestore &s) { return roadmapRuleWritten(s.setDocument(kRuleItems, ownNew, "new1")); }, true},
        {"an item in another's name", "voter",
         [=](CRUDFirestore &s) { return roadmapRuleWritten(s.setDocument(kRuleItems, ownNew, "new2")); }, false},
        {"an item starting with votes", "author",
         [=](CRUDFirestore &s) {
             // The captured map is const inside the lambda, so the change is made on a copy. The
             // voter list still holds one uid while the count says 5.
             QVariantMap inflated = ownNew;
             inflated.insert("voteCount", qint64(5));
             return roadmapRuleWritten(s.setDocument(kRuleItems, inflated, "new9"));
         },
         false},
        {"one's own vote", "voter", roadmapRuleUpdate("i1", {{"voterUids", QVariantList{"author", "voter"}}, {"voteCount", 2}}), true},
        {"another's vote", "voter", roadmapRuleUpdate("i1", {{"voterUids", QVariantList{}}, {"voteCount", 0}}), false},
        {"a count that is not the voters'", "voter",
         roadmapRuleUpdate("i1", {{"voterUids", QVariantList{"author", "voter"}}, {"voteCount", 9}}), false},
        {"a touch of updatedAt", "voter", roadmapRuleUpdate("i1", {{"updatedAt", now}}), true},
        {"another's count raised by one", "voter", roadmapRuleUpdate("i1", {{"authorUnreadCount", FieldValue::increment(1)}}), true},
        {"another's count raised by two", "voter", roadmapRuleUpdate("i1", {{"authorUnreadCount", FieldValue::increment(2)}}), false},
        {"another's count reset", "voter", roadmapRuleUpdate("i1", {{"authorUnreadCount", 0}}), false},
        {"the author's own count reset", "author", roadmapRuleUpdate("i1", {{"authorUnreadCount", 0}}), true},
        {"a member's status", "author", roadmapRuleUpdate("i1", {{"status", "planned"}}), false},
        {"a staff status", "dev", roadmapRuleUpdate("i1", {{"status", "planned"}}), true},
        {"a reopen naming oneself", "voter", roadmapRuleUpdate("done", reopenedByVoter), true},
        {"a reopen naming another", "voter", roadmapRuleUpdate("done", reopenedNamingAuthor), false},
        {"a member removing a reopen field", "author", roadmapRuleUpdate("reopened", removeReopen), false},
        {"staff removing a reopen field", "dev", roadmapRuleUpdate("reopened", removeReopen), true},
        {"a new title", "author", roadmapRuleUpdate("i1", {{"title", "Better"}}), false},
        {"a new title by an administrator", "admin", roadmapRuleUpdate("i1", {{"title", "Better"}}), false},
        {"new attachments", "dev", roadmapRuleUpdate("i1", {{"attachments", QVariantList{QVariantMap{{"id", "x"}}}}}), false},
        {"a field of no rule", "voter", roadmapRuleUpdate("i1", {{"pinned", true}}), false},
        {"staff deleting an item", "dev", [](CRUDFirestore &s) { return s.deleteDocument(kRuleItems, "i1"); }, false},
        {"an administrator deleting an item", "admin", [](CRUDFirestore &s) { return s.deleteDocument(kRuleItems, "i1"); }, true},
        {"a comment in one's own name", "voter",
         [=](CRUDFirestore &s) { return roadmapRuleWritten(s.setSubcollectionDocument(comment, "c1", kRuleItems, "i1", "comments")); },
         true},
        {"a comment in another's name", "author",
         [=](CRUDFirestore &s) { return roadmapRuleWritten(s.setSubcollectionDocument(comment, "c1", kRuleItems, "i1", "comments")); },
         false},
        {"a changed comment", "voter",
         [=](CRUDFirestore &s) {
             // The data equals what c0 already holds, yet the write is refused: a comment that
             // exists may not be written again, even by its own writer.
             return roadmapRuleWritten(s.setSubcollectionDocument(comment, "c0", kRuleItems, "i1", "comments"));
         },
         false},
        {"a note written by an administrator", "admin",
         [](CRUDFirestore &s) { return roadmapRuleWritten(s.setDocument(kRuleNotes, {{"title", "x"}}, "n2")); }, false},
        {"a note deleted by staff", "dev", [](CRUDFirestore &s) { return s.deleteDocument(kRuleNotes, "n1"); }, false},
        {"a note deleted by an administrator", "admin", [](CRUDFirestore &s) { return s.deleteDocument(kRuleNotes, "n1"); },
         true},
    };
    for (const RuleCase &row : cases) {
        // The seed is repeated for each row because accepted rows change it. The administrator's
        // delete removes i1, for example, and the comment rows after it need that item.
        world.store.put("Users/author", {{"userRole", "member"}});
        world.store.put("Users/voter", {{"userRole", "member"}});
        world.store.put("Users/dev", {{"userRole", "dev"}});
        world.store.put("Users/admin", {{"userRole", "admin"}});
        world.store.put(feedbackItemPath("i1"), fresh);
        world.store.put(feedbackItemPath("done"), completed);
        // The extra fields win over the defaults, so this item has the status in_progress and
        // carries the reopen fields that the removal rows aim at.
        world.store.put(feedbackItemPath("reopened"), world.itemDocument("author", reopenedByVoter));
        world.store.put(feedbackItemPath("i1") + "/comments/c0", comment);
        world.store.put(kRuleNotes + "/n1", {{"title", "Release"}});
        const QString who = QString::fromLatin1(row.who);
        // The closure keeps its own copy of the uid and hands it over whenever the store asks who
        // is calling.
        CRUDFirestore client(world.store.shared()->boundTo([who]() -> std::optional<StoreCaller> {
            return StoreCaller{who, who + QStringLiteral("@x.dev")};
        }));
        EXPECT_EQ(runTask(row.write(client)), row.allowed) << row.name;
    }
}

TEST(LocalRoleTest, TheRoleToolSetsAStaffRoleAndRefusesWhatItMustNot)
{
    StoreFixture store;
    QTemporaryDir data;
    // The balance is there to show that setting a role leaves the other fields of the user
    // document alone.
    store.put("Users/local", {{"userRole", "member"}, {"tokenBalance", 5}});
    // An empty result means the role was set; a refusal returns its reason as text.
    EXPECT_EQ(runTask(LocalRole::set(data.path(), "admin", store.shared(), "local")), std::nullopt);
    EXPECT_EQ(store.read("Users/local")->value("userRole"), QStringLiteral("admin"));
    EXPECT_EQ(store.read("Users/local")->value("tokenBalance"), 5);

    const auto refused = runTask(LocalRole::set(data.path(), "root", store.shared(), "local"));
    ASSERT_TRUE(refused);
    EXPECT_TRUE(refused->startsWith(QStringLiteral("unknown role \"root\"")));
    // A known role is still refused when the uid has no user document.
    EXPECT_TRUE(runTask(LocalRole::set(data.path(), "dev", store.shared(), "nobody")).has_value());
    {
        // Holding the lock file in the data folder stands in for a running application, and the
        // tool refuses to write meanwhile. The lock is released when this block ends.
        QLockFile running(data.filePath(AppInstanceLock::kLockFileName));
        ASSERT_TRUE(running.tryLock(0));
        EXPECT_TRUE(runTask(LocalRole::set(data.path(), "dev", store.shared(), "local")).has_value());
    }
    // Still the role from the first call, so none of the three refused calls wrote anything.
    EXPECT_EQ(store.read("Users/local")->value("userRole"), QStringLiteral("admin"));

    // A client's own role write stays refused.
    CRUDFirestore client(store.shared()->boundTo([] { return std::optional<StoreCaller>(StoreCaller{"local", ""}); }));
    // The caller is stored as an administrator by now and writes to its own document, and the role
    // change is refused all the same.
    EXPECT_FALSE(runTask(client.updateDocument("Users", {{"userRole", "superadmin"}}, "local")));
}
