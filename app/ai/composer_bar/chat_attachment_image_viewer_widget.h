#pragma once

#include "app/remote/chat_attachment_preview_source.h"

#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QStackedLayout;

namespace orvane {

class OrvaneButton;
class OrvaneModalRoute;

// The attachment preview dialog: an image that zooms and pans, or for a
// video a panel that opens the clip in the desktop's player. Links come from
// messages other members write, so only two kinds are followed: https
// addresses (http to this machine in tests), downloaded and opened through
// the launcher, and "file:" addresses of the embedded file store, read
// through the store. Any other link counts as none.
class ChatAttachmentImageViewerWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr double minZoom = 0.25;
    static constexpr double maxZoom = 8.0;

    enum class LinkKind { none, web, storeFile };
    // What a storage link is to the preview; blanks are no link.
    static LinkKind storageLinkKind(const std::optional<QString> &link);
    // Where the dialog's box stands in a window of `window`: 24 in from its
    // edges and at most 90 % of its width and height, centred.
    static QRect dialogBox(const QSize &window);

    ChatAttachmentImageViewerWidget(const ChatAttachmentPreviewSource &source, OrvaneModalRoute *route,
                                    QWidget *parent = nullptr);
    ~ChatAttachmentImageViewerWidget() override;

    // Opens the dialog over the window of `context`; completes when it closes.
    static QCoro::Task<void> show(QWidget *context, ChatAttachmentPreviewSource source);
    // The same for an image or video with something to show; else nothing.
    static QCoro::Task<void> showIfPreviewable(QWidget *context, ChatAttachmentPreviewSource source);

    // How a local file is handed to the desktop; tests record instead. An
    // empty opener puts the desktop back.
    using LocalFileOpener = std::function<bool(const QUrl &fileUrl)>;
    static void setLocalFileOpenerForTest(LocalFileOpener opener);

    bool showsPicture() const { return !m_image.isNull(); }
    bool isLoading() const { return m_loading; }
    bool isVideo() const { return m_isVideo; }
    // The error view's title, empty when none shows.
    QString errorTitle() const { return m_errorTitle; }
    const QImage &image() const { return m_image; }
    double zoom() const { return m_zoom; }
    // Kept within minZoom..maxZoom.
    void setZoom(double zoom);
    QPointF pan() const { return m_pan; }
    void panBy(const QPointF &delta);
    OrvaneButton *openButton() const { return m_openButton; }
    // The video fallback's button.
    void openExternally();

Q_SIGNALS:
    void loadFinished();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QWidget *buildImageBody();
    QWidget *buildVideoBody();
    void showError(const QString &title);
    void showImageBytes(const QByteArray &bytes);
    static QCoro::Task<void> download(QPointer<ChatAttachmentImageViewerWidget> self, QUrl url);

    ChatAttachmentPreviewSource m_source;
    bool m_isVideo = false;
    bool m_loading = false;
    QString m_errorTitle;
    QImage m_image;
    double m_zoom = 1.0;
    QPointF m_pan;
    std::optional<QPointF> m_dragFrom;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_canvas = nullptr;
    QWidget *m_busy = nullptr;
    QWidget *m_error = nullptr;
    QLabel *m_errorTitleLabel = nullptr;
    OrvaneButton *m_openButton = nullptr;
    QWidget *m_close = nullptr;
    QWidget *m_name = nullptr;
};

} // namespace orvane
