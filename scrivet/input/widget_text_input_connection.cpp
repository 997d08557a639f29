/*
 * Turns the input-method events and key presses that reach a host widget into text-editing deltas
 * for a client, and answers the input method's queries from a local copy of the value. An event
 * filter on the host is the way in: input-method events pass through deltasFor, keys through
 * handleKey, and both end in deliver, which moves the local copy forward before calling the
 * client. In the other direction, setEditingState replaces that copy and the geometry setters
 * store rectangles for later queries. Once detach has run, the connection stays closed, since no
 * code sets m_open back to true.
 */
#include "scrivet/input/widget_text_input_connection.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>

namespace orvane {

namespace {

// Builds one delta that replaces [start, end) of the value's text and leaves a collapsed cursor
// after the new text. The range alone picks insertion, and empty text then tells deletion from
// replacement: "abc" with range 1..2 and "" is a deletion of b with the cursor at 1. Callers pass
// an empty range only together with non-empty text.
TextEditingDelta connectionReplace(const ImeEditingValue &value, qint64 start, qint64 end, const QString &text)
{
    TextEditingDelta d;
    d.oldText = value.text;
    if (start == end) {
        d.kind = TextEditingDelta::Kind::Insertion;
        d.insertionOffset = start;
    } else {
        d.kind = text.isEmpty() ? TextEditingDelta::Kind::Deletion : TextEditingDelta::Kind::Replacement;
        d.range = EditorRange(start, end);
    }
    d.text = text;
    d.selection = EditorSelection::collapsed(start + text.size());
    return d;
}

bool connectionIsTypedText(const QString &text)
{
    // all_of is true for an empty string, so keys without text, such as arrows, have to be turned
    // away first.
    if (text.isEmpty())
        return false;
    // Half of a surrogate pair is not printable on its own, so without the second test an emoji
    // would be refused. Control characters such as Backspace's or Tab's fail both tests.
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint() || c.isSurrogate(); });
}

} // namespace

// The host must not be null, because it is used at once; a null client is tolerated and simply
// receives nothing.
WidgetTextInputConnection::WidgetTextInputConnection(QWidget *host, TextInputClient *client)
    : m_host(host), m_client(client)
{
    host->setAttribute(Qt::WA_InputMethodEnabled, true);
    host->installEventFilter(this);
    // A host that goes away closes the connection from the platform's side.
    connect(host, &QObject::destroyed, this, [this] {
        // QPointer is already cleared when destroyed is emitted, so attached() would be false
        // here; m_open is what still tells a live connection from one closed earlier.
        if (m_open && m_client)
            m_client->connectionClosed();
        detach();
    });
}

WidgetTextInputConnection::~WidgetTextInputConnection() { detach(); }

void WidgetTextInputConnection::show()
{
    if (attached())
        QGuiApplication::inputMethod()->show();
}

// Replaces the platform's copy with the editor's value. m_value then moves on with every delivered
// edit, while m_lastSent keeps what the editor sent. Ignored, and not counted, once detached.
void WidgetTextInputConnection::setEditingState(const ImeEditingValue &value)
{
    if (!attached())
        return;
    m_value = value;
    m_lastSent = value;
    ++m_sentStates;
    QGuiApplication::inputMethod()->update(Qt::ImQueryAll);
}

void WidgetTextInputConnection::close()
{
    if (!m_open)
        return;
    // Reset comes before detach so that an input-method event sent to the host meanwhile still
    // passes through the filter and becomes deltas. Unlike the loss of the host, closing from this
    // side does not call connectionClosed.
    QGuiApplication::inputMethod()->reset();
    detach();
}

// May run repeatedly: close, the destructor, the host's destruction and a close notice from the
// client's side all end here.
void WidgetTextInputConnection::detach()
{
    m_open = false;
    if (m_host)
        m_host->removeEventFilter(this);
}

QList<TextEditingDelta> WidgetTextInputConnection::deltasFor(const ImeEditingValue &value,
                                                             const QInputMethodEvent &event)
{
    const qint64 size = value.text.size();
    const QString commit = event.commitString();
    const QString preedit = event.preeditString();
    // What the event's text replaces: the composing text, else the selection.
    qint64 start = value.composing.isValid() ? value.composing.start : value.selection.start();
    qint64 end = value.composing.isValid() ? value.composing.end : value.selection.end();
    start = std::clamp<qint64>(start, 0, size);
    end = std::clamp<qint64>(end, start, size);
    // The replacement offset counts from the start of the range found above, and the result is the
    // union of both ranges. With the cursor at 5, offset -3 and length 3 give a = 2 and b = 5, so
    // 2..5 is replaced.
    if (event.replacementLength() > 0 || event.replacementStart() != 0) {
        const qint64 a = std::clamp<qint64>(start + event.replacementStart(), 0, size);
        const qint64 b = std::clamp<qint64>(a + event.replacementLength(), a, size);
        start = std::min(start, a);
        end = std::max(end, b);
    }
    std::optional<qint64> preeditCursor;
    std::optional<EditorSelection> explicitSelection;
    for (const QInputMethodEvent::Attribute &a : event.attributes()) {
        if (a.type == QInputMethodEvent::Cursor)
            preeditCursor = a.start;
        else if (a.type == QInputMethodEvent::Selection)
            explicitSelection = EditorSelection(a.start, a.start + a.length);
    }

    QList<TextEditingDelta> deltas;
    ImeEditingValue current = value;
    // With neither commit nor preedit text, a non-empty range is still deleted; this is how a
    // cancelled composition leaves the text.
    if (!commit.isEmpty() || (preedit.isEmpty() && end > start)) {
        deltas.append(connectionReplace(current, start, end, commit));
        // The preedit must build on the text after the commit. Committing "ab" over composing 3..5
        // moves start and end to 5, so a following preedit "c" is inserted there and composes
        // 5..6.
        current = deltas.back().valueAfter();
        start = end = start + commit.size();
    }
    if (!preedit.isEmpty()) {
        TextEditingDelta d = connectionReplace(current, start, end, preedit);
        d.composing = EditorRange(start, start + preedit.size());
        // The input method gives its cursor relative to the preedit; without one the cursor goes
        // to the preedit's end.
        d.selection = EditorSelection::collapsed(start + std::clamp<qint64>(preeditCursor.value_or(preedit.size()), 0,
                                                                           preedit.size()));
        deltas.append(d);
        current = d.valueAfter();
    }
    if (explicitSelection) {
        // A selection with no text change still needs a delta to carry it, and that delta keeps
        // the current composing range.
        if (deltas.isEmpty()) {
            TextEditingDelta d;
            d.kind = TextEditingDelta::Kind::NonTextUpdate;
            d.oldText = current.text;
            d.composing = current.composing;
            deltas.append(d);
        }
        deltas.back().selection = *explicitSelection;
    }
    return deltas;
}

void WidgetTextInputConnection::deliver(const QList<TextEditingDelta> &deltas)
{
    if (deltas.isEmpty() || !m_client)
        return;
    // Each delta starts from the result of the one before, so the last holds the final value. It
    // is stored before the client is called, so that a setEditingState made in response is not
    // overwritten.
    m_value = deltas.back().valueAfter();
    m_client->updateEditingValueWithDeltas(deltas);
    // Checked only now because the client may have closed the connection during the call.
    if (attached())
        QGuiApplication::inputMethod()->update(Qt::ImQueryInput);
}

bool WidgetTextInputConnection::handleKey(const QKeyEvent &event)
{
    // Shortcuts go on to the widget. Alt is not tested, so characters typed with it still count as
    // text.
    if (event.modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
        return false;
    QString text = event.text();
    // Return's own text is a carriage return, which the typed-text test would refuse.
    if (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter)
        text = QStringLiteral("\n");
    else if (!connectionIsTypedText(text))
        return false;
    const qint64 size = m_value.text.size();
    const qint64 start = std::clamp<qint64>(m_value.selection.start(), 0, size);
    const qint64 end = std::clamp<qint64>(m_value.selection.end(), start, size);
    deliver({connectionReplace(m_value, start, end, text)});
    return true;
}

// Stores without notifying; the new geometry reaches the input method with the next query, such as
// the one setCaretRect triggers.
void WidgetTextInputConnection::setEditableSizeAndTransform(const QSizeF &size, const QTransform &boxToWindow)
{
    m_editableSize = size;
    m_boxToWindow = boxToWindow;
}

void WidgetTextInputConnection::setCaretRect(const QRectF &rect)
{
    m_caretRect = rect;
    tellInputMethod();
}

void WidgetTextInputConnection::setComposingRect(const QRectF &rect)
{
    // Qt asks for no composing rectangle of its own; the candidate window
    // follows the caret rectangle, which moves inside the composed text.
    m_composingRect = rect;
}

QRectF WidgetTextInputConnection::boxRectInHost(const QRectF &rect) const
{
    const QRectF inWindow = m_boxToWindow.mapRect(rect);
    if (!m_host)
        return inWindow;
    // The window's origin as seen from the host: for a host at (10, 30) it is (-10, -30), so a
    // window point (50, 80) becomes (40, 50).
    const QPointF origin = m_host->mapFrom(m_host->window(), QPointF(0, 0));
    return inWindow.translated(origin);
}

void WidgetTextInputConnection::tellInputMethod()
{
    ++m_geometryUpdates;
    // Only the focused widget is what the input method queries.
    if (attached() && m_host->hasFocus())
        QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle | Qt::ImInputItemClipRectangle);
}

void WidgetTextInputConnection::answerQuery(QInputMethodQueryEvent &event) const
{
    const Qt::InputMethodQueries queries = event.queries();
    const ImeEditingValue &v = m_value;
    if (queries & Qt::ImEnabled)
        event.setValue(Qt::ImEnabled, true);
    if (queries & Qt::ImSurroundingText)
        event.setValue(Qt::ImSurroundingText, v.text);
    if (queries & Qt::ImCursorPosition)
        event.setValue(Qt::ImCursorPosition, int(v.selection.extentOffset));
    if (queries & Qt::ImAnchorPosition)
        event.setValue(Qt::ImAnchorPosition, int(v.selection.baseOffset));
    if (queries & Qt::ImCurrentSelection)
        event.setValue(Qt::ImCurrentSelection,
                       v.text.mid(v.selection.start(), v.selection.end() - v.selection.start()));
    // The editor's caret rectangle wins over the provider's. The provider's is passed on unmapped,
    // so it has to be in host coordinates already.
    if (queries & Qt::ImCursorRectangle)
        event.setValue(Qt::ImCursorRectangle, m_caretRect ? boxRectInHost(*m_caretRect)
                                              : m_cursorRect ? m_cursorRect()
                                                             : QRectF());
    if ((queries & Qt::ImInputItemClipRectangle) && m_caretRect)
        event.setValue(Qt::ImInputItemClipRectangle, boxRectInHost(QRectF(QPointF(0, 0), m_editableSize)));
    if (queries & Qt::ImHints)
        event.setValue(Qt::ImHints, int(Qt::ImhMultiLine | Qt::ImhNoAutoUppercase));
}

// Returning true keeps the event from the host's own handlers; a key that yields no text returns
// false and takes its normal course.
bool WidgetTextInputConnection::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_host || !attached())
        return false;
    switch (event->type()) {
    case QEvent::InputMethod:
        deliver(deltasFor(m_value, *static_cast<QInputMethodEvent *>(event)));
        event->accept();
        return true;
    case QEvent::InputMethodQuery:
        answerQuery(*static_cast<QInputMethodQueryEvent *>(event));
        event->accept();
        return true;
    case QEvent::KeyPress:
        return handleKey(*static_cast<QKeyEvent *>(event));
    default:
        return false;
    }
}

} // namespace orvane
