#pragma once

#include "app/ai/controller/ai_turn_binding.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

namespace orvane {

// The files a turn edits, as the controller asks for them. The turn
// runner's area implements it; the runner hands it out. Nothing raises.
class AiTurnFiles {
public:
    virtual ~AiTurnFiles() = default;

    // Pulls changed cloud files into the cloud file cache and the
    // assistant's overlay. While the scope's turn streams and without
    // `flush` they wait in the deferred set (the file open in the editor
    // excepted, at most once a second); `flush` pulls them with every
    // deferred path and empties the set.
    virtual QCoro::Task<void> pullCloudEditIntoWorkspace(TurnScope scope, QStringList paths, bool flush) = 0;
    // While the chat's turn streams, the file the agent edited gets a live
    // diff card in the chat's live reply, computed off the UI thread.
    // Returns at once.
    virtual void ensureLiveFileDiffCardForPath(const QString &chatId, const QString &path) = 0;
};

} // namespace orvane
