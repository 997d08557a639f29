#include "app/ui/orvane_modal_route.h"

#include "app/ui/orvane_focus_ring.h"

#include "app/ui/orvane_modal_routes.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QPainter>

namespace orvane {

bool isPlainEscape(const QKeyEvent *event)
{
    const Qt::KeyboardModifiers held =
        event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
    return event->key() == Qt::Key_Escape && held == Qt::NoModifier;
}


OrvaneModalRoutes &OrvaneModalRoutes::instance()
{
    static OrvaneModalRoutes routes;
    return routes;
}

int OrvaneModalRoutes::count(const QString &routeName) const
{
    return int(std::count_if(m_open.begin(), m_open.end(),
                             [&](const OrvaneModalRoute *r) { return r->routeName() == routeName; }));
}

OrvaneModalRoute *OrvaneModalRoutes::topFor(const QWidget *window) const
{
    for (auto it = m_open.rbegin(); it != m_open.rend(); ++it)
        if ((*it)->window() == window)
            return *it;
    return nullptr;
}

void OrvaneModalRoutes::add(OrvaneModalRoute *route)
{
    m_open.append(route);
    Q_EMIT routePushed(route->routeName());
}

void OrvaneModalRoutes::remove(OrvaneModalRoute *route)
{
    if (m_open.removeOne(route))
        Q_EMIT routePopped(route->routeName());
}

OrvaneModalRoute::OrvaneModalRoute(QWidget *anyWidgetOfWindow, const ModalRouteOptions &options)
    : QWidget(anyWidgetOfWindow ? anyWidgetOfWindow->window() : nullptr), m_options(options),
      m_window(anyWidgetOfWindow ? anyWidgetOfWindow->window() : nullptr),
      m_promise(std::make_shared<QPromise<std::optional<QVariant>>>()),
      m_transition(this, options.transitionMs)
{
    m_promise->start();
    m_transition.setOnTick([this] { onTransitionFrame(); });
    m_transition.setOnStatus([this](OrvaneAnimationController::Status status) { onTransitionStatus(status); });
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_NoSystemBackground);
    m_previousFocus = QApplication::focusWidget();
    if (m_window) {
        m_window->installEventFilter(this);
        setGeometry(m_window->rect());
    }
    qApp->installEventFilter(this);
    OrvaneModalRoutes::instance().add(this);
}

OrvaneModalRoute::~OrvaneModalRoute()
{
    qApp->removeEventFilter(this);
    if (!m_closed) {
        // Torn down with its window: the opener gets no value.
        m_closed = true;
        m_promise->addResult(std::optional<QVariant>());
        m_promise->finish();
    }
    OrvaneModalRoutes::instance().remove(this);
}

OrvaneModalRoute *OrvaneModalRoute::of(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget())
        if (auto *route = qobject_cast<OrvaneModalRoute *>(const_cast<QWidget *>(w)))
            return route;
    return nullptr;
}

void OrvaneModalRoute::setContent(QWidget *content)
{
    if (m_fade && m_content && m_content->graphicsEffect() == m_fade)
        m_content->setGraphicsEffect(nullptr);
    m_content = content;
    if (content) {
        content->setParent(this);
        content->show();
    }
    onTransitionFrame();
    relayout();
}

double OrvaneModalRoute::contentOpacity() const
{
    return m_options.contentCurve ? m_options.contentCurve(transitionValue()) : transitionValue();
}

QColor OrvaneModalRoute::currentBarrierColor() const
{
    QColor color = m_options.barrierColor;
    color.setAlphaF(float(m_options.barrierColor.alphaF() * OrvaneCurves::ease(transitionValue())));
    return color;
}

void OrvaneModalRoute::onTransitionFrame()
{
    update();
    if (!m_content)
        return;
    const bool settledIn = m_transition.status() == OrvaneAnimationController::Status::completed;
    if (settledIn) {
        // Fully shown: no off-screen pass for the content any more.
        if (m_fade && m_content->graphicsEffect() == m_fade)
            m_content->setGraphicsEffect(nullptr);
        return;
    }
    if (!m_fade && !m_content->graphicsEffect()) {
        m_fade = new QGraphicsOpacityEffect;
        m_content->setGraphicsEffect(m_fade);
    }
    if (m_fade)
        m_fade->setOpacity(contentOpacity());
}

void OrvaneModalRoute::onTransitionStatus(OrvaneAnimationController::Status status)
{
    if (status != OrvaneAnimationController::Status::dismissed || !m_closed)
        return;
    hide();
    deleteLater();
}

void OrvaneModalRoute::setPlacement(Placement placement)
{
    m_placement = std::move(placement);
    relayout();
}

void OrvaneModalRoute::relayout()
{
    if (m_window)
        setGeometry(m_window->rect());
    if (!m_content)
        return;
    if (m_placement) {
        m_content->setGeometry(m_placement(size(), m_content));
        return;
    }
    QSize hint = m_content->sizeHint().expandedTo(m_content->minimumSizeHint());
    hint = hint.boundedTo(m_content->maximumSize()).boundedTo(size());
    m_content->setGeometry(QRect(QPoint((width() - hint.width()) / 2, (height() - hint.height()) / 2), hint));
}

void OrvaneModalRoute::pop(std::optional<QVariant> result)
{
    if (m_closed)
        return;
    m_closed = true;
    qApp->removeEventFilter(this);
    OrvaneModalRoutes::instance().remove(this);
    // While it fades out the layer is only a picture: clicks reach what lies
    // below and the keyboard goes back to where it was.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QWidget *focused = QApplication::focusWidget();
    if (m_previousFocus)
        m_previousFocus->setFocus(Qt::OtherFocusReason);
    else if (focused && (focused == this || isAncestorOf(focused)))
        focused->clearFocus();
    m_promise->addResult(result);
    m_promise->finish();
    Q_EMIT closed();
    if (isVisible() && m_entranceStarted) {
        m_transition.reverse();
        return;
    }
    hide();
    deleteLater();
}

bool OrvaneModalRoute::maybePop(std::optional<QVariant> result)
{
    if (m_closed || (m_allowsPop && !m_allowsPop()))
        return false;
    pop(std::move(result));
    return true;
}

void OrvaneModalRoute::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), currentBarrierColor());
}

void OrvaneModalRoute::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    // A press inside the content that no child took (a label, a row that acts
    // on release) travels up to here too; only the barrier itself dismisses.
    if (m_content && m_content->isVisible() && m_content->geometry().contains(event->position().toPoint()))
        return;
    if (m_options.barrierDismissible)
        maybePop(std::nullopt);
}

void OrvaneModalRoute::keyPressEvent(QKeyEvent *event)
{
    if (m_options.closeOnEscape && isPlainEscape(event)) {
        event->accept();
        maybePop(std::nullopt);
        return;
    }
    event->ignore();
}

bool OrvaneModalRoute::event(QEvent *event)
{
    // The content sits at its size hint with no layout around it: a line it
    // shows later (a message under the fields) asks here for the room.
    if (event->type() == QEvent::LayoutRequest)
        relayout();
    return QWidget::event(event);
}

void OrvaneModalRoute::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    raise();
    relayout();
    if (!m_entranceStarted && !m_closed) {
        m_entranceStarted = true;
        m_transition.forward();
    }
    // Escape works before the user clicks into the dialog. The window's own
    // focus is read, not the application's: a window not yet active has
    // none, and the control the content chose must still keep it.
    if (!isAncestorOf(m_window ? m_window->focusWidget() : QApplication::focusWidget()))
        setFocus(Qt::OtherFocusReason);
}

bool OrvaneModalRoute::focusNextPrevChild(bool next)
{
    // Tab walks the dialog's own controls round and round; the window behind
    // never takes the focus while the route is up.
    const QList<QWidget *> stops = OrvaneFocusRing::tabStopsIn(this);
    if (stops.isEmpty())
        return true;
    const qsizetype at = stops.indexOf(QApplication::focusWidget());
    qsizetype to = 0;
    if (at < 0)
        to = next ? 0 : stops.size() - 1;
    else
        to = (at + (next ? 1 : stops.size() - 1)) % stops.size();
    stops.at(to)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

bool OrvaneModalRoute::isInsideRoute(const QObject *object) const
{
    for (const QObject *o = object; o; o = o->parent())
        if (o == this)
            return true;
    return false;
}

bool OrvaneModalRoute::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) {
        relayout();
        return false;
    }
    if (m_closed || OrvaneModalRoutes::instance().topFor(m_window) != this)
        return false;
    switch (event->type()) {
    case QEvent::FocusIn:
        if (watched != this && isInsideRoute(watched))
            m_lastFocusInside = static_cast<QWidget *>(watched);
        break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel: {
        auto *target = qobject_cast<QWidget *>(watched);
        // Input aimed at the window behind the route is not delivered there.
        if (target && target->window() == m_window && !isInsideRoute(target)) {
            // A key the focused field ignores (a lone Shift or Ctrl) bubbles
            // up through the route to the window: it started inside, so the
            // window never sees it and the focus stays where the typing is.
            const bool startedInside = isInsideRoute(QApplication::focusWidget());
            if (event->type() == QEvent::KeyPress && !startedInside) {
                // Keys belong to the route: the keyboard moves back in, to
                // the control that last held it there (the dialog's answer
                // to Return), and the key follows.
                QWidget *into = m_lastFocusInside && m_lastFocusInside->isVisible() && m_lastFocusInside->isEnabled()
                                    ? m_lastFocusInside.data()
                                    : this;
                into->setFocus(Qt::OtherFocusReason);
                if (into == this)
                    keyPressEvent(static_cast<QKeyEvent *>(event));
                else
                    QCoreApplication::sendEvent(into, event);
            }
            return true;
        }
        break;
    }
    default:
        break;
    }
    return false;
}

} // namespace orvane
