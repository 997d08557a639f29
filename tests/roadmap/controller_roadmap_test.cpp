/*
 * Drives roadmap controllers through clients that share one store and one file store, so what one
 * user writes can reach another user's board. A typical test seeds documents by path, loads a
 * board with watch(), runs an action as a task and settles the world before reading the store
 * back. Actions answer with an optional message: nullopt means success, text is what the user is
 * told. Checks on a board made before settling cover what it shows at once, while checks through
 * stored() cover what was written.
 */
#include "app/platform/backend/timestamp.h"
#include "app/roadmap/controller_roadmap.h"
#include "tests/fixtures/task_runner.h"
#include "tests/roadmap/roadmap_test_fixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

class ControllerRoadmapTest : public ::testing::Test {
protected:
    // The roles match those the tests pass to client(), so a user's document and the user handed
    // to the controller agree. A test that adds a user has to set both.
    void SetUp() override
    {
        world.store.put("Users/author", {{"userRole", "member"}});
        world.store.put("Users/voter", {{"userRole", "member"}});
        world.store.put("Users/dev", {{"userRole", "dev"}});
        world.store.put("Users/admin", {{"userRole", "admin"}});
    }

    // Clients made here work on the same store and files, so two of them in one test stand for two
    // users signed in at once. The world is a fixture member and therefore outlives the clients,
    // which are locals of the test body.
    RoadmapClient client(const QString &uid, UserRole role, const QString &name = QStringLiteral("Ana"))
    {
        return RoadmapClient(world.store, testUser(uid, role, name), &world.files);
    }

    // A client whose board shows the live lists.
    void watch(RoadmapClient &board)
    {
        runTask(board->watchItems());
        world.settle();
    }

    // Gives an empty optional when there is no document. The map is a snapshot, so call this again
    // after a further write instead of reusing an earlier result.
    std::optional<QVariantMap> stored(const QString &itemId) { return world.store.read(feedbackItemPath(itemId)); }

    RoadmapWorld world;
};

// Keeps the order of the items, so comparing with a list of titles checks the sorting as well as
// the selection.
QStringList itemTitles(const QList<RoadmapItemModel> &items)
{
    QStringList out;
    for (const RoadmapItemModel &item : items)
        out.append(item.title);
    return out;
}

} // namespace

TEST_F(ControllerRoadmapTest, ANewItemShowsAtOnceWithTheAuthorsVoteWhichTheAuthorCanTakeBack)
{
    RoadmapClient author = client("author", UserRole::member, " Ana ");
    watch(author);
    // observe() hands back a result to wait for later, so the item can be checked while the
    // submission may still be running. With runTask() the test could not tell an item shown at
    // once from one shown after the write.
    auto submitted = observe(author->submitItem(" Dark mode ", "### Problem\nToo bright", RoadmapItemType::feature, {}));
    ASSERT_EQ(author->items().size(), 1);
    // This is a copy: its uid still finds the document after the board's list has changed.
    const RoadmapItemModel shown = author->items().first();
    EXPECT_EQ(shown.voteCount, 1);
    EXPECT_EQ(shown.title, QStringLiteral("Dark mode"));
    EXPECT_EQ(shown.authorDisplayName, QStringLiteral("Ana"));
    ASSERT_TRUE(pumpUntil([&] { return submitted->done; }));
    EXPECT_EQ(*submitted->value, std::nullopt);
    world.settle();
    const auto document = stored(shown.uid);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->value("status"), QStringLiteral("under_review"));
    EXPECT_EQ(document->value("voterUids").toStringList(), QStringList{"author"});

    // The author's vote is already counted when the item is created, so the first toggle takes it
    // back and the second gives it again: 1, 0, 1. Each toggle is handed the board's current item,
    // not the copy above, whose count stays at 1.
    EXPECT_EQ(runTask(author->toggleVote(author->items().first(), QStringLiteral("author"))), std::nullopt);
    EXPECT_EQ(author->items().first().voteCount, 0);
    world.settle();
    EXPECT_EQ(stored(shown.uid)->value("voteCount"), 0);
    EXPECT_EQ(runTask(author->toggleVote(author->items().first(), QStringLiteral("author"))), std::nullopt);
    world.settle();
    EXPECT_EQ(stored(shown.uid)->value("voteCount"), 1);
    // The vote goes by the uid passed in: this client has a signed-in user, yet nullopt is still
    // refused.
    EXPECT_EQ(runTask(author->toggleVote(author->items().first(), std::nullopt)), QStringLiteral("Sign in to vote."));
}

TEST_F(ControllerRoadmapTest, SubmittingChecksTheFormBeforeAnythingIsWritten)
{
    RoadmapClient author = client("author", UserRole::member);
    RoadmapClient nobody(world.store, std::nullopt, &world.files);
    // Each row breaks a single rule and fills the other fields properly, so the message shows
    // which check answered. Titles and descriptions made of spaces or line breaks count as
    // missing.
    const struct {
        RoadmapClient *who;
        QString title;
        QString description;
        QString message;
    } cases[] = {
        {&nobody, "t", "d", "Sign in to submit feedback."},
        {&author, "  ", "d", "Title is required."},
        {&author, "t", " \n ", "Description is required."},
    };
    for (const auto &row : cases)
        EXPECT_EQ(runTask((*row.who)->submitItem(row.title, row.description, RoadmapItemType::bug, {})), row.message);
    const QString empty = world.makeFile("empty.log", 0);
    // Both the declared size and the size asked for the file are zero, so this case does not tell
    // which of the two the controller reads.
    ChatPendingAttachmentModel pending{"p1", "empty.log", "text/plain", 0, empty};
    EXPECT_EQ(runTask(author->submitItem("t", "d", RoadmapItemType::bug, {pending})), QStringLiteral("empty.log is empty."));
    EXPECT_TRUE(author->items().isEmpty());
    // The refused attachment must not have reached the file store either.
    EXPECT_TRUE(world.fileStore.objects().isEmpty());
}

TEST_F(ControllerRoadmapTest, AnUploadFailingAtTheThirdFileRemovesTheFirstTwoAndWritesNoItem)
{
    RoadmapClient author = client("author", UserRole::member);
    watch(author);
    QList<ChatPendingAttachmentModel> pending;
    // An attachment's id is its name plus "-id". The fault list below and the stored path at the
    // end both use that id, not the bare name.
    for (const char *name : {"one.png", "two.log", "three.mp4"})
        pending.append({QString::fromLatin1(name) + "-id", QString::fromLatin1(name), "application/octet-stream", 10,
                        world.makeFile(QString::fromLatin1(name), 10)});
    world.fileStore.failing = {"three.mp4-id"};
    const auto message = runTask(author->submitItem("Crash", "### What happened\nboom", RoadmapItemType::bug, pending));
    ASSERT_TRUE(message);
    EXPECT_TRUE(message->startsWith(QStringLiteral("Could not upload three.mp4"))) << message->toStdString();
    // The failing file is the last of three, so the file store can be empty here only if nothing
    // is left of the two before it.
    EXPECT_TRUE(world.fileStore.objects().isEmpty());
    EXPECT_TRUE(author->items().isEmpty());
    world.settle();
    // An empty board could also come from undoing the local item while its document stayed behind,
    // so the whole collection is queried as well.
    EXPECT_TRUE(runTask(world.store.documents().get(Query(ControllerRoadmap::feedbackCollection))).isEmpty());

    // With the file store answering, all three are stored under the item.
    world.fileStore.failing.clear();
    // The same pending list is sent again, so a failed submission has to leave the local files in
    // place for another try.
    EXPECT_EQ(runTask(author->submitItem("Crash", "### What happened\nboom", RoadmapItemType::bug, pending)), std::nullopt);
    ASSERT_EQ(author->items().first().attachments.size(), 3);
    EXPECT_EQ(world.fileStore.objects().size(), 3);
    // Attachments keep the order they were submitted in, and the id is a folder of its own in the
    // path, which keeps two files with equal names apart.
    EXPECT_TRUE(author->items().first().attachments.at(2).storagePath.endsWith("/three.mp4-id/three.mp4"));
}

TEST_F(ControllerRoadmapTest, TwoUsersVotingAtOnceBothCount)
{
    world.store.put(feedbackItemPath("i1"), world.itemDocument("author"));
    RoadmapClient voter = client("voter", UserRole::member);
    RoadmapClient dev = client("dev", UserRole::dev);
    watch(voter);
    watch(dev);
    // Both voters start from this one copy, which holds the author's single vote. If each wrote
    // back its own 1 + 1, the later write would leave 2 and lose a voter; the expected count is 1
    // + 2 = 3.
    const RoadmapItemModel seen = voter->items().first();
    auto first = observe(voter->toggleVote(seen, QStringLiteral("voter")));
    auto second = observe(dev->toggleVote(seen, QStringLiteral("dev")));
    ASSERT_TRUE(pumpUntil([&] { return first->done && second->done; }));
    EXPECT_EQ(*first->value, std::nullopt);
    EXPECT_EQ(*second->value, std::nullopt);
    world.settle();
    const auto document = stored("i1");
    EXPECT_EQ(document->value("voteCount"), 3);
    QStringList voters = document->value("voterUids").toStringList();
    // Which vote lands first is not fixed, so the names are sorted before they are compared.
    voters.sort();
    EXPECT_EQ(voters, QStringList({"author", "dev", "voter"}));
    // The voter's own toggle accounts for just 2, so reaching 3 means the other user's vote also
    // arrived on this board.
    EXPECT_EQ(voter->items().first().voteCount, 3);
}

TEST_F(ControllerRoadmapTest, ACommentReopensACompletedItemAndTellsTheAuthorOnlyOfOthers)
{
    // Two completed items by the same author, one for a comment by somebody else and one for the
    // author's own. Both get reopened, but the unread count rises to 1 on the first and stays 0 on
    // the second.
    world.store.put(feedbackItemPath("i1"), world.itemDocument("author", {{"status", "completed"}}));
    world.store.put(feedbackItemPath("i2"), world.itemDocument("author", {{"status", "completed"}}));
    RoadmapClient voter = client("voter", UserRole::member, "Bo");
    RoadmapClient author = client("author", UserRole::member, "Ana");
    watch(voter);
    watch(author);

    EXPECT_EQ(runTask(voter->addComment("i1", "  still broken ")), std::nullopt);
    world.settle();
    auto reopened = stored("i1");
    EXPECT_EQ(reopened->value("status"), QStringLiteral("in_progress"));
    EXPECT_EQ(reopened->value("reopenedByUid"), QStringLiteral("voter"));
    EXPECT_EQ(reopened->value("reopenedByDisplayName"), QStringLiteral("Bo"));
    EXPECT_EQ(reopened->value("authorUnreadCount"), 1);
    // A comment has the same id on the board as in the store, so the pending entry gives the
    // document's path. The entry is still held at this point; without it, first() would be called
    // on an empty list.
    const auto comment = world.store.read(feedbackItemPath("i1") + "/comments/" +
                                          voter->pendingComments().value("i1").first().uid);
    ASSERT_TRUE(comment);
    EXPECT_EQ(comment->value("body"), QStringLiteral("still broken"));

    EXPECT_EQ(runTask(author->addComment("i2", "me too")), std::nullopt);
    world.settle();
    EXPECT_EQ(stored("i2")->value("status"), QStringLiteral("in_progress"));
    EXPECT_EQ(stored("i2")->value("authorUnreadCount"), 0);

    // Opening the item clears the author's count; another user's visit does not.
    runTask(voter->markAuthorItemRead("i1"));
    world.settle();
    EXPECT_EQ(stored("i1")->value("authorUnreadCount"), 1);
    runTask(author->markAuthorItemRead("i1"));
    world.settle();
    EXPECT_EQ(stored("i1")->value("authorUnreadCount"), 0);

    RoadmapClient nobody(world.store, std::nullopt, &world.files);
    EXPECT_EQ(runTask(nobody->addComment("i1", "x")), QStringLiteral("Sign in to comment."));
    // As the stored body above is trimmed, a comment of spaces has nothing left and is refused.
    EXPECT_EQ(runTask(voter->addComment("i1", "  ")), QStringLiteral("Comment cannot be empty."));
}

TEST_F(ControllerRoadmapTest, PostedCommentsShowBeforeTheStoreHasThemAndOnceAfter)
{
    world.store.put(feedbackItemPath("i1"), world.itemDocument("author"));
    // The early time, one second after the epoch, puts this comment ahead of the one posted below.
    world.store.put(feedbackItemPath("i1") + "/comments/c0",
                    {{"authorUid", "author"}, {"body", "first"},
                     {"createdAt", QVariant::fromValue(Timestamp::fromMillisecondsSinceEpoch(1000))}});
    RoadmapClient voter = client("voter", UserRole::member, "Bo");
    watch(voter);
    QList<QStringList> deliveries;
    // The callback writes to deliveries by reference. That list is declared before the
    // subscription, so it is destroyed after it and a delivery cannot reach a dead list.
    Subscription comments = voter->streamComments("i1", [&](const QList<RoadmapCommentModel> &list) {
        QStringList bodies;
        for (const RoadmapCommentModel &comment : list)
            bodies.append(comment.body);
        deliveries.append(bodies);
    });
    world.settle();
    ASSERT_FALSE(deliveries.isEmpty());
    EXPECT_EQ(deliveries.last(), QStringList{"first"});
    auto posted = observe(voter->addComment("i1", "second"));
    // The test does not wait between posting and this check, so the new comment has to be
    // delivered as soon as addComment() starts, from the board's own pending list.
    EXPECT_EQ(deliveries.last(), QStringList({"first", "second"}));
    ASSERT_TRUE(pumpUntil([&] { return posted->done; }));
    world.settle();
    // Once the store has the comment, the pending copy and the stored one must count as one.
    // Otherwise the list would read first, second, second.
    EXPECT_EQ(deliveries.last(), QStringList({"first", "second"}));
    comments.cancel();
    const qsizetype seen = deliveries.size();
    world.store.put(feedbackItemPath("i1") + "/comments/c9", {{"body", "late"}});
    world.settle();
    // Comparing the number of deliveries catches any call after cancel(), even one that repeats
    // the same list. The settle() before it gives a late call time to arrive.
    EXPECT_EQ(deliveries.size(), seen);
}

TEST_F(ControllerRoadmapTest, StaffChangeTheStatusAndAFailedWriteRestoresEverything)
{
    // The item carries a reopen notice and an unread count of 2, values that a status change
    // alters, so the restore can be checked field by field.
    world.store.put(feedbackItemPath("i1"),
                    world.itemDocument("author", {{"status", "in_progress"},
                                                  {"reopenedByUid", "voter"},
                                                  {"reopenedByDisplayName", "Bo"},
                                                  {"reopenedAt", QVariant::fromValue(Timestamp::fromMillisecondsSinceEpoch(5))},
                                                  {"authorUnreadCount", qint64(2)}}));
    world.store.put(feedbackItemPath("own"), world.itemDocument("dev"));
    RoadmapClient member = client("voter", UserRole::member);
    RoadmapClient dev = client("dev", UserRole::dev);
    watch(member);
    watch(dev);
    EXPECT_EQ(runTask(member->updateItemStatus("i1", RoadmapItemStatus::planned)),
              QStringLiteral("Only admin and dev accounts can update feedback status."));
    EXPECT_EQ(runTask(dev->updateItemStatus("gone", RoadmapItemStatus::planned)),
              QStringLiteral("This item is no longer available."));

    // The fault is spent on one update of this path, which is why the later status changes on the
    // same item go through.
    world.store.store().faults().failNext(StoreOperation::Update, feedbackItemPath("i1"), StoreCode::Unavailable);
    // The spy is created after watch(), so signals from loading the lists are not counted.
    QSignalSpy changes(dev.controller.get(), &ChangeNotifier::changed);
    EXPECT_EQ(runTask(dev->updateItemStatus("i1", RoadmapItemStatus::completed)),
              QStringLiteral("Could not update status."));
    // One signal for the new status shown at once and one for putting the old item back.
    EXPECT_EQ(changes.count(), 2);
    const RoadmapItemModel restored = *dev->itemById("i1");
    EXPECT_EQ(restored.status, RoadmapItemStatus::inProgress);
    EXPECT_EQ(restored.authorUnreadCount, 2);
    EXPECT_EQ(restored.reopenedByDisplayName, std::optional<QString>("Bo"));
    EXPECT_TRUE(restored.hasReopenFromCompletedNotice());

    // The same status still takes the reopen notice away.
    EXPECT_EQ(runTask(dev->updateItemStatus("i1", RoadmapItemStatus::inProgress)), std::nullopt);
    world.settle();
    EXPECT_FALSE(stored("i1")->contains("reopenedByUid"));
    EXPECT_FALSE(stored("i1")->contains("reopenedAt"));
    // Setting the status it already has is no news for the author, so the count stays at 2, which
    // also shows that the failed attempt added nothing. The real change to planned below makes it
    // 3.
    EXPECT_EQ(stored("i1")->value("authorUnreadCount"), 2);
    EXPECT_EQ(runTask(dev->updateItemStatus("i1", RoadmapItemStatus::planned)), std::nullopt);
    world.settle();
    EXPECT_EQ(stored("i1")->value("authorUnreadCount"), 3);
    // A staff member moving their own item tells nobody.
    EXPECT_EQ(runTask(dev->updateItemStatus("own", RoadmapItemStatus::planned)), std::nullopt);
    world.settle();
    EXPECT_EQ(stored("own")->value("authorUnreadCount"), 0);
    EXPECT_EQ(stored("own")->value("status"), QStringLiteral("planned"));
}

TEST_F(ControllerRoadmapTest, AdministratorsDeleteAnItemWithItsCommentsAndFiles)
{
    RoadmapClient author = client("author", UserRole::member);
    RoadmapClient dev = client("dev", UserRole::dev);
    RoadmapClient admin = client("admin", UserRole::admin);
    watch(author);
    ChatPendingAttachmentModel shot{"shot", "shot.png", "image/png", 5, world.makeFile("shot.png", 5)};
    ASSERT_EQ(runTask(author->submitItem("Crash", "boom", RoadmapItemType::bug, {shot})), std::nullopt);
    const QString id = author->items().first().uid;
    ASSERT_EQ(runTask(author->addComment(id, "details")), std::nullopt);
    // Written before the administrator's board loads, so that board holds it. It is used at the
    // end for the delete that fails.
    world.store.put(feedbackItemPath("stored-only"), world.itemDocument("author"));
    watch(admin);
    watch(dev);
    // Written after the administrator's board has loaded, and its stream is cancelled below
    // without settling in between. The store has this item while the board does not; a settle()
    // before the cancel could deliver it and defeat the check.
    world.store.put(feedbackItemPath("late"), world.itemDocument("author"));

    EXPECT_EQ(runTask(dev->deleteItem(id)), QStringLiteral("Only admin accounts can delete feedback items."));
    admin->cancelStream();
    // Deleting goes by the items the board holds, so an item that exists in the store alone is
    // refused and stays there.
    EXPECT_EQ(runTask(admin->deleteItem("late")), QStringLiteral("This item is no longer available."));
    EXPECT_EQ(runTask(admin->deleteItem(" ")), QStringLiteral("This item is no longer available."));
    EXPECT_TRUE(stored("late"));

    // Cancelling the stream keeps the items already loaded, so this one can still be found and
    // deleted.
    EXPECT_EQ(runTask(admin->deleteItem(id)), std::nullopt);
    world.settle();
    EXPECT_FALSE(stored(id));
    // Comments are documents of their own below the item's path, so they are queried apart from
    // the item.
    EXPECT_TRUE(runTask(world.store.documents().get(Query(feedbackItemPath(id) + "/comments"))).isEmpty());
    EXPECT_TRUE(world.fileStore.objects().isEmpty());

    world.store.store().faults().failNext(StoreOperation::Delete, feedbackItemPath("stored-only"), StoreCode::Unavailable);
    EXPECT_EQ(runTask(admin->deleteItem("stored-only")), QStringLiteral("Could not delete this item."));
    // After a failed delete the item is on the board again and can be retried.
    EXPECT_TRUE(admin->itemById("stored-only"));
}

TEST_F(ControllerRoadmapTest, TheBoardFiltersCountsAndGroupsWhatItHolds)
{
    const auto at = [](qint64 ms) { return QVariant::fromValue(Timestamp::fromMillisecondsSinceEpoch(ms)); };
    // The first two items name neither a status nor a type, so they take the fixture's defaults
    // and count as features under review. The other two differ in one field each: one is
    // completed, one is a bug.
    world.store.put(feedbackItemPath("a"), world.itemDocument("author", {{"title", "Dark mode"}, {"voteCount", 2}}));
    world.store.put(feedbackItemPath("b"), world.itemDocument("voter", {{"title", "Export"}, {"voteCount", 9}}));
    world.store.put(feedbackItemPath("c"), world.itemDocument("author", {{"title", "Old"}, {"status", "completed"}}));
    world.store.put(feedbackItemPath("d"), world.itemDocument("author", {{"title", "Crash"}, {"type", "bug"}}));
    const QString notes = ControllerRoadmap::changelogCollection + "/";
    // The versions differ in form on purpose: " 1.4.0 " has to match "1.4.0" once trimmed, and a
    // blank version has to count as none.
    world.store.put(notes + "n1", {{"title", "First"}, {"version", "1.4.0"}, {"publishedAt", at(1000)}});
    world.store.put(notes + "n2", {{"title", "Second"}, {"version", " 1.4.0 "}, {"publishedAt", at(3000)}});
    world.store.put(notes + "n3", {{"title", "Third"}, {"version", "1.4.0"}, {"publishedAt", at(2000)}});
    world.store.put(notes + "n4", {{"title", "Loose"}, {"publishedAt", at(500)}});
    world.store.put(notes + "n5", {{"title", "Blank"}, {"version", "  "}, {"publishedAt", at(4000)}});
    RoadmapClient board = client("author", UserRole::member);
    watch(board);

    // Sorted by votes, 9 before 2, although the item with fewer votes was stored first.
    EXPECT_EQ(itemTitles(board->itemsForStatus(RoadmapItemStatus::underReview, RoadmapItemType::feature)),
              QStringList({"Export", "Dark mode"}));
    EXPECT_EQ(board->countOpenForType(RoadmapItemType::feature), 2);
    EXPECT_EQ(board->countForStatus(RoadmapItemType::bug, RoadmapItemStatus::underReview), 1);
    // Completed items count among a user's submissions, unlike in the open count: this finds "Dark
    // mode" and "Old", but not the bug or the other user's item.
    EXPECT_EQ(itemTitles(board->mySubmissions(RoadmapItemType::feature, QStringLiteral("author"))).size(), 2);
    EXPECT_TRUE(board->mySubmissions(RoadmapItemType::feature, std::nullopt).isEmpty());
    // This counts groups, not notes: five notes make two, one for 1.4.0 and one for those without
    // a version.
    EXPECT_EQ(board->changelogCount(), 2);
    const QList<ChangelogReleaseGroup> groups = board->changelogEntriesByVersion();
    ASSERT_EQ(groups.size(), 2);
    // The group without a version also holds the newest note, 4000 against 3000, so this order
    // does not tell whether it leads by date or by a fixed rule.
    EXPECT_FALSE(groups.at(0).version);
    EXPECT_EQ(groups.at(0).entries.size(), 2);
    EXPECT_EQ(groups.at(1).version, std::optional<QString>("1.4.0"));
    // Within a group the newest note leads: 3000, then 2000, then 1000. Looking up a version gives
    // that same leading note.
    EXPECT_EQ(groups.at(1).entries.first().title, QStringLiteral("Second"));
    EXPECT_EQ(board->changelogEntryForVersion(" 1.4.0 ")->uid, QStringLiteral("n2"));

    // The search is kept as typed: a space is a search of its own.
    board->setSearchQuery("mode");
    EXPECT_EQ(board->countOpenForType(RoadmapItemType::feature), 1);
    // "Dark mode" contains "mode" but not "mode " with the space, so the count falls from 1 to 0.
    // Trimming the query would leave it at 1.
    board->setSearchQuery("mode ");
    EXPECT_EQ(board->searchQuery(), QStringLiteral("mode "));
    EXPECT_EQ(board->countOpenForType(RoadmapItemType::feature), 0);
    board->setSearchQuery("zzz");
    EXPECT_EQ(board->countOpenForType(RoadmapItemType::feature), 0);
    EXPECT_TRUE(board->changelogEntriesByVersion().isEmpty());
    // The total ignores the search, while the groups and the lookup by version follow it.
    EXPECT_EQ(board->changelogCount(), 2);
    EXPECT_FALSE(board->changelogEntryForVersion("1.4.0"));
    // An open item is found whatever the search shows.
    EXPECT_TRUE(board->itemById("a"));
    board->setSearchQuery("third");
    // The search matches regardless of case and narrows the notes before the newest is picked, so
    // n3 answers here although n2 is newer.
    EXPECT_EQ(board->changelogEntryForVersion("1.4.0")->uid, QStringLiteral("n3"));
}

TEST_F(ControllerRoadmapTest, AdministratorsDeleteChangelogNotesAndAFailureBringsThemBack)
{
    const QString notes = ControllerRoadmap::changelogCollection + "/";
    const QVariant published = QVariant::fromValue(Timestamp::fromMillisecondsSinceEpoch(1000));
    world.store.put(notes + "n1", {{"title", "First"}, {"version", "1.4.0"}, {"publishedAt", published}});
    world.store.put(notes + "n2", {{"title", "Second"}, {"version", "1.4.1"}, {"publishedAt", published}});
    RoadmapClient admin = client("admin", UserRole::admin);
    RoadmapClient dev = client("dev", UserRole::dev);
    watch(admin);
    // This client never loaded its lists, yet the answer is about the role and not about a note
    // that cannot be found.
    EXPECT_EQ(runTask(dev->deleteChangelogEntry("n1")), QStringLiteral("Only admin accounts can delete changelog entries."));
    EXPECT_EQ(runTask(admin->deleteChangelogEntry("  ")), QStringLiteral("Changelog entry not found."));
    world.store.store().faults().failNext(StoreOperation::Delete, notes + "n1", StoreCode::Unavailable);
    EXPECT_EQ(runTask(admin->deleteChangelogEntry("n1")), QStringLiteral("Could not delete changelog entry."));
    // Both notes are back after the failure. The fault is then used up, so the same call succeeds
    // and leaves one.
    EXPECT_EQ(admin->changelogEntries().size(), 2);
    EXPECT_EQ(runTask(admin->deleteChangelogEntry("n1")), std::nullopt);
    world.settle();
    EXPECT_FALSE(world.store.read(notes + "n1"));
    EXPECT_EQ(admin->changelogEntries().size(), 1);
}

TEST_F(ControllerRoadmapTest, TheUnreadDotFollowsTheAuthorsItems)
{
    world.store.put(feedbackItemPath("a"), world.itemDocument("author"));
    // An item with unread activity that belongs to somebody else: it must not light the author's
    // dot.
    world.store.put(feedbackItemPath("b"), world.itemDocument("voter", {{"authorUnreadCount", qint64(3)}}));
    RoadmapClient author = client("author", UserRole::member);
    RoadmapClient dev = client("dev", UserRole::dev);
    watch(dev);
    // The author never calls watch() here. The dot has a watch of its own and works without the
    // board's lists, as does marking an item read below.
    author->watchFeedbackUnreadBadge();
    world.settle();
    EXPECT_FALSE(author->hasFeedbackUnread());
    EXPECT_EQ(runTask(dev->updateItemStatus("a", RoadmapItemStatus::planned)), std::nullopt);
    world.settle();
    EXPECT_TRUE(author->hasFeedbackUnread());
    runTask(author->markAuthorItemRead("a"));
    world.settle();
    EXPECT_FALSE(author->hasFeedbackUnread());
    author->cancelFeedbackUnreadBadgeWatch();
    // Cancelling also forgets which user the dot was being watched for.
    EXPECT_FALSE(author->feedbackUnreadUid());
}
