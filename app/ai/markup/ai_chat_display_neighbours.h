#pragma once

#include "app/ai/model/ai_activity_item.h"
#include "app/ai/model/ai_chat_timeline_item.h"

#include <QString>
#include <QStringList>

namespace orvane::displayneighbours {

// What the message parse asks of the diagram renderers and of the file-change
// rules, gathered in one place so the parse reads them through one seam.

// Sources of the closed mermaid blocks (tag in any case), without repeats;
// without one, the first open block cut before "\n```".
QStringList extractDiagrams(const QString &text);
// A source the renderer can draw: a known diagram kind with a body, or
// connector lines without a kind line.
bool isRenderableSource(const QString &source);

// One file-change item per synchronised file (the last written wins, at its
// own place), empty stubs dropped; every other item kept in order.
AiActivityItemList dedupeFileDiffActivityItems(const AiActivityItemList &items);
AiChatTimeline dedupeTimelineFileDiffs(const AiChatTimeline &timeline);
qint64 uniqueUserVisibleFileDiffCount(const AiActivityItemList &items);

} // namespace orvane::displayneighbours
