#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace orvane {

// Which of a project's restored chat tabs is selected and loaded.
class AiChatOpenTabsRestoreHelper {
public:
    // None without tabs; the trimmed persisted id when it is one of the
    // tabs; else the first tab.
    static std::optional<QString> selectedIdForOpenTabs(const QStringList &openTabIds,
                                                        const std::optional<QString> &persistedSelectedId);
    // The trimmed chat id is not empty and is one of the tabs.
    static bool shouldLoadMessagesForChat(const std::optional<QString> &chatId, const QStringList &openTabIds);
};

} // namespace orvane
