/*
 * Takes snack bar requests into a queue and shows them one after another. showNext moves the head
 * of the queue to m_current, builds its widgets, starts the entrance and sets the timer for the
 * exit. Ticks of the transition go to placeBar, which works out geometry and opacity afresh from
 * the transition's value. Once the exit has run down to dismissed, finishCurrent drops the bar and
 * calls showNext, so the queue empties itself.
 */
#include "app/ui/orvane_scaffold_messenger.h"

#include "app/ui/orvane_curves.h"
#include "app/ui/orvane_paragraph.h"
#include "app/ui/theme_helper.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace orvane {
namespace {

// The entries are QPointers, so a destroyed messenger reads as null here until of() sweeps it out.
QList<QPointer<OrvaneScaffoldMessenger>> &allMessengers()
{
    static QList<QPointer<OrvaneScaffoldMessenger>> list;
    return list;
}

const DarkTheme &snackBarLook() { return ThemeHelper::instance().darkTheme(); }

// The bar itself: the theme's surface with the content text inside 14 px of
// vertical padding and 16 px (floating) or 24 px (fixed) at the sides.
class SnackBarView final : public QWidget {
public:
    SnackBarView(const SnackBar &bar, QWidget *parent) : QWidget(parent), m_bar(bar)
    {
        m_text = new OrvaneParagraph(bar.content, snackBarLook().snackBar.contentTextStyle, this);
        m_text->setMaxLines(bar.contentMaxLines);
    }
    OrvaneParagraph *text() const { return m_text; }
    int sidePadding() const { return m_bar.behavior == SnackBarBehavior::Floating ? 16 : 24; }
    // As wide as the text on one line, with its padding.
    int naturalWidth() const
    {
        // Line breaks count as spaces, so text of several lines asks for the width it would take
        // on one.
        QString oneLine = m_bar.content;
        oneLine.replace(QLatin1Char('\n'), QLatin1Char(' '));
        const QFontMetricsF fm(m_text->style().font());
        return int(std::ceil(fm.horizontalAdvance(oneLine))) + 2 * sidePadding();
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // A fixed bar 40 px wide leaves 40 - 48 = -8 for the text, which is then measured at 1 px.
        // resizeEvent uses the same sum, so the text gets the height measured here.
        return m_text->heightForWidth(std::max(1, width - 2 * sidePadding())) + 2 * verticalPadding;
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        const int textWidth = std::max(1, width() - 2 * sidePadding());
        m_text->setGeometry(sidePadding(), verticalPadding, textWidth, m_text->heightForWidth(textWidth));
    }
    void paintEvent(QPaintEvent *) override
    {
        const SnackBarTheme &t = snackBarLook().snackBar;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half the outline's width is kept free at each edge, or the outer half of the stroke
        // would be cut off by the widget.
        const double half = t.shape.side ? t.shape.side->width / 2.0 : 0.0;
        p.setPen(t.shape.side ? QPen(t.shape.side->color, t.shape.side->width) : QPen(Qt::NoPen));
        p.setBrush(t.background);
        p.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), t.shape.radius, t.shape.radius);
    }

private:
    static constexpr int verticalPadding = 14;
    SnackBar m_bar;
    OrvaneParagraph *m_text;
};

} // namespace

OrvaneScaffoldMessenger::OrvaneScaffoldMessenger(QWidget *child, QWidget *parent)
    : QWidget(parent), m_child(child), m_transition(this, transitionMs)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child)
        layout->addWidget(child);
    allMessengers().append(this);
    m_transition.setOnTick([this] { placeBar(); });
    // Dismissed ends a bar only while it is leaving. showNext clears m_leaving before it sets the
    // transition to 0, so that reset cannot finish the bar just built.
    m_transition.setOnStatus([this](OrvaneAnimationController::Status status) {
        if (status == OrvaneAnimationController::Status::dismissed && m_leaving)
            finishCurrent();
    });
}

OrvaneScaffoldMessenger::~OrvaneScaffoldMessenger() { m_timer.cancel(); }

// The search starts at `widget` itself. A null `widget` goes straight to the newest messenger, and
// the result is null when none exists.
OrvaneScaffoldMessenger *OrvaneScaffoldMessenger::of(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget())
        if (auto *m = qobject_cast<OrvaneScaffoldMessenger *>(const_cast<QWidget *>(w)))
            return m;
    auto &list = allMessengers();
    list.removeIf([](const QPointer<OrvaneScaffoldMessenger> &m) { return m.isNull(); });
    if (widget)
        for (const auto &m : list)
            if (m->window() == widget->window())
                return m;
    return list.isEmpty() ? nullptr : list.last().data();
}

SnackBar OrvaneScaffoldMessenger::normalize(const SnackBarRequest &request)
{
    SnackBar bar;
    bar.key = request.key;
    bar.content = request.content;
    bar.contentMaxLines = request.contentMaxLines;
    bar.margin = request.margin;
    bar.behavior = request.behavior.value_or(SnackBarBehavior::Floating);
    // The time asked for is not used: a request for 10000 ms still gets 5000, and its exit starts
    // at 5000 - 250 = 4750 ms.
    bar.durationMs = displayMs;
    bar.persistent = false;
    return bar;
}

OrvaneParagraph *OrvaneScaffoldMessenger::snackBarText() const
{
    // The cast holds because showNext is the one place that sets m_bar to a widget, and that is a
    // SnackBarView.
    return m_bar ? static_cast<SnackBarView *>(m_bar)->text() : nullptr;
}

void OrvaneScaffoldMessenger::showSnackBar(const SnackBarRequest &request)
{
    m_queue.append(normalize(request));
    // m_current stays set until the exit has ended, so a request made while a bar leaves waits for
    // finishCurrent.
    if (!m_current)
        showNext();
}

void OrvaneScaffoldMessenger::hideCurrentSnackBar()
{
    if (!m_current || m_leaving)
        return;
    m_timer.cancel();
    // Set before reverse(), since the status callback and revealedFraction both read it during the
    // exit.
    m_leaving = true;
    m_transition.reverse();
}

void OrvaneScaffoldMessenger::showNext()
{
    if (m_queue.isEmpty())
        return;
    m_current = m_queue.takeFirst();
    m_leaving = false;
    m_clip = new QWidget(this);
    m_bar = new SnackBarView(*m_current, m_clip);
    m_fade = nullptr;
    // Only a floating bar gets the effect, which the clip then owns; for a fixed bar m_fade stays
    // null and placeBar sets no opacity.
    if (m_current->behavior == SnackBarBehavior::Floating) {
        m_fade = new QGraphicsOpacityEffect;
        m_clip->setGraphicsEffect(m_fade);
    }
    // The bar is placed at value 0 before the clip is shown, so it does not appear for a moment at
    // a default place or size.
    m_transition.setValue(0.0);
    placeBar();
    m_clip->show();
    m_clip->raise();
    Q_EMIT snackBarShown(m_current->key);
    m_transition.forward();
    // The exit is part of the 5 s: it starts so that the bar is gone at 5 s.
    m_timer = Clock::instance().singleShot(m_current->durationMs - transitionMs, this, [this] { hideCurrentSnackBar(); });
}

void OrvaneScaffoldMessenger::finishCurrent()
{
    // Copied out first, as the signal below needs the key after m_current is gone.
    const QString key = m_current ? m_current->key : QString();
    m_current.reset();
    m_leaving = false;
    if (m_clip) {
        m_clip->hide();
        // The bar is the clip's child and the effect belongs to the clip, so this frees all three,
        // and m_fade turns null by itself.
        m_clip->deleteLater();
    }
    m_clip = nullptr;
    m_bar = nullptr;
    Q_EMIT snackBarHidden(key);
    showNext();
}

double OrvaneScaffoldMessenger::revealedFraction() const
{
    if (!m_current)
        return 0.0;
    const double t = m_transition.value();
    if (m_current->behavior == SnackBarBehavior::Fixed)
        return OrvaneCurves::fastOutSlowIn(t);
    // A floating bar is revealed on the way in and leaves at full height.
    if (m_leaving)
        return t > 0.0 ? 1.0 : 0.0;
    return OrvaneCurves::easeInOutQuart(t);
}

double OrvaneScaffoldMessenger::snackBarOpacity() const
{
    if (!m_current)
        return 0.0;
    if (m_current->behavior == SnackBarBehavior::Fixed)
        return 1.0;
    // The opacity changes only between the values 0.4 and 0.6; on the way out the same span is
    // crossed downwards.
    return OrvaneCurves::interval(m_transition.value(), 0.4, 0.6, &OrvaneCurves::easeInCirc);
}

QRect OrvaneScaffoldMessenger::snackBarVisibleRect() const { return m_clip ? m_clip->geometry() : QRect(); }

void OrvaneScaffoldMessenger::placeBar()
{
    if (!m_bar || !m_clip || !m_current)
        return;
    auto *view = static_cast<SnackBarView *>(m_bar);
    const bool floating = m_current->behavior == SnackBarBehavior::Floating;
    const QMargins margin =
        m_current->margin.value_or(floating ? QMargins(15, 5, 15, 10) : QMargins(0, 0, 0, 0));
    const int available = width() - margin.left() - margin.right();
    // In a host 400 px wide the default margins leave 370: a bar of natural width 200 is widened
    // to 344 and sits at x = 15 + 13 = 28, while one of 900 is held to 370 and wraps. A fixed bar
    // takes the full width and ignores the margin.
    const int w = floating ? std::max(0, std::min(available, std::max(view->naturalWidth(), 344))) : width();
    const int h = view->heightForWidth(w);
    const int x = floating ? margin.left() + (available - w) / 2 : 0;
    const int bottom = height() - (floating ? margin.bottom() : 0);
    // With h = 48 and half revealed, seen is 24. A floating bar then lies at -24 in a clip whose
    // top is 24 above the bottom, so its own top is already 48 above it, its final place.
    const int seen = int(std::lround(h * revealedFraction()));
    // Only the bar's part inside the clip is in sight: a floating bar keeps
    // its place and shows from its bottom edge up, a fixed bar rises.
    m_clip->setGeometry(x, bottom - seen, w, seen);
    m_bar->setGeometry(0, floating ? seen - h : 0, w, h);
    if (m_fade)
        m_fade->setOpacity(snackBarOpacity());
}

void OrvaneScaffoldMessenger::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The width decides how the text wraps and so the height, which is why a bar on screen is
    // placed again, even in mid-transition.
    placeBar();
}

} // namespace orvane
