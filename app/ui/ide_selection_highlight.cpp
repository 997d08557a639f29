/*
 * Keeps a transparent overlay aligned with a text editor and paints the controller's selection on
 * it. Signals from the controller, the editor, its scroll bars and its layout all end in
 * scheduleUpdate, which folds them into one deferred measurement. That measurement turns the
 * selection into boxes in editor coordinates and repaints if they changed. An event filter on the
 * editor moves, reparents, shows or hides the overlay along with it.
 */
#include "app/ui/ide_selection_highlight.h"

#include "app/core/after_frame.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

namespace orvane {

// The overlay is a sibling of the editor, not its child, because a child would be clipped at the
// editor's edges and could not paint into the inset around them.
IdeSelectionHighlight::IdeSelectionHighlight(OrvaneTextController *controller, QPlainTextEdit *editable,
                                             const QColor &color, double radius)
    : QWidget(editable ? editable->parentWidget() : nullptr), m_editable(editable), m_color(color), m_radius(radius)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setController(controller);
    if (m_editable) {
        m_editable->installEventFilter(this);
        connect(m_editable->verticalScrollBar(), &QScrollBar::valueChanged, this, &IdeSelectionHighlight::scheduleUpdate);
        connect(m_editable->horizontalScrollBar(), &QScrollBar::valueChanged, this,
                &IdeSelectionHighlight::scheduleUpdate);
        connect(m_editable, &QPlainTextEdit::textChanged, this, &IdeSelectionHighlight::scheduleUpdate);
        connect(m_editable, &QPlainTextEdit::selectionChanged, this, &IdeSelectionHighlight::scheduleUpdate);
        connect(m_editable->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
                &IdeSelectionHighlight::scheduleUpdate);
        followEditable();
        show();
    }
    scheduleUpdate();
}

IdeSelectionHighlight::~IdeSelectionHighlight()
{
    if (m_editable)
        m_editable->removeEventFilter(this);
}

void IdeSelectionHighlight::setController(OrvaneTextController *controller)
{
    if (controller == m_controller)
        return;
    disconnect(m_controllerConnection);
    m_controller = controller;
    if (controller)
        m_controllerConnection =
            connect(controller, &OrvaneTextController::changed, this, &IdeSelectionHighlight::scheduleUpdate);
    scheduleUpdate();
}

void IdeSelectionHighlight::setColor(const QColor &color)
{
    // The colour has no influence on the boxes, so a repaint is enough and nothing is measured.
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void IdeSelectionHighlight::clearListenables()
{
    for (const auto &c : std::as_const(m_listenables))
        disconnect(c);
    m_listenables.clear();
    scheduleUpdate();
}

void IdeSelectionHighlight::scheduleUpdate()
{
    if (m_updateScheduled)
        return;
    m_updateScheduled = true;
    afterFrame(this, [this] {
        // Cleared before measuring, so that a boxesChanged handler that calls scheduleUpdate gets
        // a new pass instead of being swallowed by the flag.
        m_updateScheduled = false;
        updateGeometryNow();
    });
}

bool IdeSelectionHighlight::eventFilter(QObject *watched, QEvent *event)
{
    // The event type comes first: the editable sends events here while it is
    // being destroyed, when reading the QPointer already casts to a type the
    // object no longer has.
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ParentChange:
        if (watched == m_editable) {
            followEditable();
            scheduleUpdate();
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void IdeSelectionHighlight::followEditable()
{
    if (!m_editable)
        return;
    // setParent hides the widget and resets its position, so the geometry, visibility and stacking
    // order have to be set after it.
    if (parentWidget() != m_editable->parentWidget())
        setParent(m_editable->parentWidget());
    // An editor at (20, 30) sized 200 x 100 gives an overlay at (13, 23) sized 214 x 114.
    setGeometry(m_editable->geometry().adjusted(-overlayInset, -overlayInset, overlayInset, overlayInset));
    setVisible(m_editable->isVisible() || !m_editable->isHidden());
    raise();
}

QList<SelectionBox> IdeSelectionHighlight::selectionBoxes(const QPlainTextEdit *editor, int start, int end)
{
    QList<SelectionBox> boxes;
    if (!editor)
        return boxes;
    QTextDocument *doc = editor->document();
    // characterCount includes the final paragraph separator, so one less is the last valid cursor
    // position: "abc" counts 4 and ends at 3. Clamping to it keeps a selection that is longer than
    // the document from reaching setPosition out of range.
    const int last = doc->characterCount() - 1;
    start = std::clamp(start, 0, last);
    end = std::clamp(end, 0, last);
    if (start >= end)
        return boxes;
    // cursorRect answers in viewport coordinates; this offset turns them into the editor's own.
    const QPoint viewportOffset = editor->viewport()->geometry().topLeft();
    for (QTextBlock block = doc->findBlock(start); block.isValid() && block.position() <= end; block = block.next()) {
        QTextLayout *layout = block.layout();
        if (!layout || !block.isVisible())
            continue;
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const int lineStart = block.position() + line.textStart();
            const int lineEnd = lineStart + line.textLength();
            const int s = std::max(start, lineStart);
            const int e = std::min(end, lineEnd);
            // Also skips the zero-length line of an empty paragraph, so an empty line inside the
            // selection gets no box.
            if (s >= e)
                continue;
            // The editor reports where a position is on screen; the line tells
            // how far into the line each end of the selection lies.
            QTextCursor at(const_cast<QTextDocument *>(doc));
            at.setPosition(lineStart);
            const QRect caret = editor->cursorRect(at);
            // cursorToX counts from the line's own origin and takes positions relative to the
            // block. With the caret at 34 and cursorToX 4 for the line start, the origin is 30,
            // and a selection end at cursorToX 50 lies at 80.
            const double originX = caret.left() - line.cursorToX(lineStart - block.position());
            const double top = caret.top();
            const double x1 = originX + line.cursorToX(s - block.position());
            const double x2 = originX + line.cursorToX(e - block.position());
            // In right-to-left text the later position can lie further left, hence the min and
            // max.
            QRectF r(QPointF(std::min(x1, x2), top), QPointF(std::max(x1, x2), top + line.height()));
            boxes.append(SelectionBox{r.translated(viewportOffset),
                                      line.textLength() && block.textDirection() == Qt::RightToLeft ? Qt::RightToLeft
                                                                                                    : Qt::LeftToRight});
        }
    }
    return boxes;
}

void IdeSelectionHighlight::updateGeometryNow()
{
    QList<SelectionBox> next;
    // Without a controller, a visible editor or a non-empty selection, `next` stays empty, which
    // clears an earlier highlight.
    if (m_editable && m_controller && m_editable->isVisible() && m_editable->width() > 0) {
        const TextSelection sel = m_controller->selection();
        if (sel.isValid() && !sel.isCollapsed())
            next = selectionBoxes(m_editable, sel.start(), sel.end());
    }
    if (next == m_boxes)
        return;
    m_boxes = next;
    update();
    Q_EMIT boxesChanged();
}

void IdeSelectionHighlight::paintEvent(QPaintEvent *)
{
    if (m_boxes.isEmpty())
        return;
    QPainter p(this);
    // The boxes are in editor coordinates and the overlay starts one inset further up and left, so
    // the editor's (0, 0) is painted at (7, 7).
    p.translate(overlayInset, overlayInset);
    IdeSelectionHighlightPainter::paint(p, m_boxes, m_color);
}

} // namespace orvane
