#pragma once

#include "app/remote/document_query.h"
#include "app/remote/message_model.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace orvane {

struct MessageFirestoreSaveResult {
    // The documents were written.
    bool ok = false;
    // First overflow part now stored; none when the message fits one
    // document or the save failed.
    std::optional<QString> overflowNextPartId;

    static MessageFirestoreSaveResult failed() { return {}; }
    friend bool operator==(const MessageFirestoreSaveResult &, const MessageFirestoreSaveResult &) = default;
};

// Stores chat messages in a chat's "Messages" collection and reads them back,
// so callers never see the overflow chains a large message is spread over.
// Every call takes the collection path (Projects/<p>/Chats/<c>/Messages).
// Holds no state; every store call is awaited in turn on the UI thread.
class MessageFirestorePersistenceHelper {
public:
    using ProgressCallback = std::function<void(const QList<MessageModel> &)>;

    static constexpr int kFirstProgressBatch = 12;
    static constexpr int kYieldEvery = 8;

    // Throws (before writing anything) when the message cannot be laid out
    // within the document budget. `previousOverflowNextPartId` is the first
    // part id of the copy stored before; the parts of that chain the new
    // layout no longer uses are deleted once the new documents are committed.
    static QCoro::Task<MessageFirestoreSaveResult> saveMessage(
        QString collectionPath, MessageModel message, std::optional<QString> previousOverflowNextPartId = {});
    // Follows the links from the given part, deleting each part; stops at a
    // repeated id. Results of the single deletes are not consulted.
    static QCoro::Task<void> deleteOverflowChain(QString collectionPath, QString firstPartId);
    // The whole message: the primary document merged with its fetched parts.
    static QCoro::Task<MessageModel> loadMergedMessage(QString collectionPath, QVariantMap primary);
    // Primary documents only; chains are not fetched.
    static QList<MessageModel> mapPrimaryMessages(const QList<QVariantMap> &docs);
    // Keeps the documents' order. onProgress gets the first 12 messages, then
    // all of them; messages with chains are then merged one by one and the
    // merged list is returned without a further progress call.
    static QCoro::Task<QList<MessageModel>> loadMessagesProgressive(QString collectionPath,
                                                                    ProgressCallback onProgress,
                                                                    QList<QVariantMap> docs);
    // Newest "createdAt" first; documents without a stored timestamp there
    // come last, in the order given.
    static QList<QVariantMap> sortPrimaryMessageDocsByCreatedAtDesc(const QList<QVariantMap> &docs);
    static QList<QueryDescending> primaryMessageQueryOrderings();
    // Deletes the chain first, then the message; gives the message delete's result.
    static QCoro::Task<bool> deleteMessageCascade(QString collectionPath, QString messageId,
                                                  std::optional<QString> overflowNextPartId);

private:
    // Ids and maps of the chain from the given part, in order, up to a
    // repeated id or a part that cannot be read.
    struct ChainPart {
        QString id;
        QVariantMap data;
    };
    static QCoro::Task<QList<ChainPart>> fetchOverflowChain(QString collectionPath, std::optional<QString> firstPartId);
};

} // namespace orvane
