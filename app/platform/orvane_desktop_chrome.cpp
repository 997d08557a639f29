/*
 * Paints the window's title bar, brand and caption buttons, and passes their use on to
 * WindowManager. OrvaneDesktopChrome holds the content and lays a default title bar over its top
 * edge while the controller reports no toolbar. OrvaneDesktopToolbarChrome is the alternative for
 * a screen with a band of its own, which carries the same window controls at the same height. The
 * controller's changed signal and the first-frame callback both lead to rebuildTitleBarSlot, which
 * creates and deletes the default bar.
 */
#include "app/platform/orvane_desktop_chrome.h"

#include "app/core/after_frame.h"
#include "app/platform/brand_logo.h"
#include "app/platform/window_manager.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace orvane {

namespace {

constexpr QRgb kBarBackground = 0xFF101014;
constexpr QRgb kNearWhite = 0xFFF2F2F5;

QHBoxLayout *tightRow(QWidget *owner)
{
    auto *row = new QHBoxLayout(owner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    return row;
}

void toggleMaximized()
{
    WindowManager *manager = WindowManager::current();
    if (!manager)
        return;
    // Asks the manager for the state at the moment of the double click instead of remembering one,
    // since the window can also be maximized by other means.
    if (manager->isMaximized())
        manager->unmaximize();
    else
        manager->maximize();
}

} // namespace

OrvaneDesktopTitleBarDragRegion::OrvaneDesktopTitleBarDragRegion(QWidget *child, bool fill, QWidget *parent)
    : QWidget(parent), m_fill(fill)
{
    auto *row = tightRow(this);
    if (child)
        row->addWidget(child);
    // With fill the region takes the spare width of its row, so the empty part of a bar can be
    // dragged too.
    setSizePolicy(fill ? QSizePolicy::Expanding : QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void OrvaneDesktopTitleBarDragRegion::mousePressEvent(QMouseEvent *event)
{
    // A press only arms the drag and the first move starts it, so a plain click leaves the window
    // where it is.
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void OrvaneDesktopTitleBarDragRegion::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed || !(event->buttons() & Qt::LeftButton))
        return;
    // Disarmed before the manager takes over, so later moves of the same press cannot start a
    // second drag.
    m_pressed = false;
    if (WindowManager *manager = WindowManager::current())
        manager->startDragging();
}

void OrvaneDesktopTitleBarDragRegion::mouseReleaseEvent(QMouseEvent *) { m_pressed = false; }

void OrvaneDesktopTitleBarDragRegion::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Qt sends this event in place of the second press, so the drag stays unarmed and a small move
    // during a double click does not drag the window.
    m_pressed = false;
    if (event->button() == Qt::LeftButton)
        toggleMaximized();
}

OrvaneCaptionButton::OrvaneCaptionButton(Kind kind, QWidget *parent) : QAbstractButton(parent), m_kind(kind)
{
    setCursor(Qt::PointingHandCursor);
    setMinimumSize(46, 32);
    // Clicking a caption button must not take the keyboard focus from the content.
    setFocusPolicy(Qt::NoFocus);
}

void OrvaneCaptionButton::setKind(Kind kind)
{
    if (m_kind == kind)
        return;
    m_kind = kind;
    update();
}

void OrvaneCaptionButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void OrvaneCaptionButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void OrvaneCaptionButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Smoothing would blur the one-pixel horizontal and vertical lines; only the diagonals of the
    // close cross turn it on.
    p.setRenderHint(QPainter::Antialiasing, false);
    const bool active = m_hovered || isDown();
    // Pressed wins over hovered: close turns from red to a lighter red, the others from white at
    // alpha 26 to alpha 51 of 255. An idle button fills nothing, so the bar shows through.
    if (active)
        p.fillRect(rect(), m_kind == Kind::close ? QColor(isDown() ? 0xF1707A : 0xE81123)
                                                 : QColor(255, 255, 255, isDown() ? 0x33 : 0x1A));
    // A 10 by 10 square in the middle: a button of 46 by 32 gets it from (18, 11) to (28, 21).
    const QRectF glyph(width() / 2.0 - 5, height() / 2.0 - 5, 10, 10);
    p.setPen(QPen(QColor::fromRgba(kNearWhite), 1));
    switch (m_kind) {
    case Kind::minimize:
        p.drawLine(QPointF(glyph.left(), glyph.center().y()), QPointF(glyph.right(), glyph.center().y()));
        break;
    case Kind::maximize:
        p.drawRect(glyph);
        break;
    case Kind::restore:
        // The front window is the square cut to 8 by 8 at the lower left. The polyline then draws
        // just those edges of the back window that stick out at the top right.
        p.drawRect(glyph.adjusted(0, 2, -2, 0));
        p.drawPolyline(QPolygonF({QPointF(glyph.left() + 2, glyph.top() + 2), QPointF(glyph.left() + 2, glyph.top()),
                                  QPointF(glyph.right(), glyph.top()), QPointF(glyph.right(), glyph.bottom() - 2),
                                  QPointF(glyph.right() - 2, glyph.bottom() - 2)}));
        break;
    case Kind::close:
        p.setRenderHint(QPainter::Antialiasing, true);
        p.drawLine(glyph.topLeft(), glyph.bottomRight());
        p.drawLine(glyph.topRight(), glyph.bottomLeft());
        break;
    }
}

// The manager is looked up once, here, so it has to exist before the controls do; without one the
// buttons still show but do nothing.
OrvaneWindowsWindowControls::OrvaneWindowsWindowControls(QWidget *parent)
    : QWidget(parent), m_manager(WindowManager::current())
{
    auto *row = tightRow(this);
    auto *minimize = new OrvaneCaptionButton(OrvaneCaptionButton::Kind::minimize, this);
    m_middle = new OrvaneCaptionButton(OrvaneCaptionButton::Kind::maximize, this);
    auto *close = new OrvaneCaptionButton(OrvaneCaptionButton::Kind::close, this);
    minimize->setObjectName(QStringLiteral("captionMinimize"));
    m_middle->setObjectName(QStringLiteral("captionMaximize"));
    close->setObjectName(QStringLiteral("captionClose"));
    row->addWidget(minimize);
    row->addWidget(m_middle);
    row->addWidget(close);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    connect(minimize, &QAbstractButton::clicked, this, [this] {
        if (!m_manager)
            return;
        if (m_manager->isMinimized())
            m_manager->restore();
        else
            m_manager->minimize();
    });
    connect(m_middle, &QAbstractButton::clicked, this, [this] {
        if (!m_manager)
            return;
        // Decides by the icon on show, which rebuild keeps in step with the manager's signals, so
        // a click does what the button displays.
        if (m_middle->kind() == OrvaneCaptionButton::Kind::restore)
            m_manager->unmaximize();
        else
            m_manager->maximize();
    });
    connect(close, &QAbstractButton::clicked, this, [this] {
        if (m_manager)
            m_manager->closeWindow();
    });
    if (m_manager) {
        connect(m_manager, &WindowManager::maximized, this, &OrvaneWindowsWindowControls::rebuild);
        connect(m_manager, &WindowManager::unmaximized, this, &OrvaneWindowsWindowControls::rebuild);
    }
    // The signals tell only of later changes; a window already maximized needs this first call to
    // get the restore icon.
    rebuild();
}

void OrvaneWindowsWindowControls::rebuild()
{
    const bool maximized = m_manager && m_manager->isMaximized();
    m_middle->setKind(maximized ? OrvaneCaptionButton::Kind::restore : OrvaneCaptionButton::Kind::maximize);
}

OrvaneWindowTitleBrand::OrvaneWindowTitleBrand(QWidget *parent) : QWidget(parent)
{
    // Lets presses on the brand fall through to the drag region around it, so the window can be
    // dragged by its logo and name.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedHeight(28);
}

namespace {
QFont brandFont()
{
    QFont font;
    font.setPixelSize(14);
    font.setWeight(QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, -0.3);
    return font;
}
} // namespace

QSize OrvaneWindowTitleBrand::sizeHint() const
{
    const QFontMetrics metrics(brandFont());
    // The logo's 22 and a gap of 8 make 30, the x at which paintEvent starts the text; change them
    // together. Both methods use brandFont, so the measured width fits the drawn name.
    return QSize(22 + 8 + metrics.horizontalAdvance(QStringLiteral("Orvane")) + 2, 28);
}

void OrvaneWindowTitleBrand::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPixmap &logo = brandLogo();
    const QRectF logoRect(0, (height() - 22) / 2.0, 22, 22);
    QPainterPath clip;
    clip.addRoundedRect(logoRect, 6, 6);
    // The rounded clip is for the logo alone. Without the restore below, it would also cut away
    // the name, which lies to the right of it.
    p.save();
    p.setClipPath(clip);
    // Without a logo image, a plain coloured tile of the same shape keeps the layout unchanged.
    if (!logo.isNull())
        p.drawPixmap(logoRect, logo, logo.rect());
    else
        p.fillPath(clip, QColor::fromRgba(0xFFF26623));
    p.restore();
    p.setFont(brandFont());
    p.setPen(QColor::fromRgba(kNearWhite));
    p.drawText(QRectF(30, 0, width() - 30, height()), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Orvane"));
}

OrvaneDesktopWindowTitleBar::OrvaneDesktopWindowTitleBar(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(kHeight);
    auto *brandBox = new QWidget;
    auto *brandRow = tightRow(brandBox);
    brandRow->setContentsMargins(24, 0, 0, 0);
    brandRow->addWidget(new OrvaneWindowTitleBrand, 0, Qt::AlignVCenter);
    brandRow->addStretch(1);
    auto *row = tightRow(this);
    // The stretch of 1 gives the drag region all the width that the fixed-size window controls
    // leave over.
    row->addWidget(new OrvaneDesktopTitleBarDragRegion(brandBox, true), 1);
    row->addWidget(new OrvaneWindowsWindowControls);
}

void OrvaneDesktopWindowTitleBar::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), QColor::fromRgba(kBarBackground));
}

namespace {

class ToolbarBand : public QWidget {
public:
    ToolbarBand(QWidget *child, QColor background) : m_background(background)
    {
        setFixedHeight(OrvaneDesktopWindowTitleBar::kHeight);
        auto *row = tightRow(this);
        row->addWidget(new OrvaneWindowBarStyle(child), 1);
        row->addWidget(new OrvaneWindowsWindowControls);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // A fully transparent background is not painted, so whatever lies behind the band stays
        // visible.
        if (m_background.alpha() > 0)
            QPainter(this).fillRect(rect(), m_background);
    }

private:
    QColor m_background;
};

} // namespace

OrvaneDesktopToolbarChrome::OrvaneDesktopToolbarChrome(QWidget *child, QColor background, QWidget *parent)
    : OrvaneWindowBarHost(new ToolbarBand(child, background), parent)
{
    setFixedHeight(OrvaneDesktopWindowTitleBar::kHeight);
}

// The scope is built from the controller, and members are initialized in the order of their
// declaration, so m_controller has to be declared before m_scope.
OrvaneDesktopChrome::OrvaneDesktopChrome(QWidget *child, QWidget *parent)
    : QWidget(parent), m_controller(new OrvaneWindowBarController(this)),
      m_scope(new OrvaneWindowBarScope(m_controller, this)), m_child(child)
{
    if (m_child) {
        // Reparenting hides a widget; the content is always on screen.
        m_child->setParent(m_scope);
        m_child->show();
    }
    connect(m_controller, &ChangeNotifier::changed, this, &OrvaneDesktopChrome::rebuildTitleBarSlot);
    // The first frame never shows the default bar: a screen whose band
    // registers right after it would otherwise flash it.
    afterFrame(this, [this] {
        m_titleBarAllowed = true;
        rebuildTitleBarSlot();
    });
}

OrvaneDesktopChrome::~OrvaneDesktopChrome() { m_controller->dispose(); }

void OrvaneDesktopChrome::rebuildTitleBarSlot()
{
    // Called again with nothing changed, neither branch below runs, so repeated signals keep the
    // existing bar.
    const bool show = m_titleBarAllowed && !m_controller->hasToolbar();
    if (show && !m_titleBar) {
        m_titleBar = new OrvaneDesktopWindowTitleBar(m_scope);
        // The bar is created after the window got its size, so it needs its geometry now;
        // resizeEvent would set it only at the next resize.
        m_titleBar->setGeometry(0, 0, width(), OrvaneDesktopWindowTitleBar::kHeight);
        // Content and bar are siblings in the scope: raise() puts the bar on top, and a child
        // added to a visible parent stays hidden until show().
        m_titleBar->raise();
        m_titleBar->show();
    } else if (!show && m_titleBar) {
        delete m_titleBar;
        m_titleBar = nullptr;
    }
}

void OrvaneDesktopChrome::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // No layout manages these widgets, so the sizes are passed down by hand. The content fills the
    // whole scope and is not moved down for the bar, which covers its top kHeight pixels.
    m_scope->setGeometry(rect());
    if (m_child)
        m_child->setGeometry(m_scope->rect());
    if (m_titleBar)
        m_titleBar->setGeometry(0, 0, width(), OrvaneDesktopWindowTitleBar::kHeight);
}

} // namespace orvane
