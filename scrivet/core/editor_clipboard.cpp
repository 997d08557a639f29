#include "scrivet/core/editor_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <qcoro/qcorotimer.h>

namespace orvane {

namespace {

class SystemEditorClipboard final : public EditorClipboard {
public:
    void setText(const QString &text) override
    {
        if (auto *clipboard = QGuiApplication::clipboard())
            clipboard->setText(text);
    }

    QCoro::Task<std::optional<QString>> readText() override
    {
        // Qt answers from its own copy; reading after a turn of the event
        // loop keeps the caller's contract asynchronous, as the platform's is.
        QTimer tick;
        tick.setSingleShot(true);
        tick.start(0);
        co_await tick;
        auto *clipboard = QGuiApplication::clipboard();
        const QMimeData *data = clipboard ? clipboard->mimeData() : nullptr;
        if (!data || !data->hasText())
            co_return std::nullopt;
        co_return data->text();
    }
};

} // namespace

EditorClipboard &EditorClipboard::system()
{
    static SystemEditorClipboard clipboard;
    return clipboard;
}

} // namespace orvane
