#pragma once

#include "app/core/change_notifier.h"
#include "app/core/subscription.h"
#include "app/roadmap/changelog_entry_model.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace orvane {

// The roadmap's state: the published changelog, the feedback board's search
// text and the author's unread mark (a live query for one of the signed-in
// author's feedback items with unseen replies, run while a user is signed in).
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

    const QList<ChangelogEntryModel> &changelog() const { return m_changelog; }
    void setChangelog(QList<ChangelogEntryModel> entries);
    const QString &searchText() const { return m_searchText; }
    void setSearchText(const QString &text);

    // The changelog as the board shows it: filtered on title and body by the
    // search text when one is set.
    QList<ChangelogEntryModel> visibleChangelog() const;
    // The first visible entry whose trimmed version equals `version`
    // trimmed; none for an empty version.
    std::optional<ChangelogEntryModel> changelogEntryForVersion(const QString &version) const;

private:
    QList<ChangelogEntryModel> m_changelog;
    QString m_searchText;
    std::function<QString()> m_signedInUid;
    bool m_hasFeedbackUnread = false;
    std::optional<QString> m_feedbackUnreadUid;
    Subscription m_unreadSubscription;
};

} // namespace orvane
