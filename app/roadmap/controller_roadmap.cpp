/*
 * Holds the roadmap board's state: feedback items, changelog notes, comments still on their way to
 * the store, and the unread mark. Live streams replace the stored lists as a whole and notify
 * listeners; the query methods compute their answers from those lists on each call, most of them
 * through the current search text. Stream callbacks hold a QPointer where they touch the
 * controller, since they may arrive after it is gone. Account, store and file access come from the
 * given dependencies or else from the process-wide instances.
 */
#include "app/roadmap/controller_roadmap.h"

#include "app/account/controller_account.h"
#include "app/core/app_container.h"
#include "app/core/log.h"
#include "app/platform/backend/backend_app.h"
#include "app/platform/backend/store_error.h"
#include "app/remote/crud_firebase_storage.h"

#include <QPointer>

#include <algorithm>

namespace orvane {

namespace {

// Expects the needle in lower case; a match in either text is enough.
bool roadmapMatches(const QString &needle, const QString &first, const QString &second)
{
    return first.toLower().contains(needle) || second.toLower().contains(needle);
}

} // namespace

ControllerRoadmap::Dependencies ControllerRoadmap::Dependencies::defaults()
{
    Dependencies deps;
    return deps;
}

ControllerRoadmap::ControllerRoadmap() : ControllerRoadmap(Dependencies::defaults()) {}

ControllerRoadmap::ControllerRoadmap(Dependencies dependencies) : m_deps(std::move(dependencies))
{
    // The CRUD wrapper is built only for a store that was passed in. Without one the pointer stays
    // null, and firestore() takes this as the sign to use the shared instance.
    if (m_deps.store)
        m_boundFirestore = std::make_unique<CRUDFirestore>(m_deps.store);
}

ControllerRoadmap::~ControllerRoadmap()
{
    // Only cancels. cancelFeedbackUnreadBadgeWatch is not used here because it may also notify
    // listeners, which should not happen during destruction.
    m_itemsSubscription.cancel();
    m_changelogSubscription.cancel();
    m_unreadSubscription.cancel();
}

// --- user and rights -------------------------------------------------------

std::optional<UserModel> ControllerRoadmap::user() const
{
    // Looked up on each call and returned as a copy, so a change of account shows in the next call
    // without any event reaching this class.
    return m_deps.account ? m_deps.account->user() : appContainer().read<ControllerAccount>().user();
}

QString ControllerRoadmap::userUid() const
{
    const std::optional<UserModel> current = user();
    // Both no user and a user without provider data give an empty string; callers such as
    // watchFeedbackUnreadBadge take that as signed out.
    return current && current->userProvider ? current->userProvider->uid : QString();
}

std::optional<QString> ControllerRoadmap::signedInUid() const
{
    const QString uid = userUid();
    return uid.isEmpty() ? std::nullopt : std::optional<QString>(uid);
}

UserRole ControllerRoadmap::userRole() const
{
    const std::optional<UserModel> current = user();
    // Without a user the role is the plain member, so both rights below are refused.
    return current ? current->userRole : UserRole::member;
}

// Includes dev, which canDeleteItems leaves out: a dev may manage items but not delete them.
bool ControllerRoadmap::canManageItems() const
{
    const UserRole role = userRole();
    return role == UserRole::dev || role == UserRole::admin || role == UserRole::superAdmin;
}

bool ControllerRoadmap::canDeleteItems() const
{
    const UserRole role = userRole();
    return role == UserRole::admin || role == UserRole::superAdmin;
}

CRUDFirestore &ControllerRoadmap::firestore()
{
    return m_boundFirestore ? *m_boundFirestore : CRUDFirestore::instance();
}

std::shared_ptr<DocumentStore> ControllerRoadmap::documentStore() const
{
    return m_deps.store ? m_deps.store : BackendApp::documentStore();
}

CRUDFirebaseStorage &ControllerRoadmap::files() const
{
    return m_deps.files ? *m_deps.files : CRUDFirebaseStorage::instance();
}

// --- queries ---------------------------------------------------------------

QList<RoadmapItemModel> ControllerRoadmap::filteredItems() const
{
    if (m_searchQuery.isEmpty())
        return m_items;
    const QString needle = m_searchQuery.toLower();
    QList<RoadmapItemModel> shown;
    for (const RoadmapItemModel &item : m_items) {
        if (roadmapMatches(needle, item.title, item.description))
            shown.append(item);
    }
    return shown;
}

QList<ChangelogEntryModel> ControllerRoadmap::filteredChangelogEntries() const
{
    if (m_searchQuery.isEmpty())
        return m_changelogEntries;
    const QString needle = m_searchQuery.toLower();
    QList<ChangelogEntryModel> shown;
    for (const ChangelogEntryModel &entry : m_changelogEntries) {
        if (roadmapMatches(needle, entry.title, entry.body))
            shown.append(entry);
    }
    return shown;
}

// Looks through all items, not only those the search lets through, so an item can still be found
// after the search text hides it.
std::optional<RoadmapItemModel> ControllerRoadmap::itemById(const QString &itemId) const
{
    for (const RoadmapItemModel &item : m_items) {
        if (item.uid == itemId)
            return item;
    }
    return std::nullopt;
}

QList<RoadmapItemModel> ControllerRoadmap::itemsForStatus(RoadmapItemStatus status, RoadmapItemType type) const
{
    QList<RoadmapItemModel> column;
    for (const RoadmapItemModel &item : filteredItems()) {
        if (item.status == status && item.type == type)
            column.append(item);
    }
    // The most voted come first. The stable sort leaves items with equal votes in the order the
    // stream delivered them, so cards do not swap places between calls.
    std::stable_sort(column.begin(), column.end(),
                     [](const RoadmapItemModel &a, const RoadmapItemModel &b) { return a.voteCount > b.voteCount; });
    return column;
}

// Counts after the search filter, so the number agrees with the cards shown; every status except
// completed is open.
int ControllerRoadmap::countOpenForType(RoadmapItemType type) const
{
    const QList<RoadmapItemModel> shown = filteredItems();
    return int(std::count_if(shown.begin(), shown.end(), [type](const RoadmapItemModel &item) {
        return item.type == type && item.status != RoadmapItemStatus::completed;
    }));
}

int ControllerRoadmap::countForStatus(RoadmapItemType type, RoadmapItemStatus status) const
{
    const QList<RoadmapItemModel> shown = filteredItems();
    return int(std::count_if(shown.begin(), shown.end(), [type, status](const RoadmapItemModel &item) {
        return item.type == type && item.status == status;
    }));
}

QList<RoadmapItemModel> ControllerRoadmap::mySubmissions(RoadmapItemType type, const std::optional<QString> &uid) const
{
    // Without this check an empty uid would match items whose author is empty.
    if (!uid || uid->isEmpty())
        return {};
    QList<RoadmapItemModel> mine;
    for (const RoadmapItemModel &item : filteredItems()) {
        if (item.type == type && item.authorUid == *uid)
            mine.append(item);
    }
    std::stable_sort(mine.begin(), mine.end(),
                     [](const RoadmapItemModel &a, const RoadmapItemModel &b) { return a.createdAt > b.createdAt; });
    return mine;
}

// Counts releases, not notes, and ignores the search. Versions are trimmed, and all notes without
// one share the empty key: "1.2", " 1.2 ", none and "" make 2.
int ControllerRoadmap::changelogCount() const
{
    QSet<QString> versions;
    for (const ChangelogEntryModel &entry : m_changelogEntries)
        versions.insert(entry.version.value_or(QString()).trimmed());
    return int(versions.size());
}

// Because the notes are sorted first, each group is newest first inside, and the groups follow the
// order of their newest note. If 1.2, 1.1 and 1.2 come in that order from newest to oldest, the
// result is 1.2 with two notes, then 1.1 with one.
QList<ChangelogReleaseGroup> ControllerRoadmap::changelogEntriesByVersion() const
{
    QList<ChangelogEntryModel> sorted = filteredChangelogEntries();
    std::stable_sort(sorted.begin(), sorted.end(), [](const ChangelogEntryModel &a, const ChangelogEntryModel &b) {
        return a.publishedAt > b.publishedAt;
    });
    QList<ChangelogReleaseGroup> groups;
    // Maps a version to its index in groups. An index stays valid when the list grows and moves
    // its elements, which a pointer to a group would not.
    QHash<QString, qsizetype> groupOfKey;
    for (const ChangelogEntryModel &entry : sorted) {
        const QString key = entry.version.value_or(QString()).trimmed();
        auto found = groupOfKey.constFind(key);
        if (found == groupOfKey.constEnd()) {
            ChangelogReleaseGroup group;
            // The group of notes without a version keeps it unset rather than empty; the widgets
            // test for that when they name it.
            if (!key.isEmpty())
                group.version = key;
            groups.append(group);
            // The insert may rehash and invalidate the old iterator, so the one it returns is used
            // from here on.
            found = groupOfKey.insert(key, groups.size() - 1);
        }
        groups[*found].entries.append(entry);
    }
    return groups;
}

std::optional<ChangelogEntryModel> ControllerRoadmap::changelogEntryForVersion(const QString &version) const
{
    // A blank version finds nothing, so this method cannot be used to fetch the notes that have
    // none.
    const QString wanted = version.trimmed();
    if (wanted.isEmpty())
        return std::nullopt;
    // Sorted so that the first match is the newest note of that version.
    QList<ChangelogEntryModel> sorted = filteredChangelogEntries();
    std::stable_sort(sorted.begin(), sorted.end(), [](const ChangelogEntryModel &a, const ChangelogEntryModel &b) {
        return a.publishedAt > b.publishedAt;
    });
    for (const ChangelogEntryModel &entry : sorted) {
        if (entry.version && entry.version->trimmed() == wanted)
            return entry;
    }
    return std::nullopt;
}

// Adds the pending comments of an item to the stored ones. Once the store delivers a comment with
// the same uid, the pending copy is skipped, so it never shows twice: stored a and b with pending
// b and c give a, b, c.
QList<RoadmapCommentModel> ControllerRoadmap::mergedComments(const QString &itemId,
                                                             const QList<RoadmapCommentModel> &stored) const
{
    QSet<QString> storedIds;
    for (const RoadmapCommentModel &comment : stored)
        storedIds.insert(comment.uid);
    QList<RoadmapCommentModel> merged = stored;
    bool added = false;
    for (const RoadmapCommentModel &pending : m_pendingComments.value(itemId)) {
        if (!storedIds.contains(pending.uid)) {
            merged.append(pending);
            added = true;
        }
    }
    // Without additions the stored order is left alone. With them the list is sorted oldest first,
    // and on equal times stored comments stay ahead of pending ones, which were appended.
    if (added)
        std::stable_sort(merged.begin(), merged.end(), [](const RoadmapCommentModel &a, const RoadmapCommentModel &b) {
            return a.createdAt < b.createdAt;
        });
    return merged;
}

// --- live lists ------------------------------------------------------------

QCoro::Task<void> ControllerRoadmap::watchItems()
{
    m_isLoading = true;
    notifyListeners();
    // The old streams end before new ones start, so a late delivery from them cannot overwrite
    // newer lists.
    m_itemsSubscription.cancel();
    m_changelogSubscription.cancel();
    // Becomes null when the controller is destroyed, which the callbacks check before they touch
    // any member.
    QPointer<ControllerRoadmap> self(this);
    m_itemsSubscription = firestore().streamDocuments(
        feedbackCollection, {QStringLiteral("updatedAt"), true, std::nullopt},
        [self](const QList<QVariantMap> &documents) {
            if (!self)
                return;
            // The list is built completely and then swapped in, so listeners see either the old
            // state or the new one.
            QList<RoadmapItemModel> items;
            for (const QVariantMap &document : documents)
                items.append(RoadmapItemModel::fromMap(document));
            self->m_items = items;
            self->m_isLoading = false;
            self->notifyListeners();
        },
        [self](const StoreError &error) {
            // Logged before the check on self, so an error is recorded even when the controller no
            // longer exists.
            log(QStringLiteral("ControllerRoadmap.watchItems: ") + error.text());
            if (!self)
                return;
            // An error also ends the loading state; the items received before it stay in place.
            self->m_isLoading = false;
            self->notifyListeners();
        });
    m_changelogSubscription = firestore().streamDocuments(
        changelogCollection, {QStringLiteral("publishedAt"), true, std::nullopt},
        [self](const QList<QVariantMap> &documents) {
            if (!self)
                return;
            QList<ChangelogEntryModel> entries;
            for (const QVariantMap &document : documents)
                entries.append(ChangelogEntryModel::fromMap(document));
            self->m_changelogEntries = entries;
            self->notifyListeners();
        },
        [](const StoreError &error) { log(QStringLiteral("ControllerRoadmap.watchChangelog: ") + error.text()); });
    co_return;
}

// Stops the two lists but not the unread mark, which has its own cancel method and can outlast the
// page.
void ControllerRoadmap::cancelStream()
{
    m_itemsSubscription.cancel();
    m_changelogSubscription.cancel();
}

void ControllerRoadmap::setSelectedTab(RoadmapTab tab)
{
    if (m_selectedTab == tab)
        return;
    m_selectedTab = tab;
    notifyListeners();
}

// Notifies on every call without a delay, since the filtering runs on lists already in memory.
void ControllerRoadmap::setSearchQuery(const QString &text)
{
    m_searchQuery = text;
    notifyListeners();
}

Subscription ControllerRoadmap::streamComments(const QString &itemId, CommentsListener onComments)
{
    // The id becomes one segment of a collection path. A slash would add segments and point
    // elsewhere, and a blank id names no item. The listener gets an empty list before the method
    // returns, and the returned subscription has nothing to cancel.
    if (itemId.trimmed().isEmpty() || itemId.contains(QLatin1Char('/'))) {
        if (onComments)
            onComments({});
        return {};
    }
    // The last stored list, so that a comment posted here shows at once and a
    // later notification merges it again.
    auto stored = std::make_shared<std::optional<QList<RoadmapCommentModel>>>();
    QPointer<ControllerRoadmap> self(this);
    // Shared by both sources of change, the stream and the controller's own signal. Until the
    // first stored list arrives it stays silent, so the listener does not take "not loaded yet"
    // for "no comments".
    auto deliver = [self, itemId, onComments, stored]() {
        if (self && onComments && stored->has_value())
            onComments(self->mergedComments(itemId, **stored));
    };
    // An object that exists only to own the connection below: destroying it disconnects, without a
    // handle to keep.
    auto context = std::make_shared<QObject>();
    // The signal covers every change of the controller, so the listener may receive the same list
    // more than once and has to cope with that.
    connect(this, &ChangeNotifier::changed, context.get(), deliver);
    const QString path = feedbackCollection + QLatin1Char('/') + itemId + QLatin1Char('/') + commentsSubcollection;
    Subscription live = firestore().streamDocuments(
        path, {QStringLiteral("createdAt"), false, std::nullopt},
        [stored, deliver](const QList<QVariantMap> &documents) {
            QList<RoadmapCommentModel> comments;
            for (const QVariantMap &document : documents)
                comments.append(RoadmapCommentModel::fromMap(document));
            *stored = comments;
            deliver();
        },
        [](const StoreError &error) { log(QStringLiteral("ControllerRoadmap.streamComments: ") + error.text()); });
    auto shared = std::make_shared<Subscription>(std::move(live));
    // Cancelling ends both sources: the stream itself, and with the context the connection to the
    // controller's signal.
    return Subscription([shared, context]() mutable {
        shared->cancel();
        context.reset();
    });
}

// --- unread mark -----------------------------------------------------------

void ControllerRoadmap::watchFeedbackUnreadBadge()
{
    const QString uid = userUid();
    if (uid.isEmpty())
        return;
    // Repeated calls for the same user keep the running watch; a different user or an ended watch
    // starts anew.
    if (m_feedbackUnreadUid == uid && m_unreadSubscription.isActive())
        return;
    // Also clears the mark, so a new user does not see the previous one's until the first answer
    // arrives.
    cancelFeedbackUnreadBadgeWatch();
    m_feedbackUnreadUid = uid;
    QPointer<ControllerRoadmap> self(this);
    ConditionsStreamOptions options;
    // One document is enough, because only the existence of an unread item matters, not how many
    // there are.
    options.limit = 1;
    m_unreadSubscription = firestore().streamDocumentsConditions(
        feedbackCollection,
        {{QStringLiteral("authorUid"), uid, QueryType::isEqualTo},
         {QStringLiteral("authorUnreadCount"), 1, QueryType::isGreaterThanOrEqualTo}},
        options,
        [self](const QList<QVariantMap> &documents) {
            if (!self)
                return;
            const bool unread = !documents.isEmpty();
            // std::exchange stores the new value and returns the old one, so listeners hear only
            // of a real change: a second delivery that still has an unread item is silent.
            if (std::exchange(self->m_hasFeedbackUnread, unread) != unread)
                self->notifyListeners();
        },
        [](const StoreError &error) { log(QStringLiteral("ControllerRoadmap.watchFeedbackUnreadBadge: ") + error.text()); });
}

// Forgets the user as well, so the next watch for the same uid starts again. Listeners are told
// only if the mark was showing.
void ControllerRoadmap::cancelFeedbackUnreadBadgeWatch()
{
    m_unreadSubscription.cancel();
    m_feedbackUnreadUid.reset();
    if (std::exchange(m_hasFeedbackUnread, false))
        notifyListeners();
}

} // namespace orvane
