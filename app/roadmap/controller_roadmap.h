#pragma once

#include "app/core/change_notifier.h"
#include "app/core/subscription.h"

#include <QString>

#include <functional>
#include <optional>

namespace orvane {

// The feedback board's controller. For now it carries the author's unread
// mark: a live query for one of the signed-in author's feedback items with
// unseen replies, run for as long as a user is signed in.
class ControllerRoadmap : public ChangeNotifier {
    Q_OBJECT
public:
    static inline const QString feedbackCollection = QStringLiteral("Product/roadmap/feedback");

    ControllerRoadmap();
    // The signed-in user's id, or empty without one.
    explicit ControllerRoadmap(std::function<QString()> signedInUid);
    ~ControllerRoadmap() override;

    bool hasFeedbackUnread() const { return m_hasFeedbackUnread; }
    const std::optional<QString> &feedbackUnreadUid() const { return m_feedbackUnreadUid; }

    void watchFeedbackUnreadBadge();
    void cancelFeedbackUnreadBadgeWatch();

private:
    std::function<QString()> m_signedInUid;
    bool m_hasFeedbackUnread = false;
    std::optional<QString> m_feedbackUnreadUid;
    Subscription m_unreadSubscription;
};

} // namespace orvane
