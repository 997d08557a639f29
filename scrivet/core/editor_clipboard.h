#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace orvane {

// The system clipboard as plain text.
class EditorClipboard {
public:
    virtual ~EditorClipboard() = default;
    virtual void setText(const QString &text) = 0;
    // None when the clipboard holds no text.
    virtual QCoro::Task<std::optional<QString>> readText() = 0;

    // Over QGuiApplication::clipboard().
    static EditorClipboard &system();
};

} // namespace orvane
