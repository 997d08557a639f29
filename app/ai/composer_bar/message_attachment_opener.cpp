/*
 * Sends an attachment either to the preview dialog or to the desktop's launcher. The source's
 * canPreview() decides, and a previewable one never goes on to the launcher from here, even if the
 * dialog shows nothing.
 */
#include "app/ai/composer_bar/message_attachment_opener.h"

#include "app/ai/composer_bar/chat_attachment_image_viewer_widget.h"
#include "app/core/log.h"
#include "app/platform/url_launcher.h"
#include "app/remote/chat_attachment_preview_source.h"

#include <QUrl>

namespace orvane {

QCoro::Task<void> MessageAttachmentOpener::open(QWidget *context, QString fileName, QString mimeType,
                                                QString storageUrl)
{
    ChatAttachmentPreviewSource source;
    source.fileName = fileName;
    source.mimeType = mimeType;
    // An empty link stays unset in the source instead of becoming a present but empty value.
    if (!storageUrl.isEmpty())
        source.storageUrl = storageUrl;
    if (source.canPreview()) {
        QCoro::Task<void> previewing = ChatAttachmentImageViewerWidget::showIfPreviewable(context, source);
        co_await std::move(previewing);
        co_return;
    }
    openLinkOutside(storageUrl, QStringLiteral("MessageAttachmentOpener"));
}

bool MessageAttachmentOpener::openLinkOutside(const QString &storageUrl, const QString &caller)
{
    const QString trimmed = storageUrl.trimmed();
    // Strict mode makes a malformed link invalid, where the tolerant default would try to repair
    // it.
    const QUrl url(trimmed, QUrl::StrictMode);
    if (trimmed.isEmpty() || !url.isValid() || !UrlLauncher::isLaunchable(url)) {
        // Logs the scheme alone, keeping the rest of the link out of the log.
        log(caller + QStringLiteral(".openAttachment: not opened: ") + url.scheme());
        return false;
    }
    return UrlLauncher::launchExternal(url);
}

} // namespace orvane
