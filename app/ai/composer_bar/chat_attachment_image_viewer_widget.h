#pragma once

#include "app/remote/chat_attachment_preview_source.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

namespace orvane {

class OrvaneModalRoute;

// The attachment preview dialog: the picture of an image attachment (or the
// name of a video) over the dimmed window, closed by its button, the barrier
// or Escape.
class ChatAttachmentImageViewerWidget : public QWidget {
    Q_OBJECT
public:
    ChatAttachmentImageViewerWidget(const ChatAttachmentPreviewSource &source, OrvaneModalRoute *route,
                                    QWidget *parent = nullptr);

    // Opens the dialog over the window of `context`; completes when it closes.
    static QCoro::Task<void> show(QWidget *context, ChatAttachmentPreviewSource source);
    // As show() for a stored attachment that can be previewed; nothing otherwise.
    static QCoro::Task<void> showIfPreviewable(QWidget *context, QString fileName, QString mimeType,
                                               std::optional<QString> storageUrl);

    bool showsPicture() const { return m_showsPicture; }

private:
    bool m_showsPicture = false;
};

} // namespace orvane
