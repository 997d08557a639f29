#include "app/ai/composer_bar/chat_attachment_image_viewer_widget.h"

#include "app/ui/dialog_close_button.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_dialogs.h"
#include "app/ui/orvane_modal_route.h"

#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QVBoxLayout>

namespace orvane {
namespace {

constexpr int kViewerMaxWidth = 960;
constexpr int kViewerMaxHeight = 720;

} // namespace

ChatAttachmentImageViewerWidget::ChatAttachmentImageViewerWidget(const ChatAttachmentPreviewSource &source,
                                                                 OrvaneModalRoute *route, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ChatAttachmentImageViewer"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    auto *header = new QHBoxLayout;
    auto *name = new QLabel(this);
    name->setTextFormat(Qt::PlainText);
    name->setText(source.fileName);
    name->setStyleSheet(QStringLiteral("color: %1;").arg(rgba(OrvaneColors::text).name()));
    header->addWidget(name, 1);
    QPointer<OrvaneModalRoute> owner(route);
    header->addWidget(new DialogCloseButton([owner] {
        if (owner)
            owner->pop();
    }));
    layout->addLayout(header);

    auto *body = new QLabel(this);
    body->setObjectName(QStringLiteral("ChatAttachmentImageViewerBody"));
    body->setAlignment(Qt::AlignCenter);
    body->setTextFormat(Qt::PlainText);
    if (source.isImage() && source.hasLocalPreview()) {
        QImageReader reader(*source.localPath);
        reader.setAutoTransform(true);
        const QImage image = reader.read();
        if (!image.isNull()) {
            body->setPixmap(QPixmap::fromImage(
                image.scaled(kViewerMaxWidth, kViewerMaxHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
            m_showsPicture = true;
        }
    }
    if (!m_showsPicture)
        body->setText(source.isVideo() ? QStringLiteral("Video preview") : QStringLiteral("Preview unavailable"));
    layout->addWidget(body, 1);
    setStyleSheet(QStringLiteral("#ChatAttachmentImageViewer { background: %1; border-radius: 12px; }")
                      .arg(rgba(OrvaneColors::raisedSurface).name()));
}

QCoro::Task<void> ChatAttachmentImageViewerWidget::show(QWidget *context, ChatAttachmentPreviewSource source)
{
    DialogBuilder builder = [source](OrvaneModalRoute *route) -> QWidget * {
        return new ChatAttachmentImageViewerWidget(source, route);
    };
    co_await showAppDialog(context, std::move(builder));
}

QCoro::Task<void> ChatAttachmentImageViewerWidget::showIfPreviewable(QWidget *context, QString fileName,
                                                                     QString mimeType,
                                                                     std::optional<QString> storageUrl)
{
    ChatAttachmentPreviewSource source;
    source.fileName = std::move(fileName);
    source.mimeType = std::move(mimeType);
    source.storageUrl = std::move(storageUrl);
    if (!source.canPreview())
        co_return;
    QCoro::Task<void> showing = show(context, std::move(source));
    co_await std::move(showing);
}

} // namespace orvane
