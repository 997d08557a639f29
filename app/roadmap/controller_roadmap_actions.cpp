/*
 * Carries out the user's changes to feedback items, votes, comments and changelog entries. An
 * action first checks the user and the input, then edits the in-memory lists and notifies, and
 * then waits for the store. The controller can be destroyed during such a wait, so code that
 * touches its members afterwards tests a QPointer first. Changes to a single listed item go
 * through _patchItemLocally, while submitting and deleting edit the lists directly. Attachments
 * are uploaded before the document that names them is written, and removed once that document is
 * gone.
 */
#include "app/roadmap/controller_roadmap.h"

#include "app/core/clock.h"
#include "app/core/log.h"
#include "app/core/map_readers.h"
#include "app/platform/backend/document_store.h"
#include "app/platform/backend/field_value.h"
#include "app/platform/backend/store_error.h"
#include "app/platform/backend/timestamp.h"
#include "app/platform/backend/transaction.h"
#include "app/remote/crud_firebase_storage.h"
#include "app/roadmap/roadmap_attachment_helper.h"
#include "app/roadmap/roadmap_record_readers.h"

#include <QFileInfo>
#include <QPointer>
#include <QUuid>

namespace orvane {

namespace {

// A random UUID as plain text, made on the client, so an item or comment has its final id before
// anything is sent.
QString newRoadmapId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// Wraps the date as the store's own timestamp value; the local models keep the plain QDateTime.
QVariant roadmapTimestamp(const QDateTime &when) { return Timestamp::fromDateTime(when); }

using VoteBody = std::function<QCoro::Task<bool>(Transaction &)>;

// Only the acting user's own entry changes, and the count is that of the
// stored voters, so votes of others committed meanwhile are kept.
QCoro::Task<bool> roadmapVoteAttempt(Transaction &tx, QString path, QString uid, bool add, QDateTime now)
{
    // Reading through tx ties the voter list to the update below, so the new list is built on what
    // the store holds and not on the copy on screen.
    const DocumentSnapshot snapshot = co_await tx.get(path);
    // No document, no vote: false travels through writeVote to toggleVote, which then undoes the
    // local change.
    if (!snapshot.exists)
        co_return false;
    QStringList voters = RoadmapRecordReaders::textList(snapshot.data, QStringLiteral("voterUids"));
    // Adding a voter who is already there, or removing one who is not, leaves the list as it was,
    // so running the body again gives the same result.
    if (add) {
        if (!voters.contains(uid))
            voters.append(uid);
    } else {
        voters.removeAll(uid);
    }
    // The count is derived from the list and never incremented. With stored voters a, b, c and b
    // removing the vote, the update writes a, c and a count of 2, even if the screen still knew
    // only a and b.
    tx.update(path, {{QStringLiteral("voterUids"), QVariant(voters).toList()},
                     {QStringLiteral("voteCount"), qint64(voters.size())},
                     {QStringLiteral("updatedAt"), roadmapTimestamp(now)}});
    co_return true;
}

// Built outside the coroutine, so no closure lives in its frame.
VoteBody roadmapVoteBody(QString path, QString uid, bool add, QDateTime now)
{
    // The lambda captures by value and hands copies to the coroutine's by-value parameters, so the
    // attempt owns its strings after the call returns. Only tx is a reference and must outlive the
    // attempt.
    return [=](Transaction &tx) { return roadmapVoteAttempt(tx, path, uid, add, now); };
}

} // namespace

// Replaces the first item with this id and notifies once. An id that is not in the list changes
// nothing and notifies nobody, so callers may patch items that are not loaded or have since left
// the list.
void ControllerRoadmap::_patchItemLocally(const QString &itemId, const RoadmapItemModel::Changes &changes)
{
    for (RoadmapItemModel &item : m_items) {
        if (item.uid == itemId) {
            item = item.copyWith(changes);
            notifyListeners();
            return;
        }
    }
}

// Finds who wrote an item, using the loaded list first and reading the store only when the item is
// not in it. None means there is no such document or no readable author; the text may also be
// empty, so callers test for both.
QCoro::Task<std::optional<QString>> ControllerRoadmap::_resolveFeedbackAuthorUid(QString itemId)
{
    if (const auto local = itemById(itemId))
        co_return local->authorUid;
    const std::optional<QVariantMap> document = co_await firestore().getDocument(feedbackCollection, itemId);
    if (!document)
        co_return std::nullopt;
    co_return RoadmapRecordReaders::text(*document, QStringLiteral("authorUid"));
}

// Validates, uploads the files, shows the item, then writes its document. Nothing appears in the
// list until all uploads have succeeded, and a failed write takes the item out again.
QCoro::Task<std::optional<QString>> ControllerRoadmap::submitItem(QString title, QString description,
                                                                  RoadmapItemType type,
                                                                  QList<ChatPendingAttachmentModel> attachments)
{
    // The author is dereferenced further down without a test of its own; that rests on a non-empty
    // uid meaning that a user is present.
    const std::optional<UserModel> author = user();
    const QString uid = userUid();
    if (uid.isEmpty())
        co_return QStringLiteral("Sign in to submit feedback.");
    const QString cleanTitle = title.trimmed();
    const QString cleanDescription = description.trimmed();
    if (cleanTitle.isEmpty())
        co_return QStringLiteral("Title is required.");
    if (cleanDescription.isEmpty())
        co_return QStringLiteral("Description is required.");
    const std::optional<QString> invalid = RoadmapAttachmentHelper::validatePending(attachments);
    if (invalid)
        co_return std::optional<QString>(*invalid);

    const QDateTime now = Clock::instance().now();
    // The id is needed before the document exists, because the storage paths of the attachments
    // are built from it.
    const QString itemId = newRoadmapId();
    QPointer<ControllerRoadmap> self(this);
    const auto outcome = co_await _uploadPendingAttachments(itemId, attachments);
    if (!self)
        co_return std::nullopt;
    const QList<RoadmapAttachmentModel> uploaded = outcome.first;
    if (outcome.second) {
        // A failure part-way still leaves earlier files in storage. If the third of three uploads
        // fails, the list holds the first two, and both are deleted here.
        co_await _deleteUploadedAttachments(uploaded);
        co_return std::optional<QString>(*outcome.second);
    }

    RoadmapItemModel item;
    item.uid = itemId;
    item.title = cleanTitle;
    item.type = type;
    item.description = cleanDescription;
    item.authorUid = uid;
    item.authorDisplayName = author->userProvider->displayName.trimmed();
    item.authorPhotoUrl = author->userProvider->photoURL;
    // The author starts as the first voter, so the count of 1 has to match the single entry in
    // voterUids.
    item.voteCount = 1;
    item.voterUids = {uid};
    item.createdAt = now;
    item.updatedAt = now;
    item.attachments = uploaded;
    m_items.prepend(item);
    notifyListeners();

    const QVariantMap document = item.toMap();
    const std::optional<QString> written = co_await firestore().setDocument(feedbackCollection, document, itemId);
    // setDocument answers with a value on success and with none on failure.
    if (written)
        co_return std::nullopt;
    if (self) {
        // Removal by id leaves alone whatever else entered the list during the wait.
        self->m_items.removeIf([&](const RoadmapItemModel &candidate) { return candidate.uid == itemId; });
        self->notifyListeners();
    }
    co_await _deleteUploadedAttachments(uploaded);
    co_return QStringLiteral("Could not submit feedback. Try again.");
}

// Turns every outcome of the transaction into a bool: a missing document and a thrown error both
// give false, so the caller has one failure path. The store pointer and the body are locals of the
// coroutine, which keeps them alive until the transaction ends.
QCoro::Task<bool> ControllerRoadmap::writeVote(QString itemId, QString uid, bool add, QDateTime now)
{
    try {
        const QString path = CRUDFirestore::documentPath(feedbackCollection, itemId);
        const VoteBody body = roadmapVoteBody(path, uid, add, now);
        const std::shared_ptr<DocumentStore> store = documentStore();
        const bool done = co_await store->runTransaction<bool>(body);
        co_return done;
    } catch (...) {
        CRUDFirestore::logFailure(QStringLiteral("toggleVote"), std::current_exception());
        co_return false;
    }
}

// Flips the vote as seen in the passed item. The direction is settled here once and sent as add or
// remove, so the transaction does not flip again on the stored list.
QCoro::Task<std::optional<QString>> ControllerRoadmap::toggleVote(RoadmapItemModel item, std::optional<QString> uid)
{
    if (!uid || uid->isEmpty())
        co_return QStringLiteral("Sign in to vote.");
    QStringList voters = item.voterUids;
    const bool removing = voters.contains(*uid);
    if (removing)
        voters.removeAt(voters.indexOf(*uid));
    else
        voters.append(*uid);
    const QStringList previousVoters = item.voterUids;
    const qint64 previousCount = item.voteCount;
    const QDateTime now = Clock::instance().now();
    RoadmapItemModel::Changes patch;
    patch.voterUids = voters;
    // The local count follows the local list: with voters a and b, a vote by c shows 3, and one by
    // b shows 1.
    patch.voteCount = voters.size();
    patch.updatedAt = now;
    _patchItemLocally(item.uid, patch);

    QPointer<ControllerRoadmap> self(this);
    const bool adding = !removing;
    const QString voter = *uid;
    const bool written = co_await writeVote(item.uid, voter, adding, now);
    if (written)
        co_return std::nullopt;
    if (self) {
        // Puts back the voters and count the caller passed in, not a value recomputed from the
        // list.
        RoadmapItemModel::Changes back;
        back.voterUids = previousVoters;
        back.voteCount = previousCount;
        self->_patchItemLocally(item.uid, back);
    }
    co_return QStringLiteral("Could not update vote.");
}

// Posts the comment, then updates the item it belongs to. Only a failure of the first write is
// reported; once the comment is stored the answer is none, whatever happens to the item update.
QCoro::Task<std::optional<QString>> ControllerRoadmap::addComment(QString itemId, QString text)
{
    const std::optional<UserModel> commenter = user();
    const QString uid = userUid();
    if (uid.isEmpty())
        co_return QStringLiteral("Sign in to comment.");
    const QString body = text.trimmed();
    if (body.isEmpty())
        co_return QStringLiteral("Comment cannot be empty.");

    const QDateTime now = Clock::instance().now();
    RoadmapCommentModel comment;
    // The pending copy and the stored document share this id, which is also how a refused comment
    // is found and removed below.
    comment.uid = newRoadmapId();
    comment.authorUid = uid;
    comment.authorDisplayName = commenter->userProvider->displayName.trimmed();
    comment.body = body;
    comment.createdAt = now;
    // operator[] creates an empty list for the item's first pending comment.
    m_pendingComments[itemId].append(comment);
    notifyListeners();

    QPointer<ControllerRoadmap> self(this);
    const QVariantMap commentMap = comment.toMap();
    const std::optional<QString> written = co_await firestore().setSubcollectionDocument(
        commentMap, comment.uid, feedbackCollection, itemId, commentsSubcollection);
    // Must come before any use of m_pendingComments or itemById, since both belong to the
    // controller.
    if (!self)
        co_return std::nullopt;
    if (!written) {
        m_pendingComments[itemId].removeIf([&](const RoadmapCommentModel &c) { return c.uid == comment.uid; });
        notifyListeners();
        co_return QStringLiteral("Could not post comment.");
    }

    const std::optional<RoadmapItemModel> local = itemById(itemId);
    std::optional<QString> authorUid = local ? std::optional<QString>(local->authorUid) : std::nullopt;
    // Reached only when the item is not in the loaded list, so that the author can still be
    // notified.
    if (!authorUid)
        authorUid = co_await _resolveFeedbackAuthorUid(itemId);
    // The lookup above may have suspended again, so the earlier test no longer holds.
    if (!self)
        co_return std::nullopt;
    // Needs the loaded item: a comment on an item that is not in the list never reopens it.
    const bool wasCompleted = local && local->status == RoadmapItemStatus::completed;
    const QString reopener = comment.authorDisplayName.isEmpty() ? QStringLiteral("Member") : comment.authorDisplayName;
    // Authors get no unread mark for their own comments, nor is one raised when the author is
    // unknown.
    const bool raisesUnread = authorUid && !authorUid->isEmpty() && *authorUid != uid;

    QVariantMap update{{QStringLiteral("updatedAt"), roadmapTimestamp(now)}};
    // The store adds to its current value, so two comments posted at the same time both count;
    // writing a number computed here could lose one.
    if (raisesUnread)
        update.insert(QStringLiteral("authorUnreadCount"), FieldValue::increment(1));
    // A comment on a completed item moves it back to in progress and records who reopened it and
    // when, in the document and in the local copy alike.
    if (wasCompleted) {
        update.insert(QStringLiteral("status"), roadmapItemStatusToWire(RoadmapItemStatus::inProgress));
        update.insert(QStringLiteral("reopenedByUid"), uid);
        update.insert(QStringLiteral("reopenedByDisplayName"), reopener);
        update.insert(QStringLiteral("reopenedAt"), roadmapTimestamp(now));
        RoadmapItemModel::Changes patch;
        patch.status = RoadmapItemStatus::inProgress;
        patch.updatedAt = now;
        patch.reopenedByUid = uid;
        patch.reopenedByDisplayName = reopener;
        patch.reopenedAt = now;
        if (raisesUnread)
            patch.authorUnreadCount = local->authorUnreadCount + 1;
        _patchItemLocally(itemId, patch);
    }
    const bool updated = co_await firestore().updateDocument(feedbackCollection, update, itemId);
    // The comment stays posted, but the item must not look reopened when the store still has it as
    // completed.
    if (!updated && wasCompleted && self) {
        RoadmapItemModel::Changes back;
        back.status = RoadmapItemStatus::completed;
        back.clearReopenNotice = true;
        self->_patchItemLocally(itemId, back);
    }
    co_return std::nullopt;
}

// Sets a new status for an item in the loaded list, drops any reopen notice and marks the item
// unread for its author.
QCoro::Task<std::optional<QString>> ControllerRoadmap::updateItemStatus(QString itemId, RoadmapItemStatus status)
{
    if (!canManageItems())
        co_return QStringLiteral("Only admin and dev accounts can update feedback status.");
    const std::optional<RoadmapItemModel> item = itemById(itemId);
    if (itemId.trimmed().isEmpty() || !item)
        co_return QStringLiteral("This item is no longer available.");
    const QString uid = userUid();
    // Any one leftover field is enough, so a partly filled notice is cleared too.
    const bool clearNotice = item->hasReopenFromCompletedNotice() || item->reopenedByUid ||
                             item->reopenedByDisplayName || item->reopenedAt;
    // Choosing the status the item already has still writes the document but raises no unread
    // mark, and neither does a change to one's own item.
    const bool raisesUnread = status != item->status && !uid.isEmpty() && item->authorUid != uid;
    const QDateTime now = Clock::instance().now();

    RoadmapItemModel::Changes patch;
    patch.status = status;
    patch.updatedAt = now;
    patch.clearReopenNotice = clearNotice;
    if (raisesUnread)
        patch.authorUnreadCount = item->authorUnreadCount + 1;
    _patchItemLocally(itemId, patch);

    QVariantMap update{{QStringLiteral("status"), roadmapItemStatusToWire(status)},
                       {QStringLiteral("updatedAt"), roadmapTimestamp(now)}};
    if (raisesUnread)
        update.insert(QStringLiteral("authorUnreadCount"), FieldValue::increment(1));
    if (clearNotice) {
        // Deletes the fields from the document instead of storing empty values in them.
        for (const char *field : {"reopenedByUid", "reopenedByDisplayName", "reopenedAt"})
            update.insert(QLatin1String(field), FieldValue::deleteField());
    }
    QPointer<ControllerRoadmap> self(this);
    const bool updated = co_await firestore().updateDocument(feedbackCollection, update, itemId);
    if (updated)
        co_return std::nullopt;
    if (self) {
        // Everything this change raised goes back, the author's unread count
        // included: the author was told of nothing.
        RoadmapItemModel::Changes back;
        back.status = item->status;
        back.authorUnreadCount = item->authorUnreadCount;
        // Clear only if there was nothing before; otherwise the three old values are restored by
        // the lines below.
        back.clearReopenNotice = !item->reopenedByUid && !item->reopenedByDisplayName && !item->reopenedAt;
        back.reopenedByUid = item->reopenedByUid;
        back.reopenedByDisplayName = item->reopenedByDisplayName;
        back.reopenedAt = item->reopenedAt;
        self->_patchItemLocally(itemId, back);
    }
    co_return QStringLiteral("Could not update status.");
}

QCoro::Task<std::optional<QString>> ControllerRoadmap::deleteItem(QString itemId)
{
    if (!canDeleteItems())
        co_return QStringLiteral("Only admin accounts can delete feedback items.");
    const QString id = itemId.trimmed();
    // This copy outlives the removal from the list, and its attachments are needed after the
    // document is deleted.
    const std::optional<RoadmapItemModel> item = id.isEmpty() ? std::nullopt : itemById(id);
    if (!item)
        co_return QStringLiteral("This item is no longer available.");
    const QList<RoadmapItemModel> before = m_items;
    m_items.removeIf([&](const RoadmapItemModel &candidate) { return candidate.uid == id; });
    notifyListeners();
    QPointer<ControllerRoadmap> self(this);
    const bool deleted = co_await firestore().deleteDocument(feedbackCollection, id);
    if (deleted) {
        // Files go only after the document has been deleted, so a refused delete leaves the item
        // with its attachments intact.
        const QList<RoadmapAttachmentModel> files = item->attachments;
        co_await _deleteUploadedAttachments(files);
        co_return std::nullopt;
    }
    if (self) {
        self->m_items = before;
        self->notifyListeners();
    }
    co_return QStringLiteral("Could not delete this item.");
}

// Unlike deleteItem, this does not require the entry to be loaded: any non-empty id is sent to the
// store.
QCoro::Task<std::optional<QString>> ControllerRoadmap::deleteChangelogEntry(QString entryId)
{
    if (!canDeleteItems())
        co_return QStringLiteral("Only admin accounts can delete changelog entries.");
    const QString id = entryId.trimmed();
    if (id.isEmpty())
        co_return QStringLiteral("Changelog entry not found.");
    const QList<ChangelogEntryModel> before = m_changelogEntries;
    m_changelogEntries.removeIf([&](const ChangelogEntryModel &entry) { return entry.uid == id; });
    notifyListeners();
    QPointer<ControllerRoadmap> self(this);
    const bool deleted = co_await firestore().deleteDocument(changelogCollection, id);
    if (deleted)
        co_return std::nullopt;
    if (self) {
        self->m_changelogEntries = before;
        self->notifyListeners();
    }
    co_return QStringLiteral("Could not delete changelog entry.");
}

// Resets the unread count when the signed-in user is the item's author. It writes only if there is
// something to reset, so opening an item that is already read costs no write.
QCoro::Task<void> ControllerRoadmap::markAuthorItemRead(QString itemId)
{
    const QString uid = userUid();
    if (uid.isEmpty())
        co_return;
    if (const std::optional<RoadmapItemModel> local = itemById(itemId)) {
        if (local->authorUid != uid || local->authorUnreadCount <= 0)
            co_return;
        RoadmapItemModel::Changes patch;
        patch.authorUnreadCount = 0;
        _patchItemLocally(itemId, patch);
    } else {
        // The item is not in the list, so author and count are checked on the stored document.
        const std::optional<QVariantMap> document = co_await firestore().getDocument(feedbackCollection, itemId);
        if (!document || RoadmapRecordReaders::textOr(*document, QStringLiteral("authorUid")) != uid)
            co_return;
        const QVariant count = document->value(QStringLiteral("authorUnreadCount"));
        // A missing or non-numeric count is taken as 0, and a fraction is cut off: 2.7 gives 2,
        // while 0.5 gives 0 and ends here.
        const qint64 unread =
            isNumberVariant(count) ? integerFromNumber(count, IntegerFromReal::Truncate).value_or(0) : 0;
        if (unread < 1)
            co_return;
    }
    const QVariantMap reset{{QStringLiteral("authorUnreadCount"), qint64(0)}};
    co_await firestore().updateDocument(feedbackCollection, reset, itemId);
}

// Stops at the first failure and returns the files uploaded so far with the message, leaving their
// removal to the caller. With no files it returns an empty list and no message, so a submission
// without attachments passes straight through.
QCoro::Task<std::pair<QList<RoadmapAttachmentModel>, std::optional<QString>>>
ControllerRoadmap::_uploadPendingAttachments(QString itemId, QList<ChatPendingAttachmentModel> pending)
{
    QList<RoadmapAttachmentModel> uploaded;
    // Fetched once before the loop: after a wait the loop uses only this reference, its parameters
    // and its locals, not the controller's members.
    CRUDFirebaseStorage &storage = files();
    for (const ChatPendingAttachmentModel &attachment : pending) {
        const QString path = RoadmapAttachmentHelper::storagePathFor(attachment.id, attachment.fileName, itemId);
        // False for a folder as well as for a missing path, so neither reaches the upload.
        if (!QFileInfo(attachment.localPath).isFile())
            co_return std::pair{uploaded, std::optional<QString>(QStringLiteral("Could not read ") +
                                                                 attachment.fileName + QLatin1Char('.'))};
        const std::optional<QString> url = co_await storage.uploadFile(attachment.localPath, attachment.mimeType, path);
        if (!url) {
            // The storage object keeps just its last error, so it is read directly after the
            // failed call, before another upload can replace it. A reason of "quota" for a.png
            // gives "Could not upload a.png: quota"; a blank one gives the hint about the
            // connection.
            const QString reason = storage.lastUploadError.value_or(QString()).trimmed();
            const QString message = reason.isEmpty() ? QStringLiteral("Could not upload ") + attachment.fileName +
                                                           QStringLiteral(". Check your connection.")
                                                     : QStringLiteral("Could not upload ") + attachment.fileName +
                                                           QStringLiteral(": ") + reason;
            co_return std::pair{uploaded, std::optional<QString>(message)};
        }
        RoadmapAttachmentModel stored;
        stored.id = attachment.id;
        stored.fileName = attachment.fileName;
        stored.mimeType = attachment.mimeType;
        stored.sizeBytes = attachment.sizeBytes;
        stored.storageUrl = *url;
        stored.storagePath = path;
        uploaded.append(stored);
    }
    co_return std::pair{uploaded, std::optional<QString>()};
}

// Removes files one by one as a clean-up step: an error derived from std::exception is logged and
// the loop goes on, so one stubborn file does not keep the others in storage.
QCoro::Task<void> ControllerRoadmap::_deleteUploadedAttachments(QList<RoadmapAttachmentModel> attachments)
{
    CRUDFirebaseStorage &storage = files();
    for (const RoadmapAttachmentModel &attachment : attachments) {
        const QString path = attachment.storagePath.trimmed();
        // Without a path there is nothing to address in storage, so the entry is skipped.
        if (path.isEmpty())
            continue;
        try {
            co_await storage.deleteFile(path);
        } catch (const std::exception &error) {
            log(QStringLiteral("ControllerRoadmap._deleteUploadedAttachments: ") + QString::fromUtf8(error.what()));
        }
    }
}

} // namespace orvane
