/*
 * Runs the roadmap controller's unread-badge watch against a fake store and counts its change
 * signals. The controller asks for the signed-in uid through a lambda over a local string, so the
 * test switches user by editing that string. Store writes made after the watch starts are followed
 * by deliver() before anything is checked.
 */
#include "app/roadmap/controller_roadmap.h"

#include "tests/fixtures/store_fixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

QVariantMap feedbackItem(const char *author, qint64 unread)
{
    return {{"title", "Dark mode"}, {"authorUid", author}, {"authorUnreadCount", unread}};
}

} // namespace

TEST(FeedbackUnreadBadgeTest, TheDotFollowsTheAuthorsUnreadItemsUntilTheWatchEnds)
{
    StoreFixture store;
    store.put("Product/roadmap/feedback/a", feedbackItem("u1", 0));
    store.put("Product/roadmap/feedback/b", feedbackItem("u2", 3));
    QString signedIn = QStringLiteral("u1");
    ControllerRoadmap roadmap([&] { return signedIn; });
    QSignalSpy changes(&roadmap, &ChangeNotifier::changed);

    roadmap.watchFeedbackUnreadBadge();
    StoreFixture::deliver();
    // Another author's unread item does not light this user's dot.
    EXPECT_FALSE(roadmap.hasFeedbackUnread());
    EXPECT_EQ(roadmap.feedbackUnreadUid(), QStringLiteral("u1"));

    store.put("Product/roadmap/feedback/a", feedbackItem("u1", 2));
    StoreFixture::deliver();
    EXPECT_TRUE(roadmap.hasFeedbackUnread());
    store.put("Product/roadmap/feedback/c", feedbackItem("u1", 1));
    StoreFixture::deliver();
    // Item a turned the dot on and item c found it already on, so two deliveries raise one signal.
    EXPECT_EQ(changes.count(), 1);

    // Asking again for the same user keeps the running watch.
    roadmap.watchFeedbackUnreadBadge();
    StoreFixture::deliver();
    EXPECT_EQ(changes.count(), 1);

    // Without a signed-in user nothing changes.
    signedIn.clear();
    roadmap.watchFeedbackUnreadBadge();
    EXPECT_TRUE(roadmap.hasFeedbackUnread());

    roadmap.cancelFeedbackUnreadBadgeWatch();
    EXPECT_FALSE(roadmap.hasFeedbackUnread());
    EXPECT_FALSE(roadmap.feedbackUnreadUid().has_value());
    // The second signal comes from the cancel, which put out a lit dot.
    EXPECT_EQ(changes.count(), 2);
    // This item would light the dot again if the cancelled watch still listened.
    store.put("Product/roadmap/feedback/d", feedbackItem("u1", 5));
    StoreFixture::deliver();
    EXPECT_FALSE(roadmap.hasFeedbackUnread());
}
