#pragma once

#include <QString>

namespace orvane {

// Where the local store remembers that a project's first entry opens its
// default chat.
class AiChatFirstEntryHelper {
public:
    static inline const QString storageKeyPrefix =
        QStringLiteral("ControllerAiAssistant._storageFirstEntryDefaultChatPrefix");

    static QString storageKey(const QString &projectId) { return storageKeyPrefix + projectId; }
};

} // namespace orvane
