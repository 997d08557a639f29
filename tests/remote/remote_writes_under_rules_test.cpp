/*
 * Drives the chat message, reply rating and error writers as two signed-in users against one back
 * end, then counts stored documents to see whose writes landed. The project is seeded, and the
 * results are counted, through the back end's own store, while the writers go through the store
 * bound to the current user.
 */
#include "app/platform/backend/backend_app.h"
#include "app/remote/ai_response_feedback_helper.h"
#include "app/remote/crud_firestore.h"
#include "app/remote/message_firestore_persistence_helper.h"
#include "tests/fixtures/fake_auth_client.h"
#include "tests/fixtures/task_runner.h"

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// The project in this path must be the one seeded in the test, because that document holds the
// member lists.
const QString kChat = QStringLiteral("Projects/p1/Chats/c1/Messages");

MessageModel chatLine(const QString &uid)
{
    MessageModel m;
    m.uid = uid;
    m.projectId = QStringLiteral("p1");
    m.chatId = QStringLiteral("c1");
    m.role = MessageRole::user;
    m.content = QStringLiteral("hello");
    m.createdAt = PreciseDateTime::fromMicrosecondsSinceEpoch(1767323045123456LL);
    return m;
}

AiResponseFeedbackHelper::SubmitRequest rating(const QString &messageId, const QString &userUid)
{
    AiResponseFeedbackHelper::SubmitRequest request;
    request.messageId = messageId;
    request.userUid = userUid;
    request.payload.rating = AiResponseFeedbackRating::like;
    return request;
}

int countOf(const std::shared_ptr<DocumentStore> &store, const QString &collection)
{
    // No filter is set on the query, so the number covers the whole collection.
    return int(runTask(store->get(Query(collection))).docs.size());
}

} // namespace

// The program's own wiring (the store bound to the signed-in user): a
// member's chat lines, reply ratings and error reports land, a stranger's
// do not.
TEST(RemoteWritesUnderRulesTest, AMembersChatRatingsAndErrorsLandAndAStrangersDoNot)
{
    InstalledFakeAuth auth;
    BackendApp::reset();
    BackendApp::initialize(BackendOptions{QString(), true});
    CRUDFirestore::instance().resetForTest();
    const auto backEnd = BackendApp::backEndStore();
    // "member" stands in both the list and the role map, with the edit role; "stranger" stands in
    // neither.
    runTask(backEnd->set("Projects/p1", {{"ownerUid", "owner"},
                                         {"memberUids", QVariantList{"owner", "member"}},
                                         {"memberRoles", QVariantMap{{"owner", "owner"}, {"member", "edit"}}}}));

    auth->setUser(FakeAuthClient::sampleUser("member"));
    EXPECT_TRUE(runTask(MessageFirestorePersistenceHelper::saveMessage(kChat, chatLine("m1"))).ok);
    EXPECT_TRUE(runTask(MessageFirestorePersistenceHelper::saveMessage(kChat, chatLine("m2"))).ok);
    // Two lines are saved and m2 is deleted again, so the count of 1 below is m1 alone.
    EXPECT_TRUE(runTask(MessageFirestorePersistenceHelper::deleteMessageCascade(kChat, "m2", std::nullopt)));
    EXPECT_EQ(runTask(AiResponseFeedbackHelper::submit(rating("m1", "member"))),
              AiResponseFeedbackSubmitResult::success);
    runTask(CRUDFirestore::instance().exception("E1", "while testing", "it broke"));
    EXPECT_EQ(countOf(backEnd, kChat), 1);
    EXPECT_EQ(countOf(backEnd, "AI/agent/feedback"), 1);
    EXPECT_EQ(countOf(backEnd, "Errors"), 1);
    // One exception call leaves two documents: one in the shared collection and one under the
    // signed-in user.
    EXPECT_EQ(countOf(backEnd, "Users/member/Errors"), 1);

    auth->setUser(FakeAuthClient::sampleUser("stranger"));
    EXPECT_FALSE(runTask(MessageFirestorePersistenceHelper::saveMessage(kChat, chatLine("m3"))).ok);
    EXPECT_FALSE(runTask(MessageFirestorePersistenceHelper::deleteMessageCascade(kChat, "m1", std::nullopt)));
    // The request still names "member" as its user while the stranger is signed in.
    EXPECT_EQ(runTask(AiResponseFeedbackHelper::submit(rating("m3", "member"))),
              AiResponseFeedbackSubmitResult::failed);
    // Still 1: m3 was not added and m1 was not deleted.
    EXPECT_EQ(countOf(backEnd, kChat), 1);
    EXPECT_EQ(countOf(backEnd, "AI/agent/feedback"), 1);
    BackendApp::reset();
}
