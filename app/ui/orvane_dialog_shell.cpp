/*
 * Builds the common dialog frame and keeps its fonts and height bound matched to the window around
 * it. The constructor assembles header, content and action bar from a copy of the options. Each
 * show then attaches an event filter to the current window, and every resize of that window runs
 * the same sizing pass again. Closing goes through the enclosing modal route, unless the options
 * supply their own close callback.
 */
#include "app/ui/orvane_dialog_shell.h"

#include "app/ui/custom_text_size.h"
#include "app/ui/dialog_close_button.h"
#include "app/ui/orvane_focus_ring.h"
#include "app/ui/orvane_icons.h"
#include "app/ui/orvane_modal_route.h"
#include "app/ui/orvane_scroll_behavior.h"
#include "app/ui/orvane_scroll_controller.h"
#include "app/ui/orvane_scroll_edge_fade.h"
#include "app/ui/orvane_scrollable.h"
#include "app/ui/orvane_shrink_wrap_scroll_area.h"
#include "app/ui/theme_helper.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace orvane {
namespace {

class DialogDivider final : public QWidget {
public:
    DialogDivider() { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), rgba(OrvaneColors::softLine)); }
};

class DialogIconTile final : public QWidget {
public:
    DialogIconTile(const QString &icon, const QColor &color) : m_icon(icon), m_color(color) { setFixedSize(40, 40); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Moving the edges in by half a pixel keeps the 1 px outline whole: on the 40 px tile its
        // centre line runs from 0.5 to 39.5, so the stroke covers 0 to 40.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(withAlphaColor(m_color.rgba(), 0.35), 1.0));
        p.setBrush(withAlphaColor(m_color.rgba(), 0.12));
        p.drawRoundedRect(box, 8, 8);
        OrvaneIcons::paint(p, QRectF(rect()), m_icon, 22, m_color);
    }

private:
    QString m_icon;
    QColor m_color;
};

} // namespace

// Widgets made here without a parent, as well as the content and actions passed in, are adopted
// through the layouts they are added to. Optional parts that are not built leave their member
// pointers null, so later code has to test them.
OrvaneDialogShell::OrvaneDialogShell(const OrvaneDialogShellOptions &options, QWidget *parent)
    : QWidget(parent), m_options(options)
{
    setAttribute(Qt::WA_StyledBackground, false);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QWidget;
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(20, 18, 16, 14);
    headerRow->setSpacing(0);
    headerRow->setAlignment(Qt::AlignTop);
    if (options.icon) {
        headerRow->addWidget(new DialogIconTile(*options.icon, options.iconColor), 0, Qt::AlignTop);
        headerRow->addSpacing(14);
    }
    auto *titleBlock = new QVBoxLayout;
    titleBlock->setContentsMargins(0, 0, 0, 0);
    titleBlock->setSpacing(4);
    // Plain text format makes any markup in a caller's title appear literally instead of being
    // rendered.
    m_title = new QLabel(options.title);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    titleBlock->addWidget(m_title);
    if (options.subtitle) {
        m_subtitle = new QLabel(*options.subtitle);
        m_subtitle->setTextFormat(Qt::PlainText);
        m_subtitle->setWordWrap(true);
        titleBlock->addWidget(m_subtitle);
    }
    headerRow->addLayout(titleBlock, 1);
    if (options.showCloseButton) {
        headerRow->addSpacing(8);
        m_closeButton = new DialogCloseButton([this] { onClosePressed(); }, options.closeButtonEnabled);
        headerRow->addWidget(m_closeButton, 0, Qt::AlignTop);
    }
    column->addWidget(header);
    column->addWidget(new DialogDivider);

    auto *padded = new QWidget;
    auto *paddedLayout = new QVBoxLayout(padded);
    paddedLayout->setContentsMargins(options.contentPadding.toMargins());
    if (options.content)
        paddedLayout->addWidget(options.content);
    if (options.scrollable) {
        m_scrollArea = new OrvaneShrinkWrapScrollArea;
        OrvaneFocusRing::leaveOutOfTabOrder(m_scrollArea);
        m_scrollArea->setFrameShape(QFrame::NoFrame);
        m_scrollArea->setWidgetResizable(true);
        m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scrollArea->setWidget(padded);
        m_scrollArea->viewport()->setAutoFillBackground(false);
        padded->setAutoFillBackground(false);
        m_scrollController = new OrvaneScrollController(0.0, true, QString(), this);
        new OrvaneScrollable(m_scrollArea, m_scrollController, Qt::Vertical);
        OrvanePlainScrollBehavior::forDialogs().buildScrollbar(m_scrollArea, m_scrollController, Qt::Vertical);
        // The fade takes the scroll area's place in the column, so it is the fade that receives
        // the stretch.
        m_fade = new OrvaneScrollEdgeFade(m_scrollArea, m_scrollController, 36.0, Qt::Vertical);
        column->addWidget(m_fade, 1);
    } else {
        // With an explicit maximum height the content takes the spare space; otherwise it gets no
        // stretch.
        column->addWidget(padded, options.maxHeight ? 1 : 0);
    }

    // A missing list and an empty one both leave out the bar together with its divider.
    if (options.actions && !options.actions->isEmpty()) {
        column->addWidget(new DialogDivider);
        m_actionBar = new QWidget;
        auto *row = new QHBoxLayout(m_actionBar);
        row->setContentsMargins(20, 12, 20, 16);
        row->setSpacing(10);
        row->addStretch(1);
        for (QWidget *action : *options.actions)
            row->addWidget(action);
        column->addWidget(m_actionBar);
    }
    // During construction the virtual call inside resolves to this class's empty
    // applyContentSizes. A subclass's override first runs from showEvent, when its own members
    // exist.
    applyWindowSizes();
}

// Reserves 48 px of the window, then limits the requested height to what remains. A scrollable
// dialog without a maximum asks for 90% of the window: at 800 px that is 720 of 752 available, at
// 400 px it is 360 cut to 352. The negative case must return first, since std::clamp requires its
// lower bound not to exceed the upper.
double OrvaneDialogShell::heightBound(std::optional<double> maxHeight, bool scrollable, double windowHeight,
                                      double viewInsets)
{
    const double available = windowHeight - viewInsets - 48.0;
    if (available < 0)
        return 0.0;
    std::optional<double> requested = maxHeight;
    if (!requested && scrollable)
        requested = 0.9 * windowHeight;
    if (!requested)
        return available;
    return std::clamp(*requested, 0.0, available);
}

double OrvaneDialogShell::currentHeightBound() const
{
    return heightBound(m_options.maxHeight, m_options.scrollable, CustomTextSize::heightOf(this));
}

// The width has a floor of 280 px, or maxWidth if that is smaller. For a maxWidth of 400, a 1000
// px window gives 400, a 450 px window 370 and a 300 px window 280. The height is then asked for
// at that width, falling back to the plain hint when the layout gives no positive height.
QSize OrvaneDialogShell::sizeHint() const
{
    // Text wraps and fields stretch: the dialog takes its full width, less the
    // standard 40 px inset from the window's sides.
    const QWidget *top = window();
    const int available = top && top != this ? top->width() - 80 : int(m_options.maxWidth);
    const int width = std::max(std::min(280, int(m_options.maxWidth)), std::min(int(m_options.maxWidth), available));
    const int height = layout() ? layout()->heightForWidth(width) : -1;
    return QSize(width, height > 0 ? height : QWidget::sizeHint().height());
}

void OrvaneDialogShell::applyWindowSizes()
{
    QFont titleFont = orvaneFont(CustomTextSize::size16(this), 700);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.3);
    m_title->setFont(titleFont);
    QPalette titlePalette = m_title->palette();
    titlePalette.setColor(QPalette::WindowText, rgba(OrvaneColors::text));
    m_title->setPalette(titlePalette);
    if (m_subtitle) {
        m_subtitle->setFont(orvaneFont(CustomTextSize::size12(this)));
        QPalette sub = m_subtitle->palette();
        sub.setColor(QPalette::WindowText, rgba(OrvaneColors::faintText));
        m_subtitle->setPalette(sub);
    }
    // Content sizes are set before the geometry update, so the parent's next layout pass measures
    // the new fonts.
    applyContentSizes();
    setMaximumWidth(int(m_options.maxWidth));
    // Rounding down keeps a fractional bound from letting the dialog exceed it.
    setMaximumHeight(int(std::floor(currentHeightBound())));
    updateGeometry();
}

void OrvaneDialogShell::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The dialog may have moved to another window since it was last shown. The filter moves with
    // it, so resizes of the old window no longer reach this dialog.
    if (window() != m_watchedWindow) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = window();
        m_watchedWindow->installEventFilter(this);
    }
    applyWindowSizes();
    // Shown before the route around it, which keeps a keyboard already inside.
    if (!m_keyboardGiven && m_options.keyboardAction) {
        // Marked as given even when focus already sits inside the dialog, so showing it again does
        // not pull the keyboard away from where the user left it.
        m_keyboardGiven = true;
        if (!isAncestorOf(window()->focusWidget()))
            m_options.keyboardAction->setFocus(Qt::OtherFocusReason);
    }
}

bool OrvaneDialogShell::eventFilter(QObject *watched, QEvent *event)
{
    // Window-scaled text follows the window height while the dialog is open.
    if (watched == m_watchedWindow && event->type() == QEvent::Resize)
        applyWindowSizes();
    // The resize is observed, not consumed; the window still handles it.
    return QWidget::eventFilter(watched, event);
}

// A custom onClose replaces the pop entirely, so that callback decides whether the dialog closes.
// Outside a modal route and without a callback, the button does nothing.
void OrvaneDialogShell::onClosePressed()
{
    if (m_options.onClose) {
        m_options.onClose();
        return;
    }
    if (auto *route = OrvaneModalRoute::of(this))
        route->pop(m_options.closeResult);
}

void OrvaneDialogShell::keyPressEvent(QKeyEvent *event)
{
    // Escape asks the route through maybePop and carries no result, unlike the close button, which
    // pops with closeResult. Other keys, and Escape when this is switched off, are ignored so that
    // they travel on to the parent.
    if (m_options.closeOnEscape && isPlainEscape(event)) {
        event->accept();
        if (auto *route = OrvaneModalRoute::of(this))
            route->maybePop(std::nullopt);
        return;
    }
    event->ignore();
}

void OrvaneDialogShell::paintEvent(QPaintEvent *)
{
    const RoundedShape shape = ThemeHelper::orvaneDialogShape();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The outline is centred on its path, so the box shrinks by half the line width to keep the
    // stroke inside the widget.
    const double half = shape.side ? shape.side->width / 2.0 : 0.0;
    const QRectF box = QRectF(rect()).adjusted(half, half, -half, -half);
    p.setBrush(ThemeHelper::instance().darkTheme().dialog.background);
    p.setPen(shape.side ? QPen(shape.side->color, shape.side->width) : QPen(Qt::NoPen));
    p.drawRoundedRect(box, shape.radius, shape.radius);
}

} // namespace orvane
