#pragma once

#include "app/ai/model/parsed_ai_chat_display.h"
#include "app/platform/file_model.h"
#include "app/remote/message_model.h"

#include <QList>
#include <QString>

#include <optional>

namespace orvane {

// Catching up the live reply after the application returns to the
// foreground, and the chat list's rebuild key.
class AiAppLifecycleTurnHelper {
public:
    static constexpr qint64 foregroundResyncMs = 300;

    static bool isStreamChromeVisuallyEmpty(const std::optional<ParsedAiChatDisplay> &display);
    // A streaming, busy turn with text whose display shows nothing yet.
    static bool shouldRebuildEmptyStreamChrome(const QString &streamedText,
                                               const std::optional<ParsedAiChatDisplay> &display, bool streaming,
                                               bool busy);
    // Times in milliseconds of the clock.
    static bool shouldRunForegroundUiResync(const std::optional<qint64> &lastResyncMs, qint64 nowMs);
    static QString chatListChildFingerprint(const QList<MessageModel> &messages, bool historyHeaderShown,
                                            bool streamingRowShown, const QString &suffix);
};

// Whether reloaded file models changed; content is compared by length only.
class AiFileCatalogEqualityHelper {
public:
    static bool sameCatalog(const QList<FileModel> &a, const QList<FileModel> &b);
    static bool sameEntry(const FileModel &a, const FileModel &b);
};

} // namespace orvane
