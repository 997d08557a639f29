/*
 * Shows one chat attachment in a modal: a picture to zoom and pan, or for a video a note with a
 * button that opens it elsewhere. The constructor picks the body by MIME type. A picture comes
 * from the local preview if there is one, otherwise from a download or the store, depending on the
 * kind of storage link. Fetched bytes end in showImageBytes or showError, which switch between the
 * stacked pages. The canvas reads picture, zoom and pan from the viewer at each paint, so input
 * handlers only change those values and request a repaint.
 */
#include "app/ai/composer_bar/chat_attachment_image_viewer_widget.h"

#include "app/core/http_client.h"
#include "app/core/spawn.h"
#include "app/platform/url_launcher.h"
#include "app/remote/chat_attachment_mime.h"
#include "app/remote/crud_firebase_storage.h"
#include "app/ui/custom_text_size.h"
#include "app/ui/dialog_close_button.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_dialogs.h"
#include "app/ui/orvane_icons.h"
#include "app/ui/orvane_modal_route.h"
#include "app/ui/orvane_shimmer.h"
#include "app/ui/theme_helper.h"

#include <QBuffer>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace orvane {
namespace {

constexpr QRgb kViewerBoxColor = 0xFF1A1A26;
constexpr double kViewerWheelStep = 1.25;

// One opener for the whole process, created on first use and empty until set. Returning a
// reference lets the setter write the same object that openExternally reads.
ChatAttachmentImageViewerWidget::LocalFileOpener &viewerLocalFileOpener()
{
    static ChatAttachmentImageViewerWidget::LocalFileOpener opener;
    return opener;
}

QImage viewerDecode(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer);
    // Photos often store their rotation as metadata, which QImageReader ignores by default;
    // without this they could appear sideways. A failed read gives a null image, which is what the
    // callers test for.
    reader.setAutoTransform(true);
    return reader.read();
}

QLabel *viewerText(const QString &text, double size, QRgb color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // File names are shown through this label, so plain text is forced; otherwise a name
    // containing tags could be rendered as markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    QFont font = label->font();
    // QFont needs a pixel size above zero, and the cast drops fractions: 0.6 would become 0 and is
    // raised to 1.
    font.setPixelSize(std::max(1, int(size)));
    label->setFont(font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, QColor::fromRgba(color));
    label->setPalette(pal);
    return label;
}

// Draws the picture fitted into the box, times the zoom, moved by the pan.
class ViewerImageCanvas final : public QWidget {
public:
    // The viewer is not owned here. It is an ancestor of the canvas in the widget tree, so the
    // pointer stays good for as long as the canvas can paint.
    explicit ViewerImageCanvas(const ChatAttachmentImageViewerWidget *viewer, QWidget *parent)
        : QWidget(parent), m_viewer(viewer)
    {
        setObjectName(QStringLiteral("ChatAttachmentImageCanvas"));
        // Lets the mouse through the canvas, so that wheel and drag events reach the viewer, which
        // holds the zoom and pan.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QImage &image = m_viewer->image();
        // A null image has zero width and height, so this also guards the divisions below.
        if (image.isNull() || width() <= 0 || height() <= 0)
            return;
        // The smaller ratio keeps the whole picture visible. A 2000x1000 image in an 800x600
        // canvas gives min(0.4, 0.6) = 0.4, so it is drawn at 800x400, and at zoom 2 at 1600x800.
        // Small pictures are enlarged by the same rule.
        const double fit = std::min(double(width()) / image.width(), double(height()) / image.height());
        const QSizeF size = QSizeF(image.size()) * fit * m_viewer->zoom();
        const QPointF centre = QPointF(width() / 2.0, height() / 2.0) + m_viewer->pan();
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(centre - QPointF(size.width() / 2, size.height() / 2), size), image);
    }

private:
    const ChatAttachmentImageViewerWidget *m_viewer;
};

} // namespace

ChatAttachmentImageViewerWidget::LinkKind
ChatAttachmentImageViewerWidget::storageLinkKind(const std::optional<QString> &link)
{
    if (!link || link->trimmed().isEmpty())
        return LinkKind::none;
    // Strict mode makes a malformed address invalid, where the default mode would try to repair
    // it.
    const QUrl url(link->trimmed(), QUrl::StrictMode);
    if (!url.isValid())
        return LinkKind::none;
    const QString scheme = url.scheme().toLower();
    // Scheme and host alone are not enough: the address must also satisfy
    // HttpClient::isSecureOrLoopback. One that fails falls through and ends as no link at all.
    if ((scheme == QLatin1String("https") || scheme == QLatin1String("http")) && !url.host().isEmpty() &&
        HttpClient::isSecureOrLoopback(url))
        return LinkKind::web;
    // Whether the file lies inside the store's folder is the store's to say.
    if (scheme == QLatin1String("file"))
        return LinkKind::storeFile;
    return LinkKind::none;
}

void ChatAttachmentImageViewerWidget::setLocalFileOpenerForTest(LocalFileOpener opener)
{
    viewerLocalFileOpener() = std::move(opener);
}

ChatAttachmentImageViewerWidget::ChatAttachmentImageViewerWidget(const ChatAttachmentPreviewSource &source,
                                                                 OrvaneModalRoute *route, QWidget *parent)
    : QWidget(parent), m_source(source), m_isVideo(ChatAttachmentMime::isVideoMime(source.mimeType))
{
    setObjectName(QStringLiteral("ChatAttachmentImageViewer"));
    // A QWidget subclass does not paint a style sheet background without this attribute. The id
    // selector below keeps the box colour and rounding off the child widgets.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#ChatAttachmentImageViewer { background: %1; border-radius: 12px; }")
                      .arg(QColor::fromRgba(kViewerBoxColor).name()));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_isVideo ? buildVideoBody() : buildImageBody(), 1);

    // The close button and the name float over the body.
    QPointer<OrvaneModalRoute> owner(route);
    // The guarded pointer covers both a viewer built without a route and a route destroyed before
    // the click.
    auto *close = new DialogCloseButton(
        [owner] {
            if (owner)
                owner->pop();
        },
        true, QStringLiteral("Close"), 32, 18, QStringLiteral("close"), this);
    close->setObjectName(QStringLiteral("ChatAttachmentImageViewerClose"));
    close->raise();
    m_close = close;
    auto *name = viewerText(source.fileName, CustomTextSize::size10(this), OrvaneColors::text, this);
    name->setObjectName(QStringLiteral("ChatAttachmentImageViewerName"));
    name->setWordWrap(false);
    name->setStyleSheet(QStringLiteral("background: rgba(0,0,0,140); border-radius: 8px; padding: 4px 8px;"));
    // The name is in no layout, so it has to take its size from its text here; resizeEvent only
    // moves it.
    name->adjustSize();
    name->raise();
    m_name = name;
}

void ChatAttachmentImageViewerWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Neither floating widget is in the layout, so both are placed again at every resize. In a
    // viewer 800 wide, a button 32 wide lands at x = 758, leaving a margin of 10.
    m_close->move(width() - m_close->width() - 10, 10);
    m_name->move(12, height() - m_name->height() - 12);
}

ChatAttachmentImageViewerWidget::~ChatAttachmentImageViewerWidget() = default;

QWidget *ChatAttachmentImageViewerWidget::buildImageBody()
{
    auto *body = new QWidget(this);
    m_stack = new QStackedLayout(body);
    m_stack->setStackingMode(QStackedLayout::StackOne);
    m_canvas = new ViewerImageCanvas(this, body);
    // The first page added to a stacked layout becomes the current one. A local preview relies on
    // this, as it never selects the canvas itself.
    m_stack->addWidget(m_canvas);

    auto *busyHost = new QWidget(body);
    auto *busyLayout = new QVBoxLayout(busyHost);
    auto *busyBox = new QWidget(busyHost);
    busyBox->setFixedSize(24, 24);
    auto *busyBoxLayout = new QVBoxLayout(busyBox);
    busyBoxLayout->setContentsMargins(4, 4, 4, 4);
    m_busy = new OrvaneBusyMark(16, busyBox);
    m_busy->setObjectName(QStringLiteral("ChatAttachmentImageViewerBusy"));
    busyBoxLayout->addWidget(m_busy);
    busyLayout->addWidget(busyBox, 0, Qt::AlignCenter);
    m_stack->addWidget(busyHost);

    m_error = new QWidget(body);
    m_error->setObjectName(QStringLiteral("ChatAttachmentImageViewerError"));
    auto *errorLayout = new QVBoxLayout(m_error);
    errorLayout->addStretch(1);
    auto *icon = new QLabel(m_error);
    icon->setTextFormat(Qt::PlainText);
    icon->setPixmap(OrvaneIcons::pixmap(QStringLiteral("broken_image"), 40, QColor::fromRgba(OrvaneColors::mutedText)));
    icon->setAlignment(Qt::AlignCenter);
    errorLayout->addWidget(icon);
    m_errorTitleLabel = viewerText(QString(), CustomTextSize::size12(this), OrvaneColors::text, m_error);
    errorLayout->addWidget(m_errorTitleLabel);
    errorLayout->addWidget(viewerText(m_source.fileName, CustomTextSize::size11(this), OrvaneColors::mutedText, m_error));
    errorLayout->addStretch(1);
    m_stack->addWidget(m_error);

    // Loading starts only now because showError needs the stack and the error page to exist. A
    // local preview wins over any storage link and is read at once, during construction.
    if (m_source.hasLocalPreview()) {
        QImageReader reader(*m_source.localPath);
        reader.setAutoTransform(true);
        m_image = reader.read();
        if (m_image.isNull())
            showError(QStringLiteral("Could not load image"));
        return body;
    }
    switch (storageLinkKind(m_source.storageUrl)) {
    case LinkKind::web:
        // The busy state is set before the download is spawned. A QCoro task runs straight away up
        // to its first suspension, so a quick failure could already have shown the error page, and
        // setting the busy page afterwards would cover it for good.
        m_loading = true;
        m_stack->setCurrentWidget(busyHost);
        spawn(download(QPointer<ChatAttachmentImageViewerWidget>(this), QUrl(m_source.storageUrl->trimmed())),
              QStringLiteral("ChatAttachmentImageViewerWidget.download"));
        break;
    case LinkKind::storeFile: {
        // The store is asked directly, without the busy page, and the result is shown before the
        // constructor goes on. An absent value means the object could not be had.
        const std::optional<QByteArray> bytes =
            CRUDFirebaseStorage::instance().readUploadedObject(m_source.storageUrl->trimmed());
        if (bytes)
            showImageBytes(*bytes);
        else
            showError(QStringLiteral("Could not load image"));
        break;
    }
    case LinkKind::none:
        // With nothing to load from, the message differs from the one for a load that was tried
        // and failed.
        showError(QStringLiteral("Image unavailable"));
        break;
    }
    return body;
}

QWidget *ChatAttachmentImageViewerWidget::buildVideoBody()
{
    auto *body = new QWidget(this);
    body->setObjectName(QStringLiteral("ChatAttachmentVideoFallback"));
    auto *column = new QVBoxLayout(body);
    column->addStretch(1);
    auto *icon = new QLabel(body);
    icon->setTextFormat(Qt::PlainText);
    icon->setPixmap(OrvaneIcons::pixmap(QStringLiteral("videocam"), 40, QColor::fromRgba(OrvaneColors::mutedText)));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    column->addWidget(viewerText(QStringLiteral("Video preview is not available on this platform"),
                                 CustomTextSize::size12(this), OrvaneColors::text, body));
    column->addWidget(viewerText(m_source.fileName, CustomTextSize::size11(this), OrvaneColors::mutedText, body));
    m_openButton = new OrvaneButton(QStringLiteral("Open in default player"), ThemeHelper::orvaneFilledButtonStyle(),
                                    body);
    connect(m_openButton, &QAbstractButton::clicked, this, [this] { openExternally(); });
    column->addWidget(m_openButton, 0, Qt::AlignCenter);
    column->addStretch(1);
    return body;
}

void ChatAttachmentImageViewerWidget::openExternally()
{
    // The attachment's own file, or an https address; a link to anything
    // else is never handed to the desktop.
    if (m_source.hasLocalPreview()) {
        const QUrl file = QUrl::fromLocalFile(m_source.localPath->trimmed());
        // An opener that has been set takes the place of the desktop call, so the file address can
        // be observed without starting another program.
        if (const LocalFileOpener &opener = viewerLocalFileOpener())
            opener(file);
        else
            QDesktopServices::openUrl(file);
        return;
    }
    if (storageLinkKind(m_source.storageUrl) != LinkKind::web)
        return;
    const QUrl url(m_source.storageUrl->trimmed());
    // Counting as a web link is not sufficient to leave the app; UrlLauncher has to accept the
    // address as well.
    if (UrlLauncher::isLaunchable(url))
        UrlLauncher::launchExternal(url);
}

// Also ends the loading state and drops any picture, so the flags agree with the page shown. The
// null checks matter for the video body, which builds neither the stack nor the error label.
void ChatAttachmentImageViewerWidget::showError(const QString &title)
{
    m_loading = false;
    m_image = QImage();
    m_errorTitle = title;
    if (m_errorTitleLabel)
        m_errorTitleLabel->setText(title);
    if (m_stack)
        m_stack->setCurrentWidget(m_error);
}

// Decodes before changing any state, so bytes that are no readable picture take the same path as a
// failed load. The stack and canvas are used unchecked, so this may be called only for an image
// body; both callers are reached only from there.
void ChatAttachmentImageViewerWidget::showImageBytes(const QByteArray &bytes)
{
    const QImage image = viewerDecode(bytes);
    if (image.isNull()) {
        showError(QStringLiteral("Could not load image"));
        return;
    }
    m_loading = false;
    m_errorTitle.clear();
    m_image = image;
    m_stack->setCurrentWidget(m_canvas);
    m_canvas->update();
}

// The viewer can be closed while the request runs, so it is passed as a guarded pointer and not
// touched until the check after the wait. Both parameters are copies held by the coroutine.
QCoro::Task<void> ChatAttachmentImageViewerWidget::download(QPointer<ChatAttachmentImageViewerWidget> self, QUrl url)
{
    HttpRequest request;
    request.url = url;
    request.followRedirects = true;
    std::optional<HttpResponse> response;
    try {
        QCoro::Task<HttpResponse> sending = HttpClient::send(request);
        response = co_await std::move(sending);
    } catch (...) {
        response.reset();
    }
    if (!self)
        co_return;
    if (response && response->isSuccess())
        self->showImageBytes(response->body);
    else
        self->showError(QStringLiteral("Could not load image"));
    // Emitted after success and failure alike, once the matching page is showing. Local and store
    // pictures never get here, so they do not send it.
    Q_EMIT self->loadFinished();
}

void ChatAttachmentImageViewerWidget::setZoom(double zoom)
{
    // The pan is left alone, and the canvas adds it to the box centre before scaling, so a moved
    // picture grows and shrinks around its own middle.
    m_zoom = std::clamp(zoom, minZoom, maxZoom);
    if (m_canvas)
        m_canvas->update();
}

void ChatAttachmentImageViewerWidget::panBy(const QPointF &delta)
{
    // The pan is in widget pixels and is not multiplied by the zoom, so dragging by 10 moves the
    // picture by 10 at any zoom.
    m_pan += delta;
    if (m_canvas)
        m_canvas->update();
}

void ChatAttachmentImageViewerWidget::wheelEvent(QWheelEvent *event)
{
    if (!showsPicture())
        return QWidget::wheelEvent(event);
    // Qt reports 120 units for a usual wheel notch, and finer devices send less. One notch up
    // multiplies the zoom by 1.25 and one down divides it by the same, returning to the start
    // unless a limit was hit. A step of 30 units is a quarter notch, about 1.057, and four of them
    // add up to a full one.
    const double notches = event->angleDelta().y() / 120.0;
    setZoom(m_zoom * std::pow(kViewerWheelStep, notches));
    event->accept();
}

void ChatAttachmentImageViewerWidget::mousePressEvent(QMouseEvent *event)
{
    if (showsPicture() && event->button() == Qt::LeftButton) {
        // A stored position doubles as the sign that a drag is under way; mouseMoveEvent does
        // nothing of its own without it.
        m_dragFrom = event->position();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void ChatAttachmentImageViewerWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragFrom)
        return QWidget::mouseMoveEvent(event);
    panBy(event->position() - *m_dragFrom);
    // The start moves along so that each event adds only the newest step. Pressing at 100 and
    // moving to 110 and then 125 pans by 10 and 15, 25 in all; with a fixed start the second event
    // would add 25 again and the picture would run ahead of the pointer.
    m_dragFrom = event->position();
}

void ChatAttachmentImageViewerWidget::mouseReleaseEvent(QMouseEvent *event)
{
    m_dragFrom.reset();
    QWidget::mouseReleaseEvent(event);
}

QRect ChatAttachmentImageViewerWidget::dialogBox(const QSize &window)
{
    constexpr int inset = 24;
    // Takes nine tenths of the window but leaves at least 24 pixels on each side. A 1000x800
    // window gives 900x720 at (50, 40). Below 480 the margin decides: a width of 200 gives 152,
    // not 180. Under 48 the margins no longer fit, and the size stops at 0 instead of going
    // negative.
    const int width = std::max(0, std::min(int(window.width() * 0.9), window.width() - 2 * inset));
    const int height = std::max(0, std::min(int(window.height() * 0.9), window.height() - 2 * inset));
    return QRect((window.width() - width) / 2, (window.height() - height) / 2, width, height);
}

QCoro::Task<void> ChatAttachmentImageViewerWidget::show(QWidget *context, ChatAttachmentPreviewSource source)
{
    DialogBuilder builder = [source](OrvaneModalRoute *route) -> QWidget * {
        // The route sizes the viewer through this callback, which uses only the window's size and
        // ignores the content widget. The builder has its own copy of the source, apart from this
        // coroutine's parameter.
        route->setPlacement([](const QSize &window, const QWidget *) { return dialogBox(window); });
        return new ChatAttachmentImageViewerWidget(source, route);
    };
    AppDialogOptions options;
    options.barrierColor = QColor::fromRgba(0x731A1A26);
    co_await showAppDialog(context, std::move(builder), options);
}

QCoro::Task<void> ChatAttachmentImageViewerWidget::showIfPreviewable(QWidget *context,
                                                                     ChatAttachmentPreviewSource source)
{
    // A source with nothing to preview finishes at once, with no dialog; otherwise the caller
    // waits for as long as show does.
    if (!source.canPreview())
        co_return;
    QCoro::Task<void> showing = show(context, std::move(source));
    co_await std::move(showing);
}

} // namespace orvane
