#include "app/platform/orvane_window_bar.h"

#include "app/core/after_frame.h"
#include "app/core/frame_phase.h"

#include <QEvent>
#include <QVBoxLayout>

namespace orvane {

namespace {

void fillWithChild(QWidget *owner, QWidget *child)
{
    auto *layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child)
        layout->addWidget(child);
}

} // namespace

void OrvaneWindowBarController::retain(const QObject *host)
{
    if (m_disposed || m_hosts.contains(host))
        return;
    m_hosts.append(host);
    notifyNowOrAfterFrame();
}

void OrvaneWindowBarController::release(const QObject *host)
{
    if (m_disposed || !m_hosts.removeOne(host))
        return;
    notifyAfterFrame();
}

void OrvaneWindowBarController::dispose()
{
    m_disposed = true;
    disconnect(this, &ChangeNotifier::changed, nullptr, nullptr);
}

void OrvaneWindowBarController::notifyNowOrAfterFrame()
{
    if (m_disposed)
        return;
    if (FramePhase::isInsideFrame()) {
        notifyAfterFrame();
        return;
    }
    notifyListeners();
}

void OrvaneWindowBarController::notifyAfterFrame()
{
    afterFrame(this, [this] { notifyNowOrAfterFrame(); });
}

OrvaneWindowBarScope::OrvaneWindowBarScope(OrvaneWindowBarController *controller, QWidget *parent)
    : QWidget(parent), m_controller(controller)
{
}

void OrvaneWindowBarScope::setController(OrvaneWindowBarController *controller)
{
    if (m_controller == controller)
        return;
    m_controller = controller;
    for (auto *host : findChildren<OrvaneWindowBarHost *>())
        host->dependenciesChanged();
}

OrvaneWindowBarController *OrvaneWindowBarScope::maybeOf(const QWidget *context)
{
    for (const QWidget *w = context ? context->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto *scope = qobject_cast<const OrvaneWindowBarScope *>(w))
            return scope->controller();
    }
    return nullptr;
}

OrvaneWindowBarStyle::OrvaneWindowBarStyle(QWidget *child, QWidget *parent) : QWidget(parent)
{
    fillWithChild(this, child);
}

bool OrvaneWindowBarStyle::isActive(const QWidget *context)
{
    for (const QWidget *w = context; w; w = w->parentWidget()) {
        if (qobject_cast<const OrvaneWindowBarStyle *>(w))
            return true;
    }
    return false;
}

OrvaneWindowBarHost::OrvaneWindowBarHost(QWidget *child, QWidget *parent) : QWidget(parent)
{
    fillWithChild(this, child);
    dependenciesChanged();
}

OrvaneWindowBarHost::~OrvaneWindowBarHost()
{
    if (m_controller)
        m_controller->release(this);
}

bool OrvaneWindowBarHost::event(QEvent *event)
{
    // A host learns where it sits when it is reparented or shown (an
    // ancestor moved into a scope shows it there).
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        dependenciesChanged();
    return QWidget::event(event);
}

void OrvaneWindowBarHost::dependenciesChanged()
{
    OrvaneWindowBarController *found = OrvaneWindowBarScope::maybeOf(this);
    if (found != m_controller) {
        if (m_controller)
            m_controller->release(this);
        m_controller = found;
    }
    scheduleRegistration();
}

void OrvaneWindowBarHost::scheduleRegistration()
{
    if (m_registrationPending)
        return;
    m_registrationPending = true;
    afterFrame(this, [this] {
        m_registrationPending = false;
        if (m_controller)
            m_controller->retain(this);
    });
}

} // namespace orvane
