#pragma once

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvane {

// Which chats of which projects have an open agent branch, and which project
// and chat the editor follows. Process-wide; used only from the UI loop.
class AgentBranchSession {
public:
    static std::optional<QString> checkoutChatId(const QString &projectId);
    static void setStatus(const QString &chatId, const QString &projectId, const QString &status);
    static bool isTracked(const QString &chatId, const QString &projectId);
    static bool markOpen(const QString &chatId, const QString &projectId);
    static bool select(const QString &chatId, const QString &projectId);
    static void replaceOpen(const QStringList &chatIds, const QString &projectId);
    static bool consumeProjectList(const QString &projectId);

    static std::optional<QString> status(const QString &chatId, const QString &projectId);
    static int reloadGeneration();
    // Written by the turn runner once it reloaded the editor.
    static int lastEditorReloadGeneration;

    // Empties everything (tests and sign-out).
    static void reset();

private:
    static QString _key(const QString &projectId, const QString &chatId);
};

} // namespace orvane
