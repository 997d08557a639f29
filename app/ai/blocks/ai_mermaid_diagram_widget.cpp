/*
 * Shows mermaid source as a boxed picture, or as plain text when it cannot be drawn, and requests
 * the SVG from the shared MermaidDiagramRenderer only while the widget stands in view. build()
 * creates the child widgets, and rebuild() brings them in line with the current error, SVG,
 * height, zoom and hover state. Show, move and resize lead one frame later to
 * syncWebviewViewportVisibility(), while scrolling leads straight to onAncestorScroll(); both
 * first build a box that was still waiting, then start or cancel the render. The renderer answers
 * through listeners, whose messages change the state and end in rebuild().
 */
#include "app/ai/blocks/ai_mermaid_diagram_widget.h"

#include "app/ai/blocks/ai_code_block_box.h"
#include "app/ai/blocks/mermaid_diagram_renderer.h"
#include "app/ai/blocks/mermaid_svg_picture.h"
#include "app/ai/blocks/mermaid_webview_helper.h"
#include "app/ai/blocks/mermaid_zoom_surface.h"
#include "app/ai/controller/ai_ide_port.h"
#include "app/ai/markup/mermaid_diagram_helper.h"
#include "app/core/after_frame.h"
#include "app/core/app_container.h"
#include "app/core/clock.h"
#include "app/ui/custom_text_size.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_icons.h"
#include "app/ui/orvane_scroll_controller.h"
#include "app/ui/orvane_scroll_position.h"
#include "app/ui/orvane_scrollable.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {

constexpr const char *kMermaidUnavailableText = "Diagram preview is not available on this platform.";
constexpr const char *kMermaidEngineFailedText = "Failed to load diagram engine.";
constexpr QRgb kMermaidBoxColor = 0xFF11121A;

AiCodeBlockBox *makeMermaidSourceBox(const QString &code, int maxHeight, QWidget *parent)
{
    AiCodeBlockBox::Look look;
    look.fontSize = CustomTextSize::size13(parent) * 0.92;
    look.textColor = rgba(OrvaneColors::mutedText);
    look.background = QColor::fromRgba(kMermaidBoxColor);
    // A limit of zero or below becomes one pixel.
    look.maxHeight = std::max(1, maxHeight);
    return new AiCodeBlockBox(code, look, parent);
}

QLabel *makeMermaidIcon(const QString &name, QRgb color, QWidget *parent)
{
    auto *icon = new QLabel(parent);
    icon->setPixmap(OrvaneIcons::pixmap(name, 16, QColor::fromRgba(color), parent->devicePixelRatioF()));
    // The 18 pixels, here and on the header's own icon, are counted in unDrawnHeight().
    icon->setFixedSize(18, 18);
    icon->setAlignment(Qt::AlignCenter);
    return icon;
}

QToolButton *makeMermaidZoomButton(const QString &icon, const QString &label, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setFont(OrvaneIcons::font(16));
    button->setText(QString(OrvaneIcons::glyph(icon)));
    button->setToolTip(label);
    // The button's text is a glyph of the icon font, which says nothing to a screen reader, so the
    // label is given as its name.
    button->setAccessibleName(label);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        QStringLiteral("color: %1;").arg(QColor::fromRgba(OrvaneColors::mutedText).name(QColor::HexArgb)));
    return button;
}

// The lengths of the two transformed unit axes, the larger one taken; a rotation does not change
// them. A scale of 2 by 1.5 gives 2.
double mermaidLargestAxisScale(const QTransform &transform)
{
    return std::max(std::hypot(transform.m11(), transform.m12()), std::hypot(transform.m21(), transform.m22()));
}

} // namespace

// Only decides whether to wait and builds the first content. The scroll area is looked up again in
// showEvent(), which is also what starts the first visibility check, so no render is requested
// from here.
AiMermaidDiagramWidget::AiMermaidDiagramWidget(const QString &source, const AiMermaidDiagramSettings &settings,
                                               QWidget *parent)
    : QWidget(parent), m_source(source), m_settings(settings)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (m_settings.fillParent)
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // A long reply holds hundreds of diagrams, most of them far from the
    // viewport; each box is a score of widgets, so only the ones the user
    // comes near are built.
    for (QWidget *up = parent; up && !m_waitingForView; up = up->parentWidget()) {
        // Inside a scroll area the box waits until it comes near the viewport. With fillParent it
        // never waits, whatever stands above it.
        if (auto *area = qobject_cast<QAbstractScrollArea *>(up); area && area->viewport()->isAncestorOf(this))
            m_waitingForView = !m_settings.fillParent;
    }
    build();
}

AiMermaidDiagramWidget::~AiMermaidDiagramWidget()
{
    // Both are ended while the members their callbacks use still exist; the QObject base would
    // drop the connection only after those are gone.
    QObject::disconnect(m_scrollConnection);
    m_render.cancel();
}

// The order matters: the old render is cancelled first, then the state is cleared, because build()
// ends in rebuild(), which would otherwise show the old error or an empty picture page for the new
// source. A widget still waiting for the viewport goes on waiting with the new source.
void AiMermaidDiagramWidget::setSource(const QString &source)
{
    if (source == m_source)
        return;
    m_source = source;
    releaseController();
    resetDrawnState();
    build();
    if (m_drawable)
        scheduleVisibilitySync();
}

void AiMermaidDiagramWidget::resetDrawnState()
{
    m_hasError = false;
    m_errorMessage.reset();
    m_extractedSvg.reset();
    m_height = kMinHeight;
    m_zoom = 1.0;
    m_transform = QTransform();
}

QString AiMermaidDiagramWidget::headerTitle() const
{
    return m_hasError ? QStringLiteral("Diagram render failed") : QStringLiteral("Flow diagram");
}

// Starts from nothing each time and ends in one of three forms: the text fallback, the
// placeholder, or the full box. Only the full box sets m_box, and rebuild() does nothing without
// it.
void AiMermaidDiagramWidget::build()
{
    delete std::exchange(m_textFallback, nullptr);
    delete std::exchange(m_box, nullptr);
    delete std::exchange(m_placeholder, nullptr);
    // These widgets were children of the box and went with it, so their pointers are cleared by
    // hand before one of the early returns can leave them dangling.
    m_headerIcon = m_headerTitle = m_openHint = m_busy = m_errorText = nullptr;
    m_errorSource = nullptr;
    m_zoomControls = m_plain = m_errorPage = nullptr;
    m_zoomIn = m_zoomOut = m_zoomChip = nullptr;
    m_area = nullptr;
    m_picture = nullptr;
    m_zoomSurface = nullptr;

    // Whether it can be drawn is judged on the source as given, while the renderer, the error page
    // and the editor preview get the sanitized text.
    m_sanitized = MermaidDiagramHelper::sanitizeSource(m_source);
    m_drawable = MermaidDiagramHelper::isRenderableSource(m_source);
    setCursor(Qt::ArrowCursor);
    setAccessibleName(QString());
    // Text is cheap, so it is shown at once even when the widget is waiting for the viewport. With
    // m_drawable false no visibility sync is scheduled, no render starts, and hover and clicks do
    // nothing.
    if (!m_drawable) {
        m_textFallback = makeMermaidSourceBox(m_source.trimmed(), m_settings.maxHeight, this);
        m_textFallback->setObjectName(QStringLiteral("mermaidTextFallback"));
        layout()->addWidget(m_textFallback);
        return;
    }
    if (m_waitingForView) {
        m_placeholder = new QWidget(this);
        m_placeholder->setObjectName(QStringLiteral("mermaidWaiting"));
        m_placeholder->setFixedHeight(unDrawnHeight());
        layout()->addWidget(m_placeholder);
        return;
    }

    m_box = new QWidget(this);
    m_box->setObjectName(QStringLiteral("mermaidBox"));
    m_box->setAttribute(Qt::WA_StyledBackground);
    m_box->setStyleSheet(QStringLiteral("#mermaidBox { background: %1; border: 1px solid %2; border-radius: 10px; }")
                             .arg(QColor::fromRgba(kMermaidBoxColor).name(QColor::HexArgb),
                                  QColor::fromRgba(OrvaneColors::hairline).name(QColor::HexArgb)));
    auto *column = new QVBoxLayout(m_box);
    // One pixel on each side keeps the children off the outline. unDrawnHeight() counts this
    // margin and the header's top and bottom 6, so a change here has to be made there too.
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);

    auto *header = new QWidget(m_box);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(10, 6, 8, 6);
    row->setSpacing(6);
    m_headerIcon = new QLabel(header);
    m_headerIcon->setFixedSize(18, 18);
    row->addWidget(m_headerIcon);
    m_headerTitle = new QLabel(header);
    m_headerTitle->setObjectName(QStringLiteral("mermaidHeaderTitle"));
    m_headerTitle->setTextFormat(Qt::PlainText);
    m_headerTitle->setStyleSheet(
        QStringLiteral("color: %1;").arg(QColor::fromRgba(OrvaneColors::mutedText).name(QColor::HexArgb)));
    row->addWidget(m_headerTitle);
    row->addStretch(1);

    m_zoomControls = new QWidget(header);
    auto *zoomRow = new QHBoxLayout(m_zoomControls);
    zoomRow->setContentsMargins(0, 0, 0, 0);
    zoomRow->setSpacing(2);
    m_zoomOut = makeMermaidZoomButton(QStringLiteral("zoom_out"), QStringLiteral("Zoom out"), m_zoomControls);
    m_zoomOut->setObjectName(QStringLiteral("mermaidZoomOut"));
    m_zoomChip = new QToolButton(m_zoomControls);
    m_zoomChip->setObjectName(QStringLiteral("mermaidZoomChip"));
    m_zoomChip->setMinimumSize(44, 28);
    m_zoomChip->setToolTip(QStringLiteral("Reset zoom to 100%"));
    m_zoomChip->setAutoRaise(true);
    m_zoomChip->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(OrvaneColors::text).name(QColor::HexArgb)));
    m_zoomIn = makeMermaidZoomButton(QStringLiteral("zoom_in"), QStringLiteral("Zoom in"), m_zoomControls);
    m_zoomIn->setObjectName(QStringLiteral("mermaidZoomIn"));
    zoomRow->addWidget(m_zoomOut);
    zoomRow->addWidget(m_zoomChip);
    zoomRow->addWidget(m_zoomIn);
    connect(m_zoomOut, &QToolButton::clicked, this, [this] { setZoom(MermaidWebviewHelper::zoomOut(m_zoom)); });
    connect(m_zoomIn, &QToolButton::clicked, this, [this] { setZoom(MermaidWebviewHelper::zoomIn(m_zoom)); });
    // The chip also drops the panning, which the two buttons beside it keep.
    connect(m_zoomChip, &QToolButton::clicked, this, [this] { setZoom(1.0, true); });
    row->addWidget(m_zoomControls);
    m_openHint = makeMermaidIcon(QStringLiteral("open_in_new"), OrvaneColors::accent, header);
    m_openHint->setObjectName(QStringLiteral("mermaidOpenHint"));
    row->addWidget(m_openHint);
    column->addWidget(header);

    m_area = new QStackedWidget(m_box);
    m_busy = new QLabel(m_area);
    m_busy->setObjectName(QStringLiteral("mermaidBusy"));
    m_busy->setAlignment(Qt::AlignCenter);
    m_busy->setPixmap(OrvaneIcons::pixmap(QStringLiteral("hourglass_empty"), 18,
                                          QColor::fromRgba(OrvaneColors::faintText), devicePixelRatioF()));
    m_area->addWidget(m_busy);
    m_picture = new MermaidSvgPicture(m_area);
    m_picture->setObjectName(QStringLiteral("mermaidPicture"));
    m_area->addWidget(m_picture);
    m_zoomSurface = new MermaidZoomSurface(m_area);
    m_zoomSurface->setObjectName(QStringLiteral("mermaidZoomSurface"));
    connect(m_zoomSurface, &MermaidZoomSurface::userTransformChanged, this, [this] { onTransformChanged(); });
    m_area->addWidget(m_zoomSurface);
    m_errorPage = new QWidget(m_area);
    auto *errorColumn = new QVBoxLayout(m_errorPage);
    errorColumn->setContentsMargins(10, 4, 10, 10);
    errorColumn->setSpacing(6);
    m_errorText = new QLabel(m_errorPage);
    m_errorText->setObjectName(QStringLiteral("mermaidErrorText"));
    m_errorText->setTextFormat(Qt::PlainText);
    m_errorText->setWordWrap(true);
    m_errorText->setStyleSheet(
        QStringLiteral("color: %1;").arg(QColor::fromRgba(OrvaneColors::amber).name(QColor::HexArgb)));
    errorColumn->addWidget(m_errorText);
    // With fillParent the source gets a limit so high that the page's room decides, not maxHeight.
    m_errorSource = makeMermaidSourceBox(m_sanitized, m_settings.fillParent ? 100000 : m_settings.maxHeight, m_errorPage);
    m_errorSource->setObjectName(QStringLiteral("mermaidErrorSource"));
    errorColumn->addWidget(m_errorSource, 1);
    m_area->addWidget(m_errorPage);
    column->addWidget(m_area, m_settings.fillParent ? 1 : 0);

    layout()->addWidget(m_box);
    if (m_settings.openInEditor) {
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(QStringLiteral("Open in Code"));
    }
    m_zoomSurface->setUserTransform(m_transform);
    rebuild();
}

// Can be called at any time and as often as needed: it creates nothing and derives each visible
// detail from the members.
void AiMermaidDiagramWidget::rebuild()
{
    if (!m_box)
        return;
    m_headerTitle->setText(headerTitle());
    m_headerIcon->setPixmap(OrvaneIcons::pixmap(m_hasError ? QStringLiteral("broken_image") : QStringLiteral("account_tree"),
                                                16, QColor::fromRgba(m_hasError ? OrvaneColors::amber : OrvaneColors::mutedText),
                                                devicePixelRatioF()));
    const bool zoomMode = m_settings.interactiveZoom;
    const bool showZoom = zoomMode && !m_hasError && m_extractedSvg.has_value();
    m_zoomControls->setVisible(showZoom);
    // The thousandth of slack absorbs rounding: at 0.25 zooming out is off, and at 4.0 zooming in
    // is off, even if the stored value is slightly beside the limit.
    m_zoomOut->setEnabled(m_zoom > 0.251);
    m_zoomIn->setEnabled(m_zoom < 3.999);
    m_zoomChip->setText(MermaidWebviewHelper::formatZoomPercent(m_zoom));
    // The hint gives way to the zoom controls, so the two never show together.
    m_openHint->setVisible(!showZoom && m_settings.openInEditor && m_hovered);

    // An error wins over an SVG, and with neither the busy page stays. `fixed` is the height of
    // the area, where -1 lets the error page take the height its text needs.
    QWidget *page = m_busy;
    int fixed = static_cast<int>(kMinHeight);
    if (m_hasError) {
        page = m_errorPage;
        const QString text = m_errorMessage.value_or(QString());
        m_errorText->setText(text);
        m_errorText->setVisible(!text.trimmed().isEmpty());
        fixed = -1;
    } else if (m_extractedSvg && zoomMode) {
        page = m_zoomSurface;
        // In zoom mode m_height stays at kMinHeight, because applyMeasuredHeight() turns measured
        // heights away there.
        fixed = static_cast<int>(std::max(m_height, kZoomMinHeight));
    } else if (m_extractedSvg) {
        page = m_picture;
        fixed = static_cast<int>(std::lround(m_height));
    }
    m_area->setCurrentWidget(page);
    if (m_settings.fillParent || fixed < 0) {
        // setFixedHeight() sets both the minimum and the maximum, so both have to be released
        // again when the area goes from a picture to the error page.
        m_area->setMinimumHeight(0);
        m_area->setMaximumHeight(QWIDGETSIZE_MAX);
    } else {
        m_area->setFixedHeight(fixed);
    }
    updateGeometry();
}

void AiMermaidDiagramWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    watchScrollAncestor();
    scheduleVisibilitySync();
}

void AiMermaidDiagramWidget::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    scheduleVisibilitySync();
}

void AiMermaidDiagramWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    scheduleVisibilitySync();
}

// Finds the nearest scroll area that holds this widget inside its viewport; a widget placed
// elsewhere in the area, such as beside the scroll bar, does not count. It runs at each show, so a
// widget moved to another list follows that list's bar from then on. With no area found, the old
// connection is dropped and m_scrollArea becomes null.
void AiMermaidDiagramWidget::watchScrollAncestor()
{
    QAbstractScrollArea *found = nullptr;
    for (QWidget *up = parentWidget(); up; up = up->parentWidget()) {
        if (auto *area = qobject_cast<QAbstractScrollArea *>(up); area && area->viewport()->isAncestorOf(this)) {
            found = area;
            break;
        }
    }
    if (found == m_scrollArea)
        return;
    QObject::disconnect(m_scrollConnection);
    m_scrollArea = found;
    if (found) {
        m_scrollConnection =
            connect(found->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { onAncestorScroll(); });
    }
}

// Waits for the frame so that the check sees the geometry after layout. The flag folds a burst of
// show, move and resize events into a single check, and it is cleared before the check so that
// events caused by the check can book another.
void AiMermaidDiagramWidget::scheduleVisibilitySync()
{
    if (m_syncPending || !m_drawable)
        return;
    m_syncPending = true;
    QPointer<AiMermaidDiagramWidget> self(this);
    afterFrame(this, [self] {
        if (!self)
            return;
        self->m_syncPending = false;
        self->syncWebviewViewportVisibility();
    });
}

// The placeholder takes this height so that putting the box in its place does not shift the
// content below. With a font 16 pixels high the header is 6 + 18 + 6 = 30, and the whole is
// kMinHeight + 32.
int AiMermaidDiagramWidget::unDrawnHeight() const
{
    // The built box before its first drawing: its outline, the header row
    // (margins around the title or an 18-pixel icon) and the busy area.
    const int header = 6 + std::max(18, QFontMetrics(font()).height()) + 6;
    return 1 + header + static_cast<int>(kMinHeight) + 1;
}

// Gives nothing when the widget or the viewport cannot be seen, which both callers answer with
// false. A visible widget outside a scroll area counts as in view. Otherwise `top` is relative to
// the viewport and negative once the widget has begun to leave at the top.
std::optional<AiMermaidDiagramWidget::ViewportPlace> AiMermaidDiagramWidget::viewportPlace() const
{
    if (!isVisible())
        return std::nullopt;
    if (!m_scrollArea)
        return ViewportPlace{};
    QWidget *viewport = m_scrollArea->viewport();
    if (!viewport->isVisible() || viewport->height() <= 0)
        return std::nullopt;
    return ViewportPlace{true, mapTo(viewport, QPoint(0, 0)).y(), viewport->height()};
}

// The margin reaches kBuildMargin pixels above and below the viewport, so a box is built shortly
// before it scrolls in.
bool AiMermaidDiagramWidget::isNearScrollViewport() const
{
    const std::optional<ViewportPlace> place = viewportPlace();
    if (!place || !place->inScrollArea)
        return place.has_value();
    return place->top + height() >= -kBuildMargin && place->top <= place->viewportHeight + kBuildMargin;
}

// True when the real content exists. On false the callers stop, as there is no box to update and
// no render to start yet.
bool AiMermaidDiagramWidget::buildWhenNear()
{
    if (!m_waitingForView)
        return true;
    if (!isNearScrollViewport())
        return false;
    // Cleared first, or build() would put the placeholder back. Nothing sets it again, so a box
    // once built stays when it is scrolled away.
    m_waitingForView = false;
    build();
    return true;
}

// A widget that fits must be wholly inside, give or take a pixel: in a viewport of 600, one 200
// high counts with its top from -1 to 401. One that is taller than the viewport could never pass
// that test, so for it more than a pixel in view is enough: at 900 high, a top of -898 still
// counts and -899 does not.
bool AiMermaidDiagramWidget::isFullyInsideNearestScrollViewport() const
{
    if (width() <= 0 || height() <= 0)
        return false;
    const std::optional<ViewportPlace> place = viewportPlace();
    if (!place || !place->inScrollArea)
        return place.has_value();
    const double top = place->top;
    const double bottom = top + height();
    const double visible = place->viewportHeight;
    if (height() > visible + 1)
        return bottom > 1 && top < visible - 1;
    return top >= -1 && bottom <= visible + 1;
}

void AiMermaidDiagramWidget::syncWebviewViewportVisibility()
{
    if (!buildWhenNear())
        return;
    const bool inside = isFullyInsideNearestScrollViewport();
    if (inside != m_inViewport) {
        m_inViewport = inside;
        rebuild();
    }
    ensureControllerForViewport(inside);
}

// Unlike the sync after a frame this acts at once on every scroll step. Hover is dropped because
// the content moves under a pointer that stands still; enterEvent() can set it again.
void AiMermaidDiagramWidget::onAncestorScroll()
{
    if (!buildWhenNear())
        return;
    const bool inside = isFullyInsideNearestScrollViewport();
    if (m_hovered || inside != m_inViewport) {
        m_hovered = false;
        m_inViewport = inside;
        rebuild();
    }
    ensureControllerForViewport(inside);
}

// Leaving the view cancels a render still under way, and coming back requests it anew. A finished
// SVG is kept, so it is not drawn twice, and an error is not retried by scrolling; setSource()
// clears both.
void AiMermaidDiagramWidget::ensureControllerForViewport(bool inside)
{
    if (!inside) {
        releaseController();
        return;
    }
    if (!m_render.isActive() && m_drawable && !m_hasError && !m_extractedSvg)
        initController();
}

void AiMermaidDiagramWidget::releaseController() { m_render.cancel(); }

void AiMermaidDiagramWidget::initController()
{
    releaseController();
    if (!MermaidWebviewHelper::isEmbeddedWebViewAvailable()) {
        enterUnavailable();
        return;
    }
    // Each request gets its own number, and the listeners below compare it, so an answer to an
    // earlier request cannot change the state of a later one.
    ++m_renderGeneration;
    QPointer<AiMermaidDiagramWidget> self(this);
    const int generation = m_renderGeneration;
    MermaidDiagramRenderer::Listener listener;
    const auto current = [self, generation] { return self && self->m_renderGeneration == generation; };
    listener.height = [self, current](const QString &message) {
        if (current())
            self->onHeightMessage(message);
    };
    listener.error = [self, current](const QString &message) {
        if (current())
            self->onErrorMessage(message);
    };
    listener.svg = [self, current](const QString &message) {
        if (current())
            self->onSvgMessage(message);
    };
    listener.unavailable = [self, current] {
        if (current())
            self->enterUnavailable();
    };
    // Only the state changes here, while enterUnavailable() also cancels the render. Either way
    // m_hasError keeps ensureControllerForViewport() from asking again.
    listener.engineFailed = [self, current] {
        if (!current())
            return;
        self->m_hasError = true;
        self->m_errorMessage = QString::fromLatin1(kMermaidEngineFailedText);
        self->rebuild();
    };
    Subscription render =
        MermaidDiagramRenderer::shared().request(m_sanitized, m_settings.interactiveZoom, std::move(listener));
    // Guards against a listener that runs during request() and deletes the widget or starts
    // another request: the subscription is stored only if this one is still the latest.
    if (self && m_renderGeneration == generation)
        m_render = std::move(render);
}

void AiMermaidDiagramWidget::enterUnavailable()
{
    releaseController();
    m_hasError = true;
    m_errorMessage = QString::fromLatin1(kMermaidUnavailableText);
    rebuild();
}

// Text that is not a finite number is ignored. The inner max keeps the upper bound from falling
// below the lower one, which std::clamp requires, when maxHeight is smaller than kMinHeight. The
// height only grows, and by more than a pixel: at 300, a message of 300.8 changes nothing and 302
// is applied, if maxHeight allows it.
void AiMermaidDiagramWidget::onHeightMessage(const QString &message)
{
    bool ok = false;
    const double value = message.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return;
    const double clamped = std::clamp(value, kMinHeight, std::max<double>(kMinHeight, m_settings.maxHeight));
    if (clamped > m_height + 1)
        applyMeasuredHeight(clamped);
}

void AiMermaidDiagramWidget::onErrorMessage(const QString &message)
{
    m_hasError = true;
    m_errorMessage = message;
    rebuild();
}

// A message without an svg element is dropped and leaves the state as it was. A valid one also
// clears an earlier error. The picture is filled before rebuild() turns to its page.
void AiMermaidDiagramWidget::onSvgMessage(const QString &message)
{
    const QString svg = message.trimmed();
    if (svg.isEmpty() || !svg.contains(QStringLiteral("<svg")))
        return;
    m_extractedSvg = svg;
    m_hasError = false;
    m_errorMessage.reset();
    if (m_settings.interactiveZoom)
        m_zoomSurface->setSvg(svg);
    else
        m_picture->setSvg(svg);
    rebuild();
}

// Grows the area and keeps what the user is reading in place. When the widget's top is above the
// viewport, the growth would push the visible content down, so the bar moves on by the same
// amount. With the bar at 1000 and a height going from 200 to 350, it goes to 1150, or to its
// maximum if that is less.
void AiMermaidDiagramWidget::applyMeasuredHeight(double height)
{
    if (m_settings.fillParent || m_settings.interactiveZoom || !(height > m_height + 1))
        return;
    // Measured before rebuild(), since it is the place at the moment of growth that decides about
    // the correction.
    bool topAbove = false;
    if (m_scrollArea)
        topAbove = mapTo(m_scrollArea->viewport(), QPoint(0, 0)).y() < 0;
    const double old = m_height;
    m_height = height;
    rebuild();
    QPointer<AiMermaidDiagramWidget> self(this);
    afterFrame(this, [self, topAbove, old, height] {
        if (!self)
            return;
        // Pending layout requests are carried out now, so that the bar's maximum already includes
        // the new height; the clamp below would otherwise cut the correction short.
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        self->syncWebviewViewportVisibility();
        if (!topAbove || !self->m_scrollArea)
            return;
        QScrollBar *bar = self->m_scrollArea->verticalScrollBar();
        // Built on the bar's present value, so scrolling done while waiting for the frame is kept.
        const double next = std::clamp(bar->value() + (height - old), 0.0, static_cast<double>(bar->maximum()));
        if (std::abs(next - bar->value()) < 0.5)
            return;
        // A wheel glide still running would carry the list on to its old
        // target: the position's jump ends it where it is.
        const QList<OrvaneScrollable *> scrollables =
            self->m_scrollArea->findChildren<OrvaneScrollable *>(Qt::FindDirectChildrenOnly);
        for (OrvaneScrollable *scrollable : scrollables) {
            if (scrollable->axis() == Qt::Vertical && scrollable->position()) {
                scrollable->position()->jumpTo(std::round(next));
                return;
            }
        }
        bar->setValue(static_cast<int>(std::lround(next)));
    });
}

void AiMermaidDiagramWidget::setZoom(double zoom, bool resetPan)
{
    if (!m_settings.interactiveZoom || !m_zoomSurface)
        return;
    const double z = MermaidWebviewHelper::clampZoom(zoom);
    // A fresh scale matrix replaces the old transform and with it any panning.
    if (resetPan) {
        m_transform = QTransform::fromScale(z, z);
        m_zoomSurface->setUserTransform(m_transform);
    } else {
        // The surface scales relative to what it shows, so the wanted zoom is divided by the
        // present one: from 2.0 to 1.5 is a factor of 0.75. The floor of 0.001 prevents a division
        // by zero.
        const double current = std::max(mermaidLargestAxisScale(m_zoomSurface->userTransform()), 0.001);
        const QTransform before = m_zoomSurface->userTransform();
        // The view scales about its own centre: the focal point stays put.
        m_zoomSurface->scale(z / current, z / current);
        const double after = mermaidLargestAxisScale(m_zoomSurface->userTransform());
        if (after < 0.249 || after > 4.001)
            m_zoomSurface->setTransform(before);
        m_transform = m_zoomSurface->userTransform();
    }
    m_zoom = z;
    rebuild();
}

// Takes over a transform made on the surface itself. The matrix is stored each time, but the
// header is refreshed only when the zoom differs by at least 0.01, one percent on the chip, so
// plain panning costs no rebuild.
void AiMermaidDiagramWidget::onTransformChanged()
{
    m_transform = m_zoomSurface->userTransform();
    const double z = MermaidWebviewHelper::clampZoom(mermaidLargestAxisScale(m_transform));
    if (std::abs(z - m_zoom) >= 0.01) {
        m_zoom = z;
        rebuild();
    }
}

void AiMermaidDiagramWidget::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    if (!m_settings.openInEditor || !m_drawable)
        return;
    // Brings m_inViewport up to date before it is used, and builds the box if it was still
    // waiting. The hint then appears only on a diagram that counts as inside the viewport.
    syncWebviewViewportVisibility();
    if (m_inViewport && !m_hovered) {
        m_hovered = true;
        rebuild();
    }
}

void AiMermaidDiagramWidget::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    if (m_hovered) {
        m_hovered = false;
        rebuild();
    }
}

void AiMermaidDiagramWidget::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    // The release has to happen over the widget, so dragging off it before letting go opens
    // nothing.
    if (event->button() != Qt::LeftButton || !m_settings.openInEditor || !m_drawable || !rect().contains(event->pos()))
        return;
    const qint64 now = Clock::instance().nowMs();
    // A double click opens the preview once. An ignored tap does not renew the time, so the
    // interval runs from the last tap that did open.
    if (m_lastOpenTap && now - *m_lastOpenTap < kTapIntervalMs)
        return;
    m_lastOpenTap = now;
    openInEditorTab();
}

// Does nothing when no AiIdePort is registered. The preview gets the same sanitized text as the
// renderer.
void AiMermaidDiagramWidget::openInEditorTab()
{
    if (!appContainer().hasPort<AiIdePort>())
        return;
    appContainer().port<AiIdePort>().openChatMermaidPreview(m_sanitized);
}

} // namespace orvane
