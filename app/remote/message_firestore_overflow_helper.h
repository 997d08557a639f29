#pragma once

#include "app/remote/message_model.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace orvane {

// One overflow-part document to write next to a message's primary document.
struct MessageFirestoreOverflowDoc {
    QString id;
    QVariantMap data;
};

// How one message is laid out over documents.
struct MessageFirestoreSavePlan {
    QVariantMap primary;
    // In chain order; empty when the message fits one document.
    QList<MessageFirestoreOverflowDoc> overflowDocs;
    std::optional<QString> overflowNextPartId;
};

// Lays a message out over a primary document (named by the message id) and a
// chain of overflow parts ("<uid>_ov0", "<uid>_ov1", ...), each under the
// document budget, and rebuilds the message from those documents. Pure
// computation on maps: the persistence layer writes and reads them.
class MessageFirestoreOverflowHelper {
public:
    // Largest UTF-8 size of one piece of content or of a file baseline.
    static constexpr qint64 pieceMaxBytes = 256000;

    // Throws when the message's fixed keys leave no room in the primary
    // document, or when one piece with the overflow head exceeds the budget.
    static MessageFirestoreSavePlan splitMessage(const MessageModel &message);
    // Never fails on missing or malformed parts: a missing piece leaves a gap,
    // a malformed fragment is skipped.
    static MessageModel mergeFromMaps(const QList<QVariantMap> &overflowParts, const QVariantMap &primary);

    // UTF-8 size of the map's compact JSON.
    static qint64 estimateDocBytes(const QVariantMap &map);
    static std::optional<QString> overflowNextPartIdFromMap(const QVariantMap &map);
    static bool isOverflowPartMap(const QVariantMap &map);

    // Pieces of at most pieceMaxBytes UTF-8 bytes, each as long as possible,
    // never cut inside a character. A text that fits (also an empty one) is
    // its own only piece.
    static QStringList splitText(const QString &text);
};

} // namespace orvane
