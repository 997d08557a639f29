/*
 * Supplies the per-file baseline maps, keyed by string, that go with a reply. The display cache
 * and response lookups hand back the map they were given, whatever the message or text, while the
 * parse and stored-chat lookups yield an empty map.
 */
#include "app/ai/runner/ai_assistant_cursor_stream.h"

namespace orvane {

QMap<QString, QString> AiAssistantCursorStream::_lightweightStreamBaselinesForParse(const TurnScope &scope,
                                                                                    const QString &text)
{
    Q_UNUSED(scope);
    Q_UNUSED(text);
    return {};
}

QMap<QString, QString> AiAssistantCursorStream::fileBaselinesForDisplayCache(const QString &messageId,
                                                                             const QMap<QString, QString> &baselines)
{
    Q_UNUSED(messageId);
    return baselines;
}

QMap<QString, QString> AiAssistantCursorStream::fileBaselinesForResponse(const QString &messageId, const QString &text,
                                                                         const QMap<QString, QString> &stored)
{
    Q_UNUSED(messageId);
    Q_UNUSED(text);
    return stored;
}

QMap<QString, QString> AiAssistantCursorStream::existingFilesForResponse(const QString &messageId, const QString &text,
                                                                         const QMap<QString, QString> &stored)
{
    // Existing files and baselines are the same map here, so a change to fileBaselinesForResponse
    // changes this result too.
    return fileBaselinesForResponse(messageId, text, stored);
}

// Callers get an empty map, never a null or an error.
QMap<QString, QString> AiAssistantCursorStream::_storedChatFileBaselines() const { return {}; }

} // namespace orvane
