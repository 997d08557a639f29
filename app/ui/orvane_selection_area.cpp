/*
 * Keeps one text selection across the labels and rich text views below a child widget. Filters
 * installed on the subtree bring their mouse events here, where a point is mapped to area
 * coordinates, turned into a paragraph plus an offset, and stored in m_anchor and m_focus.
 * orderedRange() puts those two in reading order, and pushSelection() has the paragraphs paint
 * their parts. A label does not tell which offset lies under a point, so SelectionAreaLabelText
 * rebuilds its layout and answers instead. Paragraphs must have been through apply() before they
 * take part, so a press, a double click and selectAll() run it first.
 */
#include "app/ui/orvane_selection_area.h"

#include "app/core/after_frame.h"
#include "app/ui/orvane_rich_text_view.h"
#include "app/ui/orvane_selection_theme.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QStyle>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace orvane {

// The text of one label laid out the way the label lays it out when its text
// can be selected (one text document with the label's font, format,
// alignment and wrapping, placed in its contents rectangle), so that a point
// on the label maps to the offset the label's own selection uses.
class SelectionAreaLabelText {
public:
    explicit SelectionAreaLabelText(const QLabel *label) : m_key(keyOf(label))
    {
        m_doc.setUndoRedoEnabled(false);
        m_doc.setDefaultFont(label->font());
        const QString text = label->text();
        switch (label->textFormat()) {
        case Qt::PlainText:
            m_doc.setPlainText(text);
            break;
        case Qt::RichText:
            m_doc.setHtml(text);
            break;
        case Qt::MarkdownText:
            m_doc.setMarkdown(text);
            break;
        case Qt::AutoText:
            if (Qt::mightBeRichText(text))
                m_doc.setHtml(text);
            else
                m_doc.setPlainText(text);
            break;
        }
        QTextOption option = m_doc.defaultTextOption();
        option.setAlignment(label->alignment());
        // ManualWrap breaks lines only where the text itself does, as a label without word wrap
        // shows them.
        option.setWrapMode(label->wordWrap() ? QTextOption::WordWrap : QTextOption::ManualWrap);
        m_doc.setDefaultTextOption(option);
        // A new document has a margin of its own around the text, which would shift the hit tests
        // by that amount.
        QTextFrameFormat frame = m_doc.rootFrame()->frameFormat();
        frame.setMargin(0);
        m_doc.rootFrame()->setFrameFormat(frame);

        const QRect cr = documentRect(label);
        // The width has to be set before the height is read, because wrapping decides how many
        // lines there are.
        m_doc.setTextWidth(cr.width());
        // Vertical alignment is the label's own, outside the document.
        const double rh = m_doc.documentLayout()->documentSize().height();
        // For a rectangle 40 high and a text 16 high, centring gives (40 - 16) / 2 = 12 and bottom
        // alignment 24. A text taller than the rectangle would give a negative shift, so it starts
        // at the top.
        double yo = 0;
        if (label->alignment() & Qt::AlignVCenter)
            yo = std::max((cr.height() - rh) / 2, 0.0);
        else if (label->alignment() & Qt::AlignBottom)
            yo = std::max(cr.height() - rh, 0.0);
        m_origin = QRectF(cr.x(), yo + cr.y(), cr.width(), cr.height()).toRect().topLeft();
        // Holds one character for each document position, so offsets from hit tests and cursors
        // index it directly.
        m_plain = m_doc.toPlainText();
    }

    bool matches(const QLabel *label) const { return m_key == keyOf(label); }
    int length() const { return int(m_plain.size()); }

    // The fuzzy hit takes the nearest position, so a point beside a line still yields an offset. A
    // miss is reported as -1 and becomes 0 through the clamp.
    int offsetAt(const QPoint &labelPos) const
    {
        const int hit = m_doc.documentLayout()->hitTest(QPointF(labelPos - m_origin), Qt::FuzzyHit);
        return std::clamp(hit, 0, length());
    }

    QString anchorAt(const QPoint &labelPos) const
    {
        return m_doc.documentLayout()->anchorAt(QPointF(labelPos - m_origin));
    }

    // Placeholders of embedded objects such as images are dropped after the cut. Removing them
    // from m_plain itself would shift the offsets behind them.
    QString textBetween(int from, int to) const
    {
        QString part = m_plain.mid(from, to - from);
        part.remove(QChar::ObjectReplacementCharacter);
        return part;
    }

    // In "Say hello now" offset 6 gives {4, 9}, with the end exclusive. The cursor demands a
    // non-const document, but it only moves and selects here, so the text stays as it is.
    std::pair<int, int> wordAt(int offset) const
    {
        QTextCursor cursor(const_cast<QTextDocument *>(&m_doc));
        cursor.setPosition(std::clamp(offset, 0, length()));
        cursor.select(QTextCursor::WordUnderCursor);
        return {cursor.selectionStart(), cursor.selectionEnd()};
    }

private:
    // The label properties the layout was built from. When one differs, textOf() builds the layout
    // again, so offsets follow a changed text, font or size without any signal from the label.
    struct Key {
        QString text;
        QFont font;
        Qt::TextFormat format;
        Qt::Alignment alignment;
        bool wrap;
        QRect contents;
        int margin, indent;
        bool operator==(const Key &) const = default;
    };
    static Key keyOf(const QLabel *label)
    {
        return Key{label->text(),      label->font(),          label->textFormat(), label->alignment(),
                   label->wordWrap(),  label->contentsRect(),  label->margin(),     label->indent()};
    }
    // The rectangle a label gives its text: contents less margin and indent.
    static QRect documentRect(const QLabel *label)
    {
        QRect cr = label->contentsRect();
        const int margin = label->margin();
        cr.adjust(margin, margin, -margin, -margin);
        const Qt::Alignment align = QStyle::visualAlignment(label->layoutDirection(), label->alignment());
        int m = label->indent();
        // A negative indent means automatic: a framed label gets half the width of an "x" less the
        // margin. With an "x" 8 px wide and no margin that is 4 px, taken off on the side or sides
        // the text is aligned to.
        if (m < 0 && label->frameWidth())
            m = label->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 - margin;
        if (m > 0) {
            if (align & Qt::AlignLeft)
                cr.setLeft(cr.left() + m);
            if (align & Qt::AlignRight)
                cr.setRight(cr.right() - m);
            if (align & Qt::AlignTop)
                cr.setTop(cr.top() + m);
            if (align & Qt::AlignBottom)
                cr.setBottom(cr.bottom() - m);
        }
        return cr;
    }

    Key m_key;
    QTextDocument m_doc;
    QString m_plain;
    // Where the document's (0, 0) lies in label coordinates; it is subtracted from a point before
    // a hit test.
    QPoint m_origin;
};

namespace {

// Whether two boxes share a row (their vertical extents overlap).
bool selectionAreaSameRow(const QRect &a, const QRect &b) { return a.top() <= b.bottom() && b.top() <= a.bottom(); }

} // namespace

// The apply() at the end runs while m_ready is still false: it installs the filters, so that
// children added from now on are noticed, and leaves the texts unselectable. The call after the
// frame sets m_ready and runs apply() again, which switches selection on if the area is enabled.
// The QPointer covers an area deleted before that frame.
OrvaneSelectionArea::OrvaneSelectionArea(QWidget *child, bool enabled, QWidget *parent)
    : QWidget(parent), m_child(child), m_enabled(enabled)
{
    setFocusPolicy(Qt::ClickFocus);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child)
        layout->addWidget(child);
    QPointer<OrvaneSelectionArea> self(this);
    afterFrame(this, [self] {
        if (self && !self->m_ready) {
            self->m_ready = true;
            self->apply();
        }
    });
    apply();
}

OrvaneSelectionArea::~OrvaneSelectionArea() = default;

void OrvaneSelectionArea::watch(QWidget *widget)
{
    // Installing twice keeps one filter entry.
    widget->removeEventFilter(this);
    widget->installEventFilter(this);
}

// Can be repeated on the same paragraph. The focus policy has to follow the interaction flags,
// because QLabel changes its own policy when they are set; the other way round a click could move
// the keyboard to the label, and focusOutEvent() would end the selection.
void OrvaneSelectionArea::configure(QWidget *paragraph, bool selectable)
{
    auto *label = qobject_cast<QLabel *>(paragraph);
    auto *view = qobject_cast<OrvaneRichTextView *>(paragraph);
    if (view)
        view->setTextSelectable(selectable);
    if (!selectable) {
        if (label)
            label->setTextInteractionFlags(Qt::NoTextInteraction);
        return;
    }
    // The label paints the range the area gives it; the area handles the
    // pointer and the keys itself.
    if (label)
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The keyboard stays with the area, which holds the one selection.
    paragraph->setFocusPolicy(Qt::NoFocus);
    // The theme's selection colour behind the text, which keeps its colour.
    QPalette palette = paragraph->palette();
    const QColor textColor = palette.color(paragraph->foregroundRole());
    const QColor selection = OrvaneSelectionTheme::data().selectionColor;
    // A palette is set only when a colour differs, since apply() runs on each press and setting
    // one sends change events and repaints.
    bool changed = false;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        changed |= palette.color(group, QPalette::Highlight) != selection ||
                   palette.color(group, QPalette::HighlightedText) != textColor;
        palette.setColor(group, QPalette::Highlight, selection);
        palette.setColor(group, QPalette::HighlightedText, textColor);
    }
    if (changed)
        paragraph->setPalette(palette);
}

// findChildren() leaves out the widget it is called on, so a child that is itself a text is tested
// separately. The order found here is the one paragraphs() keeps for texts that share a row.
QList<QWidget *> OrvaneSelectionArea::candidates() const
{
    QList<QWidget *> found;
    if (!m_child)
        return found;
    if (qobject_cast<QLabel *>(m_child) || qobject_cast<OrvaneRichTextView *>(m_child))
        found << m_child;
    for (QWidget *w : m_child->findChildren<QWidget *>()) {
        if (qobject_cast<QLabel *>(w) || qobject_cast<OrvaneRichTextView *>(w))
            found << w;
    }
    return found;
}

void OrvaneSelectionArea::apply()
{
    // Cleared first, so that a child added while this runs can queue another pass.
    m_applyQueued = false;
    if (!m_child)
        return;
    const bool selectable = isSelectable();
    watch(m_child);
    for (QWidget *w : m_child->findChildren<QWidget *>())
        watch(w);
    const QList<QWidget *> found = candidates();
    for (QWidget *paragraph : found)
        configure(paragraph, selectable);
    // Has no effect when nothing is selected, so repeated passes over a disabled area emit no
    // selectionChanged().
    if (!selectable)
        clearSelection();
    // Drops layouts of labels that have left the subtree. Such a label may be deleted already, so
    // the key is only compared as a pointer, never followed.
    for (auto it = m_texts.begin(); it != m_texts.end();)
        it = found.contains(const_cast<QLabel *>(it.key())) ? std::next(it) : m_texts.erase(it);
}

// Queued for two reasons: ChildAdded can arrive while the new child is still being constructed,
// when qobject_cast cannot recognise it as a label, and a burst of additions then costs a single
// pass.
void OrvaneSelectionArea::scheduleApply()
{
    if (m_applyQueued)
        return;
    m_applyQueued = true;
    QMetaObject::invokeMethod(this, &OrvaneSelectionArea::apply, Qt::QueuedConnection);
}

QList<QWidget *> OrvaneSelectionArea::paragraphs() const
{
    QList<QWidget *> found = candidates();
    found.removeIf([this](const QWidget *w) {
        // Visibility is judged relative to the area, so the list is the same while the area itself
        // is hidden.
        if (!w->isVisibleTo(this))
            return true;
        if (auto *label = qobject_cast<const QLabel *>(w))
            return label->text().isEmpty();
        return static_cast<const OrvaneRichTextView *>(w)->isEmpty();
    });
    // Top to bottom; texts that share a row keep their layout order.
    std::stable_sort(found.begin(), found.end(), [this](const QWidget *a, const QWidget *b) {
        return rectOf(a).bottom() < rectOf(b).top();
    });
    return found;
}

QRect OrvaneSelectionArea::rectOf(const QWidget *paragraph) const
{
    return QRect(paragraph->mapTo(this, QPoint(0, 0)), paragraph->size());
}

// Builds the layout on first use and reuses it while the label matches its key. The match also
// covers a new label at the address of a deleted one. The reference holds until the slot is
// rebuilt or apply() erases it, so use it at once.
const SelectionAreaLabelText &OrvaneSelectionArea::textOf(const QLabel *label) const
{
    auto &slot = m_texts[label];
    if (!slot || !slot->matches(label))
        slot = std::make_shared<SelectionAreaLabelText>(label);
    return *slot;
}

// This helper and those below take paragraphs that candidates() or eventFilter() has recognised.
// What is not a label is then a rich text view, which is what the static_cast relies on.
int OrvaneSelectionArea::lengthOf(const QWidget *paragraph) const
{
    if (auto *label = qobject_cast<const QLabel *>(paragraph))
        return textOf(label).length();
    return static_cast<const OrvaneRichTextView *>(paragraph)->textLength();
}

int OrvaneSelectionArea::offsetIn(const QWidget *paragraph, const QPoint &localPos) const
{
    if (auto *label = qobject_cast<const QLabel *>(paragraph))
        return textOf(label).offsetAt(localPos);
    return static_cast<const OrvaneRichTextView *>(paragraph)->offsetAt(localPos);
}

QString OrvaneSelectionArea::textIn(const QWidget *paragraph, int from, int to) const
{
    if (auto *label = qobject_cast<const QLabel *>(paragraph))
        return textOf(label).textBetween(from, to);
    QString part = static_cast<const OrvaneRichTextView *>(paragraph)->textBetween(from, to);
    part.remove(QChar::ObjectReplacementCharacter);
    return part;
}

std::pair<int, int> OrvaneSelectionArea::wordIn(const QWidget *paragraph, int offset) const
{
    if (auto *label = qobject_cast<const QLabel *>(paragraph))
        return textOf(label).wordAt(offset);
    return static_cast<const OrvaneRichTextView *>(paragraph)->wordAt(offset);
}

void OrvaneSelectionArea::paintSelection(QWidget *paragraph, int from, int to) const
{
    if (auto *label = qobject_cast<QLabel *>(paragraph))
        label->setSelection(from, to - from);
    else
        static_cast<OrvaneRichTextView *>(paragraph)->setSelection(from, to - from);
}

QString OrvaneSelectionArea::linkIn(const QWidget *paragraph, const QPoint &localPos) const
{
    // Plain text has no anchors, so its layout need not be built for this.
    if (auto *label = qobject_cast<const QLabel *>(paragraph))
        return label->textFormat() == Qt::PlainText ? QString() : textOf(label).anchorAt(localPos);
    return static_cast<const OrvaneRichTextView *>(paragraph)->linkAt(localPos);
}

void OrvaneSelectionArea::activateLink(QWidget *paragraph, const QString &target)
{
    if (auto *label = qobject_cast<QLabel *>(paragraph))
        Q_EMIT label->linkActivated(target);
    else
        static_cast<OrvaneRichTextView *>(paragraph)->activateLink(target);
}

// Expects the order from paragraphs(). With paragraphs at rows 0..19 and 30..49, y = 10 is hit
// tested in the first, y = 25 gives the start of the second and y = 60 the end of the second. The
// result has a null paragraph only when the order is empty.
OrvaneSelectionArea::Position OrvaneSelectionArea::positionAt(const QPoint &p, const QList<QWidget *> &order) const
{
    const int n = int(order.size());
    for (int i = 0; i < n; ++i) {
        const QRect r = rectOf(order[i]);
        // In the gap above a paragraph: its start.
        if (p.y() < r.top())
            return {order[i], 0};
        if (p.y() > r.bottom())
            continue;
        // On its row, unless the point lies over a paragraph further along
        // the same row.
        if (i + 1 < n && p.x() > r.right()) {
            const QRect next = rectOf(order[i + 1]);
            if (selectionAreaSameRow(r, next) && p.x() >= next.left())
                continue;
        }
        return {order[i], offsetIn(order[i], p - r.topLeft())};
    }
    if (n == 0)
        return {};
    // Below everything: the end of the last paragraph.
    return {order.last(), lengthOf(order.last())};
}

// Turns anchor and focus into indexes of the given order, lower end first: anchor {paragraph 2,
// offset 5} and focus {paragraph 0, offset 3} give {0, 3, 2, 5}. The first index stays -1 when
// there is no selection or when an end was deleted, hidden or emptied.
OrvaneSelectionArea::Range OrvaneSelectionArea::orderedRange(const QList<QWidget *> &order) const
{
    Range range;
    if (!m_hasSelection || !m_anchor.paragraph || !m_focus.paragraph)
        return range;
    int a = int(order.indexOf(m_anchor.paragraph.data()));
    int f = int(order.indexOf(m_focus.paragraph.data()));
    if (a < 0 || f < 0)
        return range;
    // The text may have become shorter since the offset was stored.
    int aOffset = std::min(m_anchor.offset, lengthOf(order[a]));
    int fOffset = std::min(m_focus.offset, lengthOf(order[f]));
    if (f < a || (f == a && fOffset < aOffset)) {
        std::swap(a, f);
        std::swap(aOffset, fOffset);
    }
    return Range{a, aOffset, f, fOffset};
}

// A plain click sets m_hasSelection with both ends at the same place. That is a caret to extend
// from, not a selection, so the ends are compared too.
bool OrvaneSelectionArea::hasSelection() const
{
    const Range r = orderedRange(paragraphs());
    return r.first >= 0 && (r.first != r.last || r.firstOffset != r.lastOffset);
}

// "Name" and "Ann" side by side above "Age" give "Name Ann", a line feed, then "Age".
QString OrvaneSelectionArea::selectedText() const
{
    const QList<QWidget *> order = paragraphs();
    const Range r = orderedRange(order);
    if (r.first < 0)
        return QString();
    QString joined;
    const QWidget *previous = nullptr;
    for (int i = r.first; i <= r.last; ++i) {
        const int from = i == r.first ? r.firstOffset : 0;
        const int to = i == r.last ? r.lastOffset : lengthOf(order[i]);
        const QString part = textIn(order[i], from, to);
        // Skipped before the separator is added, so an empty part leaves no stray space or line
        // feed. For the same reason previous is the last paragraph that gave text, not simply the
        // one before.
        if (part.isEmpty())
            continue;
        // Separate texts must not run into one another.
        if (previous)
            joined += selectionAreaSameRow(rectOf(previous), rectOf(order[i])) ? QLatin1Char(' ') : QLatin1Char('\n');
        joined += part;
        previous = order[i];
    }
    return joined;
}

// Brings the painted highlights in line with m_anchor and m_focus; call it after changing either.
// It emits selectionChanged() each time, even if the range came out the same.
void OrvaneSelectionArea::pushSelection()
{
    const QList<QWidget *> order = paragraphs();
    const Range r = orderedRange(order);
    QList<QPointer<QWidget>> painted;
    // Without the test of r.first an empty range would run once with index -1, as first and last
    // are both -1.
    for (int i = r.first; r.first >= 0 && i <= r.last; ++i) {
        const int from = i == r.first ? r.firstOffset : 0;
        const int to = i == r.last ? r.lastOffset : lengthOf(order[i]);
        if (to <= from)
            continue;
        paintSelection(order[i], from, to);
        painted << order[i];
    }
    // Paragraphs painted last time but outside the new range lose their highlight, for instance
    // when a drag turns back. The pointers are guarded because a paragraph may have been deleted
    // in between.
    for (const QPointer<QWidget> &paragraph : std::as_const(m_painted))
        if (paragraph && !painted.contains(paragraph))
            paintSelection(paragraph, 0, 0);
    m_painted = painted;
    Q_EMIT selectionChanged();
}

void OrvaneSelectionArea::selectAll()
{
    if (!isSelectable())
        return;
    // A text added a moment ago may still be waiting for its queued pass.
    apply();
    const QList<QWidget *> order = paragraphs();
    if (order.isEmpty())
        return;
    m_anchor = {order.first(), 0};
    m_focus = {order.last(), lengthOf(order.last())};
    m_hasSelection = true;
    pushSelection();
}

void OrvaneSelectionArea::clearSelection()
{
    if (!m_hasSelection && m_painted.isEmpty())
        return;
    // The state is reset before pushSelection(), which then finds an empty range and wipes what
    // m_painted lists.
    m_hasSelection = false;
    m_anchor = {};
    m_focus = {};
    pushSelection();
}

// With no text selected the clipboard keeps what it had.
void OrvaneSelectionArea::copy() const
{
    const QString text = selectedText();
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

// The caller owns a menu made without a parent. Such a menu can outlive the area, hence the
// guarded pointer in both actions. "Copy" is enabled by the selection at the time of this call and
// is not updated later.
QMenu *OrvaneSelectionArea::createContextMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    QPointer<OrvaneSelectionArea> self(this);
    QAction *copyAction = menu->addAction(QStringLiteral("Copy"), menu, [self] {
        if (self)
            self->copy();
    });
    copyAction->setEnabled(hasSelection());
    menu->addAction(QStringLiteral("Select all"), menu, [self] {
        if (self)
            self->selectAll();
    });
    return menu;
}

void OrvaneSelectionArea::showMenu(const QPoint &globalPos)
{
    QMenu *menu = createContextMenu(this);
    // popup() returns at once and the menu is a child of the area, so without this closed menus
    // would pile up until the area goes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPos);
}

void OrvaneSelectionArea::press(const QPoint &areaPos, Qt::KeyboardModifiers modifiers)
{
    apply();
    const Position at = positionAt(areaPos, paragraphs());
    if (!at.paragraph) {
        clearSelection();
        return;
    }
    // Shift extends the selection there is; any other press starts anew.
    if (!(modifiers & Qt::ShiftModifier) || !m_hasSelection)
        m_anchor = at;
    m_focus = at;
    m_hasSelection = true;
    m_dragging = true;
    // Needed for Ctrl+C and Ctrl+A to arrive here, and for focusOutEvent() to end the selection
    // later.
    setFocus(Qt::MouseFocusReason);
    pushSelection();
}

// Moves the focus end and leaves the anchor, so a drag may go back past its starting point;
// orderedRange() sorts the ends.
void OrvaneSelectionArea::dragTo(const QPoint &areaPos)
{
    if (!m_dragging)
        return;
    const Position at = positionAt(areaPos, paragraphs());
    if (!at.paragraph)
        return;
    m_focus = at;
    pushSelection();
}

void OrvaneSelectionArea::selectWordAt(const QPoint &areaPos)
{
    apply();
    const Position at = positionAt(areaPos, paragraphs());
    if (!at.paragraph)
        return;
    const auto [from, to] = wordIn(at.paragraph, at.offset);
    m_anchor = {at.paragraph, from};
    m_focus = {at.paragraph, to};
    m_hasSelection = true;
    // The button is still down after a double click; with dragging off, small moves before the
    // release do not change the selected word.
    m_dragging = false;
    setFocus(Qt::MouseFocusReason);
    pushSelection();
}

// Child events count for any watched widget, even before the area is ready. Pointer and menu
// events are handled for selectable paragraphs only. Returning true keeps an event from the
// paragraph, whose own mouse selection would otherwise compete with this one.
bool OrvaneSelectionArea::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ChildAdded:
    case QEvent::ChildPolished:
        // Texts added later take part too.
        scheduleApply();
        return false;
    default:
        break;
    }
    auto *paragraph = qobject_cast<QWidget *>(watched);
    if (!paragraph || !(qobject_cast<QLabel *>(paragraph) || qobject_cast<OrvaneRichTextView *>(paragraph)) ||
        !isSelectable())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const QPoint localPos = mouse->position().toPoint();
        // While the button is held, Qt keeps sending moves to the paragraph that was pressed, so
        // localPos may lie far outside it. Area coordinates let the drag reach the other
        // paragraphs.
        const QPoint areaPos = paragraph->mapTo(this, localPos);
        if (event->type() == QEvent::MouseMove) {
            if (!(mouse->buttons() & Qt::LeftButton) || !m_dragging)
                return false;
            // Past the drag distance a press on a link selects instead.
            if ((areaPos - m_pressedAt).manhattanLength() >= QApplication::startDragDistance())
                m_pressedLink.clear();
            dragTo(areaPos);
            return true;
        }
        // Other buttons leave the selection alone (the copy menu comes as an
        // event of its own).
        if (mouse->button() != Qt::LeftButton)
            return event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
        if (event->type() == QEvent::MouseButtonPress) {
            m_pressedLink = linkIn(paragraph, localPos);
            m_pressedAt = areaPos;
            press(areaPos, mouse->modifiers());
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            m_pressedLink.clear();
            selectWordAt(areaPos);
        } else {
            m_dragging = false;
            // The link is taken out before it is activated, so it cannot fire twice, and the
            // release must lie on the same target as the press.
            const QString pressed = std::exchange(m_pressedLink, QString());
            if (!pressed.isEmpty() && linkIn(paragraph, localPos) == pressed)
                activateLink(paragraph, pressed);
        }
        return true;
    }
    case QEvent::ContextMenu:
        showMenu(static_cast<QContextMenuEvent *>(event)->globalPos());
        return true;
    default:
        return false;
    }
}

// Receives presses in the gaps between texts and those that other children let through.
// positionAt() picks the paragraph, so a selection can start beside a text; links play no part
// here.
void OrvaneSelectionArea::mousePressEvent(QMouseEvent *event)
{
    if (!isSelectable() || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    press(event->position().toPoint(), event->modifiers());
    event->accept();
}

void OrvaneSelectionArea::mouseMoveEvent(QMouseEvent *event)
{
    if (!isSelectable() || !(event->buttons() & Qt::LeftButton) || !m_dragging) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    dragTo(event->position().toPoint());
    event->accept();
}

void OrvaneSelectionArea::mouseReleaseEvent(QMouseEvent *event)
{
    // Done even when the area is not selectable, so no drag stays open after the button is up.
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
    QWidget::mouseReleaseEvent(event);
}

void OrvaneSelectionArea::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (!isSelectable() || event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    selectWordAt(event->position().toPoint());
    event->accept();
}

bool OrvaneSelectionArea::event(QEvent *event)
{
    // Copy and Select all belong to the area while it has the keyboard, even
    // where the window binds the same keys.
    if (event->type() == QEvent::ShortcutOverride && isSelectable()) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::SelectAll)) {
            // Accepting the override makes Qt deliver the key as an ordinary press, which
            // keyPressEvent() then handles, instead of triggering a shortcut.
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void OrvaneSelectionArea::keyPressEvent(QKeyEvent *event)
{
    if (isSelectable() && event->matches(QKeySequence::Copy)) {
        copy();
        event->accept();
        return;
    }
    if (isSelectable() && event->matches(QKeySequence::SelectAll)) {
        selectAll();
        event->accept();
        return;
    }
    // Other keys go to the base class, which ignores them so that they reach the parent.
    QWidget::keyPressEvent(event);
}

void OrvaneSelectionArea::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    // The copy menu and a switch to another window keep the selection;
    // another control taking the keyboard ends it.
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason)
        clearSelection();
}

// Serves the gaps between texts and the menu key, which goes to the area as it holds the keyboard;
// on a paragraph eventFilter() opens the menu.
void OrvaneSelectionArea::contextMenuEvent(QContextMenuEvent *event)
{
    if (!isSelectable()) {
        QWidget::contextMenuEvent(event);
        return;
    }
    showMenu(event->globalPos());
    event->accept();
}

} // namespace orvane
