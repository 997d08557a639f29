#include "app/roadmap/controller_roadmap.h"

#include "app/account/controller_account.h"
#include "app/core/app_container.h"
#include "app/core/log.h"
#include "app/platform/backend/store_error.h"
#include "app/remote/crud_firestore.h"

#include <QPointer>

namespace orvane {

namespace {

QString roadmapSignedInUid()
{
    const std::optional<UserModel> &user = appContainer().read<ControllerAccount>().user();
    return user && user->userProvider ? user->userProvider->uid : QString();
}

} // namespace

ControllerRoadmap::ControllerRoadmap() : ControllerRoadmap(&roadmapSignedInUid) {}

ControllerRoadmap::ControllerRoadmap(std::function<QString()> signedInUid) : m_signedInUid(std::move(signedInUid)) {}

ControllerRoadmap::~ControllerRoadmap() { m_unreadSubscription.cancel(); }

void ControllerRoadmap::watchFeedbackUnreadBadge()
{
    const QString uid = m_signedInUid ? m_signedInUid() : QString();
    if (uid.isEmpty())
        return;
    if (m_feedbackUnreadUid == uid && m_unreadSubscription.isActive())
        return;
    cancelFeedbackUnreadBadgeWatch();
    m_feedbackUnreadUid = uid;
    QPointer<ControllerRoadmap> self(this);
    ConditionsStreamOptions options;
    options.limit = 1;
    m_unreadSubscription = CRUDFirestore::instance().streamDocumentsConditions(
        feedbackCollection,
        {{QStringLiteral("authorUid"), uid, QueryType::isEqualTo},
         {QStringLiteral("authorUnreadCount"), 1, QueryType::isGreaterThanOrEqualTo}},
        options,
        [self](const QList<QVariantMap> &documents) {
            if (!self)
                return;
            const bool unread = !documents.isEmpty();
            if (std::exchange(self->m_hasFeedbackUnread, unread) != unread)
                self->notifyListeners();
        },
        [](const StoreError &error) { log(QStringLiteral("ControllerRoadmap.watchFeedbackUnreadBadge: ") + error.text()); });
}

void ControllerRoadmap::cancelFeedbackUnreadBadgeWatch()
{
    m_unreadSubscription.cancel();
    m_feedbackUnreadUid.reset();
    if (std::exchange(m_hasFeedbackUnread, false))
        notifyListeners();
}

void ControllerRoadmap::setChangelog(QList<ChangelogEntryModel> entries)
{
    m_changelog = std::move(entries);
    notifyListeners();
}

void ControllerRoadmap::setSearchText(const QString &text)
{
    if (m_searchText == text)
        return;
    m_searchText = text;
    notifyListeners();
}

QList<ChangelogEntryModel> ControllerRoadmap::visibleChangelog() const
{
    const QString needle = m_searchText.trimmed();
    if (needle.isEmpty())
        return m_changelog;
    QList<ChangelogEntryModel> shown;
    for (const ChangelogEntryModel &entry : m_changelog) {
        if (entry.title.contains(needle, Qt::CaseInsensitive) || entry.body.contains(needle, Qt::CaseInsensitive))
            shown.append(entry);
    }
    return shown;
}

std::optional<ChangelogEntryModel> ControllerRoadmap::changelogEntryForVersion(const QString &version) const
{
    const QString wanted = version.trimmed();
    if (wanted.isEmpty())
        return std::nullopt;
    for (const ChangelogEntryModel &entry : visibleChangelog()) {
        if (entry.version && entry.version->trimmed() == wanted)
            return entry;
    }
    return std::nullopt;
}

} // namespace orvane
