#include "app/ai/model/ai_active_turn_session.h"

#include "app/ai/model/ai_text_cut.h"
#include "app/core/clock.h"

namespace orvane {
namespace {

int turnMarkerOccurrences(const QString &text, const QString &marker)
{
    int count = 0;
    for (qsizetype at = text.indexOf(marker); at >= 0; at = text.indexOf(marker, at + marker.size()))
        ++count;
    return count;
}

} // namespace

AiActiveTurnSession::AiActiveTurnSession(QString chatId)
    : chatId(std::move(chatId)), lastShellOutputPatchAt(Clock::instance().now())
{
}

void AiActiveTurnSession::appendStreamingChunk(const QString &text)
{
    if (text.isEmpty())
        return;
    streamingLegBuffer += text;
    streamingLegTextDirty = true;
    const QString window = markerScanTail + text;
    const auto count = [&](int &counter, const QString &marker) {
        counter += turnMarkerOccurrences(window, marker) - turnMarkerOccurrences(markerScanTail, marker);
    };
    count(fileDiffMarkerCount, QStringLiteral("orvane-cursor-file-diff"));
    count(fileFenceCount, QStringLiteral("```orvane-file"));
    count(exploreMarkerCount, QStringLiteral("orvane-cursor-explore"));
    count(shellMarkerCount, QStringLiteral("orvane-cursor-shell"));
    count(commandFenceCount, QStringLiteral("```orvane-command"));
    markerScanTail = window.right(kMarkerScanTail);
    const QChar last = text.back();
    legEndsWithWhitespace = last == QLatin1Char('\n') || last == QLatin1Char(' ') || last == QLatin1Char('\t');
}

void AiActiveTurnSession::materializeStreamingLegText()
{
    if (!streamingLegTextDirty || streamingLegBuffer.size() > kMaterializeLimit)
        return;
    streamingLegText = streamingLegBuffer;
    currentStreamText = streamingLegText;
    streamingLegTextDirty = false;
}

void AiActiveTurnSession::pushLiveThinking(const QString &text)
{
    if (text.isEmpty())
        return;
    liveThinkingText = safeRight(liveThinkingText + text, kLiveThinkingLimit);
}

void AiActiveTurnSession::clearLiveThinking() { liveThinkingText.clear(); }

} // namespace orvane
