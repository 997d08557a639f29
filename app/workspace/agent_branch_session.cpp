/*
 * Keeps one process-wide table of branch statuses per project and chat, plus the selected pair,
 * and counts changes that may call for an editor reload. Writers and readers meet through one
 * joined key built from trimmed ids. `checkoutChatId` combines both halves: it yields a chat only
 * when that chat is selected and tracked, and `select` compares its answer before and after a
 * change to decide whether the reload counter moves.
 */
#include "app/workspace/agent_branch_session.h"

namespace orvane {

namespace {
struct AgentBranchState {
    QMap<QString, QString> statusByKey;
    QString selectedProject;
    QString selectedChat;
    // Anything but -1, so the first editor reload is never skipped.
    int reloadGeneration = 0;
    QSet<QString> listedProjects;
};

AgentBranchState &agentBranchState()
{
    static AgentBranchState state;
    return state;
}
} // namespace

int AgentBranchSession::lastEditorReloadGeneration = -1;

// Takes the project first, while the public methods with both ids take the chat first; both are
// strings, so a swap compiles and looks up the wrong key. " p1 " and "c1" give "p1|c1".
QString AgentBranchSession::_key(const QString &projectId, const QString &chatId)
{
    return projectId.trimmed() + QLatin1Char('|') + chatId.trimmed();
}

std::optional<QString> AgentBranchSession::checkoutChatId(const QString &projectId)
{
    const auto &s = agentBranchState();
    const QString project = projectId.trimmed();
    const QString chat = s.selectedChat.trimmed();
    if (project.isEmpty() || chat.isEmpty() || s.selectedProject != project)
        return std::nullopt;
    if (!s.statusByKey.contains(_key(project, chat)))
        return std::nullopt;
    return chat;
}

void AgentBranchSession::setStatus(const QString &chatId, const QString &projectId, const QString &status)
{
    auto &s = agentBranchState();
    const QString key = _key(projectId, chatId);
    // Final statuses remove the entry instead of storing it, because mere presence in the map is
    // what makes a chat tracked.
    if (status == QLatin1String("merged") || status == QLatin1String("discarded") ||
        status == QLatin1String("missing"))
        s.statusByKey.remove(key);
    else
        s.statusByKey.insert(key, status);
    ++s.reloadGeneration;
}

bool AgentBranchSession::isTracked(const QString &chatId, const QString &projectId)
{
    if (chatId.trimmed().isEmpty())
        return false;
    return agentBranchState().statusByKey.contains(_key(projectId, chatId));
}

bool AgentBranchSession::markOpen(const QString &chatId, const QString &projectId)
{
    auto &s = agentBranchState();
    const QString key = _key(projectId, chatId);
    if (s.statusByKey.contains(key))
        return false;
    s.statusByKey.insert(key, QStringLiteral("open"));
    // Only the selected chat can change what `checkoutChatId` returns, so tracking another one
    // leaves the counter alone and returns false.
    if (s.selectedProject == projectId.trimmed() && s.selectedChat == chatId.trimmed()) {
        ++s.reloadGeneration;
        return true;
    }
    return false;
}

bool AgentBranchSession::select(const QString &chatId, const QString &projectId)
{
    auto &s = agentBranchState();
    // Must be read before the selection is overwritten. Moving between two untracked chats gives
    // nullopt both times, so the choice is stored but no reload is counted.
    const std::optional<QString> before = checkoutChatId(projectId);
    s.selectedProject = projectId.trimmed();
    s.selectedChat = chatId.trimmed();
    if (checkoutChatId(projectId) == before)
        return false;
    ++s.reloadGeneration;
    return true;
}

void AgentBranchSession::replaceOpen(const QStringList &chatIds, const QString &projectId)
{
    auto &s = agentBranchState();
    const QString project = projectId.trimmed();
    QStringList listed;
    for (const QString &id : chatIds) {
        if (!id.trimmed().isEmpty())
            listed.append(id.trimmed());
    }
    // The separator keeps project "p1" from also clearing entries of "p10". With an empty list
    // every entry of the project goes.
    const QString prefix = project + QLatin1Char('|');
    for (auto it = s.statusByKey.begin(); it != s.statusByKey.end();) {
        if (it.key().startsWith(prefix) && !listed.contains(it.key().mid(prefix.size())))
            it = s.statusByKey.erase(it);
        else
            ++it;
    }
    for (const QString &chat : listed) {
        const QString key = _key(project, chat);
        // A listed chat that is already tracked keeps its current status instead of falling back
        // to "open".
        if (!s.statusByKey.contains(key))
            s.statusByKey.insert(key, QStringLiteral("open"));
    }
    ++s.reloadGeneration;
}

bool AgentBranchSession::consumeProjectList(const QString &projectId)
{
    auto &listed = agentBranchState().listedProjects;
    const QString id = projectId.trimmed();
    if (listed.contains(id))
        return false;
    listed.insert(id);
    return true;
}

std::optional<QString> AgentBranchSession::status(const QString &chatId, const QString &projectId)
{
    const auto &map = agentBranchState().statusByKey;
    const auto it = map.constFind(_key(projectId, chatId));
    if (it == map.constEnd())
        return std::nullopt;
    return *it;
}

int AgentBranchSession::reloadGeneration() { return agentBranchState().reloadGeneration; }

void AgentBranchSession::reset()
{
    // Both counters go back together: the generation restarts at 0, and a leftover 0 in
    // `lastEditorReloadGeneration` would equal it.
    agentBranchState() = AgentBranchState();
    lastEditorReloadGeneration = -1;
}

} // namespace orvane
