#pragma once

#include "app/remote/message_model.h"

#include <QList>
#include <QString>

#include <optional>

namespace orvane {

// Which transcript wins when a chat is opened or restored, how two are
// merged, and how much of a large one is painted first.
class AiChatTranscriptRestoreHelper {
public:
    static constexpr int kStageContentThreshold = 12000;
    static constexpr int kStageMessageThreshold = 8;

    // The summed length of the messages' texts: which of two copies holds more.
    static qint64 totalContentLength(const QList<MessageModel> &transcript);
    // One message per uid (existing first; incoming wins where the kept copy
    // yields to it, a tie included), messages without uid dropped, oldest first.
    static QList<MessageModel> mergePreservingHistory(const QList<MessageModel> &existing,
                                                      const QList<MessageModel> &incoming);
    static bool shouldReplaceLocalTranscript(const std::optional<QList<MessageModel>> &local,
                                             const QList<MessageModel> &fetched);
    static QList<MessageModel> firstPaintTail(const QList<MessageModel> &transcript, int count);
    static QList<MessageModel> ultraLightFirstPaint(const QList<MessageModel> &transcript);
    // Gives the very list passed in when nothing collapsed.
    static QList<MessageModel> collapseAdjacentDuplicateUserTurns(const QList<MessageModel> &transcript);
    // A reply kept under a stand-in id moves to the id it is known by: a copy
    // under the new id, without overflow link. False, and nothing changed,
    // when either id is empty, they are equal, the old id is missing or the
    // new one is already there.
    static bool retargetMessageId(QList<MessageModel> &transcript, const QString &oldId, const QString &newId);
    static bool shouldStageFirstPaint(const QList<MessageModel> &transcript);
    static QList<MessageModel> resolve(const QString &chatId, const QList<MessageModel> &onScreen,
                                       const QList<MessageModel> &fresh);
};

} // namespace orvane
