#pragma once

#include "app/remote/message_model.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace orvane {

// Keeps, per chat, a recoverable history file outside the project: messages
// folded into a summary are appended there, so no detail is lost for good.
//
// The chat id comes from stored documents and becomes a path segment: an id
// that is not one plain segment counts as blank. Chat history may hold pasted
// secrets, so folders are created private to the user and files readable by
// the user only; without HOME the folder in the shared temp folder carries
// the user's id and is refused when it is a link or belongs to someone else.
class AiContextHistoryFileHelper {
public:
    static constexpr qsizetype uploadCharLimit = 400000;

    static AiContextHistoryFileHelper &instance();

    // The empty text for a blank or unsafe chat id.
    QString historyPathForChat(const QString &chatId) const;
    // Completes with the file's path, or none when nothing was written; fails
    // with the file system's error.
    QCoro::Task<std::optional<QString>> appendFoldedTurns(QString chatId, QList<MessageModel> messages) const;
    // Throws when the file cannot be read or is not UTF-8.
    std::optional<QString> readHistoryForUpload(const QString &chatId) const;

    // The folder that holds every chat's history.
    static QString rootFolder();
    static bool isPlainChatId(const QString &chatId);

private:
    AiContextHistoryFileHelper() = default;
    QString foldBlock(const QList<MessageModel> &messages) const;
};

} // namespace orvane
