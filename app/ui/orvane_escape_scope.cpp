/*
 * Wraps a child in a margin-free layout and acts on key presses the child leaves unhandled, since
 * Qt passes an ignored key press up to the parent.
 */
#include "app/ui/orvane_escape_scope.h"

#include "app/ui/orvane_modal_route.h"

#include <QApplication>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace orvane {

OrvaneEscapeScope::OrvaneEscapeScope(QWidget *child, std::function<void()> onEscape, bool enabled, bool autofocus,
                                     QWidget *parent)
    : QWidget(parent), m_child(child), m_onEscape(std::move(onEscape)), m_enabled(enabled), m_autofocus(autofocus)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child)
        layout->addWidget(child);
    if (autofocus)
        setFocusPolicy(Qt::StrongFocus);
}

void OrvaneEscapeScope::keyPressEvent(QKeyEvent *event)
{
    if (m_enabled && isPlainEscape(event) && m_onEscape) {
        event->accept();
        m_onEscape();
        return;
    }
    // An ignored key goes on to the parent, so an enclosing scope can still act when this one is
    // disabled.
    event->ignore();
}

void OrvaneEscapeScope::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Cleared at the first show, so a later show does not pull the focus here; focus already
    // inside stays put.
    if (m_autofocus) {
        m_autofocus = false;
        if (!isAncestorOf(QApplication::focusWidget()))
            setFocus(Qt::OtherFocusReason);
    }
}

} // namespace orvane
