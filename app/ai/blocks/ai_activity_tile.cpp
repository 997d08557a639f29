/*
 * Turns one activity item into what the sealed host takes: a seal id, a live flag and a callback
 * that builds the block widget. Construction and later updates derive all three the same way.
 */
#include "app/ai/blocks/ai_activity_tile.h"

#include "app/ai/blocks/ai_command_block_widget.h"
#include "app/ai/blocks/ai_file_diff_block_widget.h"
#include "app/ai/blocks/ai_status_line_widget.h"

namespace orvane {

// A null item gives an empty seal id, a false live flag and a callback that returns null; the null
// test must stay ahead of the dereference.
AiActivityTile::AiActivityTile(const AiActivityItemPtr &item, bool streaming, const QString &messageId,
                               const std::optional<QString> &fileLabel, QWidget *parent)
    : AiSealedActivityHostWidget(item ? item->sealId() : QString(), item && _isLive(*item, streaming),
                                 contentFor(item, streaming, messageId, fileLabel), parent)
{
}

void AiActivityTile::setItem(const AiActivityItemPtr &item, bool streaming, const QString &messageId,
                             const std::optional<QString> &fileLabel)
{
    refresh(item ? item->sealId() : QString(), item && _isLive(*item, streaming),
            contentFor(item, streaming, messageId, fileLabel));
}

// The reply and the item must both be running: a command with isRunning still true is not live
// once `streaming` is false.
bool AiActivityTile::_isLive(const AiActivityItem &item, bool streaming)
{
    if (!streaming)
        return false;
    switch (item.kind()) {
    case AiActivityKind::fileDiff:
        return item.fileDiff() && item.fileDiff()->isStreaming;
    case AiActivityKind::command:
        return item.command() && _isCommandLive(*item.command());
    case AiActivityKind::status:
        return item.status() && item.status()->isActive;
    case AiActivityKind::explore:
    case AiActivityKind::codeReference:
        return false;
    }
    return false;
}

AiSealedActivityHostWidget::Rezerer AiActivityTile::contentFor(const AiActivityItemPtr &item, bool streaming,
                                                               const QString &messageId,
                                                               const std::optional<QString> &fileLabel)
{
    // Captures copies, because the referenced arguments may be gone when the callback runs.
    return [item, streaming, messageId, fileLabel](QWidget *parent) -> QWidget * {
        if (!item)
            return nullptr;
        // The payload held picks the widget here, not kind() as in _isLive.
        if (const std::optional<AiStatusActivity> &status = item->status())
            return new AiStatusLineWidget(*status, streaming, parent);
        if (const std::optional<AiCommandActivity> &command = item->command())
            return new AiCommandBlockWidget(*command, streaming && _isCommandLive(*command), messageId, item->sealId(),
                                            parent);
        // The key follows the path, not the seal id: "src/a.cpp" gives "file:src/a.cpp", so
        // changes with the same pathHint share it.
        if (const std::optional<AiFileDiffActivity> &change = item->fileDiff())
            return new AiFileDiffBlockWidget(*change, streaming && change->isStreaming, fileLabel, messageId,
                                             QStringLiteral("file:") + change->pathHint, parent);
        // Explore items are slotted in runs, and code references are never drawn.
        return nullptr;
    };
}

} // namespace orvane
