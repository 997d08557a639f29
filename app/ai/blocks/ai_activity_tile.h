#pragma once

#include "app/ai/blocks/ai_sealed_activity_host_widget.h"
#include "app/ai/model/ai_activity_item.h"

#include <QString>

#include <optional>

namespace orvane {

// One tile of an activity feed: a status line, a shell command or a file
// change, held in a sealed host so that a finished tile is not made again
// while the reply streams.
class AiActivityTile : public AiSealedActivityHostWidget {
    Q_OBJECT
public:
    AiActivityTile(const AiActivityItemPtr &item, bool streaming, const QString &messageId,
                   const std::optional<QString> &fileLabel, QWidget *parent = nullptr);

    void setItem(const AiActivityItemPtr &item, bool streaming, const QString &messageId,
                 const std::optional<QString> &fileLabel);

    // Whether the tile's activity is still running.
    static bool _isLive(const AiActivityItem &item, bool streaming);
    static bool _isCommandLive(const AiCommandActivity &command) { return command.isRunning; }

private:
    static Rezerer contentFor(const AiActivityItemPtr &item, bool streaming, const QString &messageId,
                              const std::optional<QString> &fileLabel);
};

} // namespace orvane
