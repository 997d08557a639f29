#pragma once

#include "app/account/user_model.h"
#include "app/core/change_notifier.h"
#include "app/core/subscription.h"
#include "app/remote/chat_pending_attachment_model.h"
#include "app/remote/crud_firestore.h"
#include "app/roadmap/changelog_entry_model.h"
#include "app/roadmap/changelog_release_group.h"
#include "app/roadmap/roadmap_comment_model.h"
#include "app/roadmap/roadmap_item_model.h"
#include "app/roadmap/roadmap_tab.h"

#include <QHash>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace orvane {

class ControllerAccount;
class CRUDFirebaseStorage;
class DocumentStore;

// The public feedback board and the changelog: the live lists while the board
// is open, its search text and tab, comments posted here that the store has
// not confirmed yet, and the author's unread mark (run while a user is signed
// in). Every action changes the local lists first and puts them back when the
// store refuses the write; an action answers none or the sentence to show.
class ControllerRoadmap : public ChangeNotifier {
    Q_OBJECT
public:
    static inline const QString feedbackCollection = QStringLiteral("Product/roadmap/feedback");
    static inline const QString changelogCollection = QStringLiteral("Product/roadmap/changelog");
    static inline const QString commentsSubcollection = QStringLiteral("comments");

    // What the board needs from outside; each has a working default.
    struct Dependencies {
        // The signed-in user's account; none: the process's.
        ControllerAccount *account = nullptr;
        // The documents of one signed-in client; none: the back-end app's.
        std::shared_ptr<DocumentStore> store;
        // None: the process's file store.
        CRUDFirebaseStorage *files = nullptr;

        static Dependencies defaults();
    };

    using CommentsListener = std::function<void(const QList<RoadmapCommentModel> &)>;

    ControllerRoadmap();
    explicit ControllerRoadmap(Dependencies dependencies);
    ~ControllerRoadmap() override;

    // --- state ---------------------------------------------------------------
    bool isLoading() const { return m_isLoading; }
    const QString &searchQuery() const { return m_searchQuery; }
    RoadmapTab selectedTab() const { return m_selectedTab; }
    const QList<RoadmapItemModel> &items() const { return m_items; }
    const QList<ChangelogEntryModel> &changelogEntries() const { return m_changelogEntries; }
    const QHash<QString, QList<RoadmapCommentModel>> &pendingComments() const { return m_pendingComments; }
    bool hasFeedbackUnread() const { return m_hasFeedbackUnread; }
    const std::optional<QString> &feedbackUnreadUid() const { return m_feedbackUnreadUid; }

    // The signed-in user's id; none without one.
    std::optional<QString> signedInUid() const;
    bool canManageItems() const;
    bool canDeleteItems() const;

    // --- queries ---------------------------------------------------------------
    QList<RoadmapItemModel> filteredItems() const;
    QList<ChangelogEntryModel> filteredChangelogEntries() const;
    std::optional<RoadmapItemModel> itemById(const QString &itemId) const;
    QList<RoadmapItemModel> itemsForStatus(RoadmapItemStatus status, RoadmapItemType type) const;
    int countOpenForType(RoadmapItemType type) const;
    int countForStatus(RoadmapItemType type, RoadmapItemStatus status) const;
    QList<RoadmapItemModel> mySubmissions(RoadmapItemType type, const std::optional<QString> &uid) const;
    int changelogCount() const;
    QList<ChangelogReleaseGroup> changelogEntriesByVersion() const;
    std::optional<ChangelogEntryModel> changelogEntryForVersion(const QString &version) const;

    // --- actions ---------------------------------------------------------------
    QCoro::Task<void> watchItems();
    void cancelStream();
    void setSelectedTab(RoadmapTab tab);
    void setSearchQuery(const QString &text);
    QCoro::Task<std::optional<QString>> submitItem(QString title, QString description, RoadmapItemType type,
                                                   QList<ChatPendingAttachmentModel> attachments);
    QCoro::Task<std::optional<QString>> toggleVote(RoadmapItemModel item, std::optional<QString> uid);
    QCoro::Task<std::optional<QString>> addComment(QString itemId, QString text);
    // The item's comments oldest first, with this client's pending ones merged
    // in until the store holds them.
    Subscription streamComments(const QString &itemId, CommentsListener onComments);
    QCoro::Task<std::optional<QString>> updateItemStatus(QString itemId, RoadmapItemStatus status);
    QCoro::Task<std::optional<QString>> deleteItem(QString itemId);
    QCoro::Task<std::optional<QString>> deleteChangelogEntry(QString entryId);
    QCoro::Task<void> markAuthorItemRead(QString itemId);
    void watchFeedbackUnreadBadge();
    void cancelFeedbackUnreadBadgeWatch();

    // Merges pending comments into a snapshot of the store's (oldest first).
    QList<RoadmapCommentModel> mergedComments(const QString &itemId, const QList<RoadmapCommentModel> &stored) const;

private:
    std::optional<UserModel> user() const;
    QString userUid() const;
    UserRole userRole() const;
    CRUDFirestore &firestore();
    std::shared_ptr<DocumentStore> documentStore() const;
    CRUDFirebaseStorage &files() const;
    void _patchItemLocally(const QString &itemId, const RoadmapItemModel::Changes &changes);
    QCoro::Task<std::optional<QString>> _resolveFeedbackAuthorUid(QString itemId);
    QCoro::Task<bool> writeVote(QString itemId, QString uid, bool add, QDateTime now);
    // The uploads of a new item's files, one at a time: what was uploaded,
    // and the sentence of the first failure.
    QCoro::Task<std::pair<QList<RoadmapAttachmentModel>, std::optional<QString>>>
    _uploadPendingAttachments(QString itemId, QList<ChatPendingAttachmentModel> pending);
    QCoro::Task<void> _deleteUploadedAttachments(QList<RoadmapAttachmentModel> attachments);

    Dependencies m_deps;
    std::unique_ptr<CRUDFirestore> m_boundFirestore;

    bool m_isLoading = false;
    QString m_searchQuery;
    RoadmapTab m_selectedTab = RoadmapTab::features;
    QList<RoadmapItemModel> m_items;
    QList<ChangelogEntryModel> m_changelogEntries;
    QHash<QString, QList<RoadmapCommentModel>> m_pendingComments;
    bool m_hasFeedbackUnread = false;
    std::optional<QString> m_feedbackUnreadUid;
    Subscription m_itemsSubscription;
    Subscription m_changelogSubscription;
    Subscription m_unreadSubscription;
};

} // namespace orvane
