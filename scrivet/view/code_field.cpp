#include "scrivet/view/code_field.h"

#include "scrivet/view/scrivet.h"
#include "scrivet/view/scrivet_scroll_controller.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QWheelEvent>

#include <algorithm>

namespace orvane {

CodeField::CodeField(Scrivet *view, CodeFieldRenderer::References refs, CodeFieldRendererConfig config)
    : QWidget(view), m_view(view)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    setAttribute(Qt::WA_InputMethodEnabled, true);
    setCursor(Qt::IBeamCursor);
    setMouseTracking(true);
    refs.viewSize = [this] { return QSizeF(size()); };
    m_renderer = std::make_unique<CodeFieldRenderer>(std::move(refs), std::move(config));
    m_renderer->setOnUpdate([this] { scheduleRepaint(); });
    m_renderer->setEnsureLayout([this] { layoutIfNeeded(); });
    installEventFilter(this);
}

CodeField::~CodeField()
{
    m_renderer->setOnUpdate(nullptr);
    m_renderer->dispose();
}

void CodeField::layoutIfNeeded()
{
    if (!m_renderer->needsLayout())
        return;
    m_renderer->performLayout();
    publishScrollExtents();
}

void CodeField::publishScrollExtents()
{
    // The viewport keeps the child in place; the render object applies the
    // offsets itself, so only the extents travel to the controllers.
    const QSizeF content = m_renderer->size();
    const bool wrap = m_renderer->config().lineWrap;
    if (ScrivetScrollController *v = m_view->vscrollController())
        v->attach(height(), std::max(0.0, content.height() - height()));
    if (ScrivetScrollController *h = m_view->hscrollController())
        h->attach(width(), wrap ? 0.0 : std::max(0.0, content.width() - width()));
}

void CodeField::scheduleRepaint()
{
    const double shift = m_renderer->takeScrollShift();
    const int pixels = qRound(shift);
    // Only whole pixels can be moved: text drawn at a fraction of a pixel
    // would not match what was moved, so such a scroll paints everything.
    if (pixels != 0 && qFuzzyCompare(double(pixels), shift))
        scroll(0, -pixels);
    else if (!qFuzzyIsNull(shift))
        update();
    const QRegion dirty = m_renderer->takeDirtyRegion();
    if (!dirty.isEmpty())
        update(dirty);
    else if (m_renderer->needsLayout())
        // A layout alone is applied by the next paint; ask for one.
        update(QRect(0, 0, 1, 1));
}

bool CodeField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != this || !m_keyHandler)
        return false;
    // Keys are taken here, before focus navigation can claim Tab; a key the
    // editor takes is claimed at the shortcut override too, so window
    // shortcuts only see what the editor leaves.
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (m_keyHandler(key, event->type() == QEvent::ShortcutOverride)) {
            event->accept();
            return true;
        }
    }
    return false;
}

bool CodeField::event(QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        // Tab belongs to the text and never moves focus away from the
        // editor; Ctrl+Tab and Ctrl+Shift+Tab do, so the keyboard can reach
        // what stands around it.
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            event->accept();
            if (key->modifiers() & Qt::ControlModifier)
                focusNextPrevChild(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
            return true;
        }
    }
    return QWidget::event(event);
}

void CodeField::paintEvent(QPaintEvent *event)
{
    layoutIfNeeded();
    // The whole exposed region is painted anew, so what the render object
    // kept as dirty or shifted since the last frame is spent here.
    (void)m_renderer->takeDirtyRegion();
    (void)m_renderer->takeScrollShift();
    QPainter painter(this);
    m_renderer->paint(painter, QPointF(0, 0), event->region());
}

void CodeField::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_renderer->performLayout();
    publishScrollExtents();
}

void CodeField::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    m_view->_focusChanged(true);
}

void CodeField::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    m_view->_focusChanged(false);
}

void CodeField::wheelEvent(QWheelEvent *event)
{
    // A drag that selects extends the selection instead of moving the view.
    if (m_view->selectionActiveNotifier().value().value_or(false)) {
        event->accept();
        return;
    }
    layoutIfNeeded();
    QPointF delta = event->pixelDelta();
    if (delta.isNull())
        delta = QPointF(event->angleDelta()) / 120.0 * 3.0 * m_renderer->lineHeight();
    if (event->modifiers() & Qt::ShiftModifier && qFuzzyIsNull(delta.x()))
        delta = QPointF(delta.y(), 0);
    ScrivetScrollController *v = m_view->vscrollController();
    ScrivetScrollController *h = m_view->hscrollController();
    if (v && !qFuzzyIsNull(delta.y()))
        v->jumpTo(v->ruruvPixels() - delta.y());
    if (h && !qFuzzyIsNull(delta.x()))
        h->jumpTo(h->ruruvPixels() - delta.x());
    event->accept();
}

void CodeField::mousePressEvent(QMouseEvent *event)
{
    layoutIfNeeded();
    m_renderer->handlePointerDown(event->position(), int(event->buttons()), event->modifiers());
    updateCursorShape();
    event->accept();
}

void CodeField::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The editor's own timing and distance rules decide what a second
    // press means; Qt's double-click is an ordinary press here.
    mousePressEvent(event);
}

void CodeField::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() == Qt::NoButton)
        m_renderer->handlePointerHover(event->position());
    else
        m_renderer->handlePointerMove(event->position(), int(event->buttons()));
    updateCursorShape();
    event->accept();
}

void CodeField::mouseReleaseEvent(QMouseEvent *event)
{
    m_renderer->handlePointerUp(event->position());
    event->accept();
}

void CodeField::updateCursorShape()
{
    switch (m_renderer->cursor()) {
    case CodeFieldRenderer::PointerCursor::Text:
        setCursor(Qt::IBeamCursor);
        break;
    case CodeFieldRenderer::PointerCursor::Click:
        setCursor(Qt::PointingHandCursor);
        break;
    case CodeFieldRenderer::PointerCursor::Deferring:
        unsetCursor();
        break;
    }
}

} // namespace orvane
