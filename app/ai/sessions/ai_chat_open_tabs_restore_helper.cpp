/*
 * Picks the selected tab among a project's restored tabs and decides whether a chat's messages are
 * loaded, both by membership in the list of open tabs.
 */
#include "app/ai/sessions/ai_chat_open_tabs_restore_helper.h"

namespace orvane {

std::optional<QString> AiChatOpenTabsRestoreHelper::selectedIdForOpenTabs(
    const QStringList &openTabIds, const std::optional<QString> &persistedSelectedId)
{
    if (openTabIds.isEmpty())
        return std::nullopt;
    const QString persisted = persistedSelectedId.value_or(QString()).trimmed();
    // Only the persisted id is trimmed; the tab ids are compared as they stand. A persisted id
    // whose tab is gone falls through to the first tab.
    if (!persisted.isEmpty() && openTabIds.contains(persisted))
        return persisted;
    return openTabIds.first();
}

bool AiChatOpenTabsRestoreHelper::shouldLoadMessagesForChat(const std::optional<QString> &chatId,
                                                            const QStringList &openTabIds)
{
    const QString id = chatId.value_or(QString()).trimmed();
    return !id.isEmpty() && openTabIds.contains(id);
}

} // namespace orvane
