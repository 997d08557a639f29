#pragma once

#include "app/remote/chat_picked_file.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

namespace orvane {

// The desktop's multi-file picker, owned by the window above this folder.
// Registered at start-up.
class ChatFilePicker {
public:
    static constexpr const char *portName = "ChatFilePicker";

    virtual ~ChatFilePicker() = default;

    // The picked files that exist, titled `title`; empty when cancelled,
    // busy or failed.
    virtual QCoro::Task<QList<ChatPickedFile>> pickFiles(QString title) = 0;
};

} // namespace orvane
