/*
 * Saves, loads and deletes messages that may span a primary document and a chain of overflow parts
 * in one collection. Layout and merging are left to MessageFirestoreOverflowHelper; the coroutines
 * here follow the links and order the reads, commits and deletes. Saving removes old parts only
 * after the commit has succeeded. Progressive loading first reports what the primary documents
 * hold and then fetches the chains.
 */
#include "app/remote/message_firestore_persistence_helper.h"

#include "app/core/async.h"
#include "app/platform/backend/timestamp.h"
#include "app/remote/crud_firestore.h"
#include "app/remote/message_firestore_overflow_helper.h"

#include <QSet>

#include <algorithm>

namespace orvane {

namespace {

bool hasText(const std::optional<QString> &id) { return id && !id->trimmed().isEmpty(); }

// Part ids are used exactly as stored (see overflowNextPartIdFromMap); only a
// blank one means no chain.
QString chainStartId(const std::optional<QString> &id) { return hasText(id) ? *id : QString(); }

} // namespace

QCoro::Task<MessageFirestoreSaveResult> MessageFirestorePersistenceHelper::saveMessage(
    QString collectionPath, MessageModel message, std::optional<QString> previousOverflowNextPartId)
{
    const MessageFirestoreSavePlan plan = MessageFirestoreOverflowHelper::splitMessage(message);

    QList<FirestoreBatchItem> items;
    QSet<QString> newPartIds;
    for (const MessageFirestoreOverflowDoc &part : plan.overflowDocs) {
        items.append({part.data, part.id});
        newPartIds.insert(part.id);
    }
    items.append({plan.primary, message.uid});

    const bool hadChain = hasText(previousOverflowNextPartId);
    const QString previousFirst = chainStartId(previousOverflowNextPartId);
    // Part ids derive from the message id, so a shortened message reuses the first ones. If _ov0,
    // _ov1, _ov2 becomes _ov0, _ov1, both chains start alike and only _ov2 may be deleted; walking
    // from the first id after the commit would delete the new parts.
    const bool sameFirstPart = hadChain && plan.overflowNextPartId == previousFirst;
    // The commit overwrites the parts the new chain reuses, links included,
    // so the old chain's tail can only be found before it.
    QList<ChainPart> oldChain;
    if (sameFirstPart)
        oldChain = co_await fetchOverflowChain(collectionPath, previousFirst);

    const bool committed = co_await CRUDFirestore::instance().commitDocumentSets(collectionPath, items);
    // No delete has run yet, so a failed commit does not cost the message its old parts.
    if (!committed)
        co_return MessageFirestoreSaveResult::failed();

    if (sameFirstPart) {
        for (const ChainPart &part : oldChain) {
            if (!newPartIds.contains(part.id))
                co_await CRUDFirestore::instance().deleteDocument(collectionPath, part.id);
        }
    } else if (hadChain) {
        co_await deleteOverflowChain(collectionPath, previousFirst);
    }
    co_return MessageFirestoreSaveResult{true, plan.overflowNextPartId};
}

QCoro::Task<void> MessageFirestorePersistenceHelper::deleteOverflowChain(QString collectionPath, QString firstPartId)
{
    QSet<QString> visited;
    QString id = chainStartId(firstPartId);
    while (!id.isEmpty() && !visited.contains(id)) {
        visited.insert(id);
        // The link must be read before the document is deleted, since the walk has no other way to
        // the next part. A part that is not found reads as an empty map and ends the walk; visited
        // ends it when links form a loop.
        const std::optional<QVariantMap> part = co_await CRUDFirestore::instance().getDocument(collectionPath, id);
        const QString next =
            MessageFirestoreOverflowHelper::overflowNextPartIdFromMap(part.value_or(QVariantMap())).value_or(QString());
        co_await CRUDFirestore::instance().deleteDocument(collectionPath, id);
        id = next;
    }
}

QCoro::Task<QList<MessageFirestorePersistenceHelper::ChainPart>>
MessageFirestorePersistenceHelper::fetchOverflowChain(QString collectionPath, std::optional<QString> firstPartId)
{
    QList<ChainPart> parts;
    QSet<QString> visited;
    QString id = chainStartId(firstPartId);
    while (!id.isEmpty() && !visited.contains(id)) {
        visited.insert(id);
        const std::optional<QVariantMap> part = co_await CRUDFirestore::instance().getDocument(collectionPath, id);
        // A missing part cuts the chain: the parts read so far are returned, and whatever came
        // after it stays out of the merge.
        if (!part)
            break;
        parts.append({id, *part});
        id = MessageFirestoreOverflowHelper::overflowNextPartIdFromMap(*part).value_or(QString());
    }
    co_return parts;
}

QCoro::Task<MessageModel> MessageFirestorePersistenceHelper::loadMergedMessage(QString collectionPath,
                                                                               QVariantMap primary)
{
    const QList<ChainPart> chain = co_await fetchOverflowChain(
        collectionPath, MessageFirestoreOverflowHelper::overflowNextPartIdFromMap(primary));
    QList<QVariantMap> maps;
    maps.reserve(chain.size());
    for (const ChainPart &part : chain)
        maps.append(part.data);
    co_return MessageFirestoreOverflowHelper::mergeFromMaps(maps, primary);
}

// Builds messages from the primary documents alone, so text held in overflow parts is not in them
// yet. There is one entry per document in the given order, which loadMessagesProgressive relies on
// when it replaces entries by position.
QList<MessageModel> MessageFirestorePersistenceHelper::mapPrimaryMessages(const QList<QVariantMap> &docs)
{
    QList<MessageModel> messages;
    messages.reserve(docs.size());
    for (const QVariantMap &doc : docs) {
        MessageModel message = MessageModel::fromMap(doc, false);
        message.overflowNextPartId = MessageFirestoreOverflowHelper::overflowNextPartIdFromMap(doc);
        message.isOverflowPart = false;
        message.parentMessageId.reset();
        messages.append(std::move(message));
    }
    return messages;
}

// Calls onProgress with the first batch and again with the full list, both before any overflow
// part is fetched; the completed messages come only through the return value. Empty input returns
// without a call.
QCoro::Task<QList<MessageModel>> MessageFirestorePersistenceHelper::loadMessagesProgressive(
    QString collectionPath, ProgressCallback onProgress, QList<QVariantMap> docs)
{
    if (docs.isEmpty())
        co_return QList<MessageModel>();

    const int firstBatch = std::min<int>(kFirstProgressBatch, docs.size());
    QList<MessageModel> messages = mapPrimaryMessages(docs.mid(0, firstBatch));
    if (onProgress)
        onProgress(messages);

    for (int i = firstBatch; i < docs.size(); ++i) {
        messages.append(mapPrimaryMessages({docs.at(i)}));
        // With kYieldEvery at 5, this pauses after the 5th, 10th and 15th message past the first
        // batch, so a long list does not hold up the event loop.
        if ((i - firstBatch) % kYieldEvery == kYieldEvery - 1)
            co_await nextEventLoopTurn();
    }
    if (onProgress)
        onProgress(messages);

    for (int i = 0; i < docs.size(); ++i) {
        if (!MessageFirestoreOverflowHelper::overflowNextPartIdFromMap(docs.at(i)))
            continue;
        co_await nextEventLoopTurn();
        messages[i] = co_await loadMergedMessage(collectionPath, docs.at(i));
    }
    co_return QList<MessageModel>(messages);
}

QList<QVariantMap> MessageFirestorePersistenceHelper::sortPrimaryMessageDocsByCreatedAtDesc(
    const QList<QVariantMap> &docs)
{
    // Treating a missing timestamp as equal to every other one is not a
    // consistent ordering and leaves the sort's result undefined; such
    // documents go last instead, keeping their given order.
    const auto createdAt = [](const QVariantMap &doc) -> std::optional<Timestamp> {
        const QVariant value = doc.value(QStringLiteral("createdAt"));
        if (value.metaType() != QMetaType::fromType<Timestamp>())
            return std::nullopt;
        return value.value<Timestamp>();
    };
    QList<QVariantMap> sorted = docs;
    std::stable_sort(sorted.begin(), sorted.end(), [&](const QVariantMap &a, const QVariantMap &b) {
        const std::optional<Timestamp> ta = createdAt(a);
        const std::optional<Timestamp> tb = createdAt(b);
        // A dated document goes before an undated one, and two undated ones count as equal. A
        // createdAt of another type counts as missing. Given undated A, 5, 9, undated B, the
        // result is 9, 5, A, B.
        if (!ta || !tb)
            return ta.has_value() && !tb.has_value();
        return *ta > *tb;
    });
    return sorted;
}

// Firestore sorts false before true, so primary documents come ahead of overflow parts, and the
// newest come first within each group.
QList<QueryDescending> MessageFirestorePersistenceHelper::primaryMessageQueryOrderings()
{
    return {{QStringLiteral("isOverflowPart"), false}, {QStringLiteral("createdAt"), true}};
}

QCoro::Task<bool> MessageFirestorePersistenceHelper::deleteMessageCascade(QString collectionPath, QString messageId,
                                                                          std::optional<QString> overflowNextPartId)
{
    // The chain goes first, while the primary document that links to it still exists. The returned
    // flag concerns the primary document only.
    if (hasText(overflowNextPartId))
        co_await deleteOverflowChain(collectionPath, *overflowNextPartId);
    const bool deleted = co_await CRUDFirestore::instance().deleteDocument(collectionPath, messageId);
    co_return deleted;
}

} // namespace orvane
