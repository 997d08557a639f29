/*
 * Builds a text field from a QWidget, which paints the box, border, label, icon and helper line,
 * and a child QPlainTextEdit that shows the text. The controller holds the real value: its changes
 * are pushed into the editor, while typed edits pass the paste guard, the line-break rule and the
 * formatters before they are written back. The shared m_syncing flag marks the field's own writes,
 * so that neither direction echoes the other. Key presses are offered to the field before Qt's
 * editor sees them. Styled runs from the controller are laid over the plain text, and changes of
 * look go through applyLook, which also redoes layout and border.
 */
#include "app/ui/orvane_text_field.h"

#include "app/core/after_frame.h"
#include "app/core/clock.h"
#include "app/core/orvane_assert.h"
#include "app/core/spawn.h"
#include "app/ui/ide_selection_highlight.h"
#include "app/ui/orvane_animation_controller.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_curves.h"
#include "app/ui/orvane_focus_ring.h"
#include "app/ui/orvane_icons.h"
#include "app/ui/orvane_selection_theme.h"
#include "app/ui/theme_helper.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QMetaMethod>
#include <QContextMenuEvent>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QMenu>
#include <QMetaMethod>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QInputMethodEvent>
#include <QMetaMethod>
#include <QStyleHints>
#include <QSyntaxHighlighter>
#include <QTextBlock>

#include <cmath>

namespace orvane {

// Qt's editor with the field's rules in front of its own key handling.
class OrvaneTextFieldEditor : public QPlainTextEdit {
public:
    explicit OrvaneTextFieldEditor(OrvaneTextField *field) : QPlainTextEdit(field), m_field(field)
    {
        setFrameShape(QFrame::NoFrame);
        // The same two pixels that paintEvent fills at cursorRect(), so the coloured caret covers
        // Qt's own exactly.
        setCursorWidth(2);
        // Tab moves on to the next widget instead of putting a tab character into the text.
        setTabChangesFocus(true);
        // The background is left clear here and in the palette of applyLook, because the field
        // paints its fill beneath this child widget.
        setBackgroundVisible(false);
        viewport()->setAutoFillBackground(false);
        setAutoFillBackground(false);
        // All padding comes from contentInsets() through the editor's geometry; a document margin
        // would shift the text away from the label and the prefix drawn beside it.
        document()->setDocumentMargin(0);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }

    // The field's own parts are gone by the time Qt deletes this editor and
    // takes its focus away.
    void fieldDying() { m_fieldAlive = false; }

protected:
    // Three stages: the field's own shortcuts, then Enter in a one-line field, then Qt's editing.
    // handleKeyPress() returns false for Enter in a one-line field, which is how that key gets to
    // the second stage.
    void keyPressEvent(QKeyEvent *event) override
    {
        if (m_field->handleKeyPress(event))
            return;
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        if (enter && !m_field->isMultiline()) {
            // A one-line editor never takes a line break: Enter is its action.
            m_field->toolkitSubmitAction();
            event->accept();
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }

    // Paste and drop both arrive here. Only the plain text is taken, and it goes in as an ordinary
    // edit, so onEditorEdited still runs the guard and the formatters on it.
    void insertFromMimeData(const QMimeData *source) override
    {
        if (source && source->hasText())
            insertPlainText(source->text());
    }

    void contextMenuEvent(QContextMenuEvent *event) override
    {
        QMenu *menu = createStandardContextMenu(event->pos());
        // With an interceptor set, Qt's Paste entry is swapped for one that starts
        // interceptedPaste(), so the menu and the keyboard shortcuts take the same route.
        if (m_field->canInterceptPaste()) {
            for (QAction *action : menu->actions()) {
                // Matched by object name, since the visible text of the entry is translated.
                if (action->objectName() != QStringLiteral("edit-paste"))
                    continue;
                // Owned by the menu and gone with it. The enabled state is not copied, so the
                // entry can be chosen even when Qt would grey out its own.
                QAction *paste = new QAction(action->text(), menu);
                paste->setShortcut(action->shortcut());
                // popup() returns at once, so the field may be deleted while the menu is still
                // open; the weak pointer lets the handler notice that.
                QPointer<OrvaneTextField> field(m_field);
                connect(paste, &QAction::triggered, menu, [menu, field] {
                    menu->hide();
                    if (field)
                        spawn(field->interceptedPaste(), QStringLiteral("OrvaneTextField.paste"));
                });
                // Inserted before the old entry is removed, because the old entry marks the
                // position. The loop runs over a copied list and stops here, so changing the menu
                // does not disturb it.
                menu->insertAction(action, paste);
                menu->removeAction(action);
                break;
            }
        }
        // Nothing waits for the menu after popup(), so it has to delete itself once closed.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(event->globalPos());
    }

    void inputMethodEvent(QInputMethodEvent *event) override
    {
        // The commit, if any, arrives as one ordinary edit once the preedit
        // is over; while a preedit shows, nothing normalises the value.
        m_field->setComposing(!event->preeditString().isEmpty());
        // Runs after the composing flag is updated: an edit raised in here goes straight to
        // onEditorEdited, which reads that flag for the value it proposes.
        QPlainTextEdit::inputMethodEvent(event);
    }

    // Moves without a pressed button only arrive because the field's constructor turns mouse
    // tracking on for the viewport.
    void mouseMoveEvent(QMouseEvent *event) override
    {
        // While a button is held the user is dragging a selection, and the pointer shape stays as
        // it was.
        if (event->buttons() == Qt::NoButton) {
            const bool overTap = m_field->tapSpanAt(event->position().toPoint()) != nullptr;
            viewport()->setCursor(overTap ? Qt::PointingHandCursor : m_field->m_mouseCursor.value_or(Qt::IBeamCursor));
        }
        QPlainTextEdit::mouseMoveEvent(event);
    }

    // A left press on a tappable run calls its handler and goes no further: the caret stays put,
    // tapped() is not emitted and the tap time is not recorded. Any other press goes to Qt and may
    // count as a tap.
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton) {
            if (const StyledTextSpan *span = m_field->tapSpanAt(event->position().toPoint())) {
                // A copy: the tap may change the text and with it the runs.
                const std::function<void()> tap = span->onTap;
                event->accept();
                tap();
                return;
            }
        }
        const qint64 now = Clock::instance().nowMs();
        // One tap per distinct tap: the presses of a double or triple click
        // belong to the first.
        const bool sameSequence =
            m_field->m_lastTapMs >= 0 && now - m_field->m_lastTapMs <= QGuiApplication::styleHints()->mouseDoubleClickInterval();
        // Stored for every press that gets this far, so the gap is measured from the previous
        // press and not from the first. With an interval of 400 ms, presses at 0, 300 and 600 ms
        // give a single tapped().
        m_field->m_lastTapMs = now;
        // Qt places the caret first, so listeners of tapped() already find it at the pressed
        // position.
        QPlainTextEdit::mousePressEvent(event);
        if (!sameSequence && event->button() == Qt::LeftButton)
            Q_EMIT m_field->tapped();
    }

    // Focus decides whether a resting label hides the hint and which border applies, so both are
    // worked out again once Qt has handled the event.
    void focusInEvent(QFocusEvent *event) override
    {
        QPlainTextEdit::focusInEvent(event);
        if (m_fieldAlive) {
            m_field->syncHint();
            m_field->syncBorder();
        }
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        QPlainTextEdit::focusOutEvent(event);
        if (m_fieldAlive) {
            m_field->syncHint();
            m_field->syncBorder();
        }
    }


    void paintEvent(QPaintEvent *event) override
    {
        QPlainTextEdit::paintEvent(event);
        // Without an explicit choice the caret follows editability: it is drawn unless the field
        // is read-only. An explicit true draws it in a read-only field as well.
        const bool show = m_field->m_showCursor.value_or(!m_field->m_readOnly);
        if (!show || !hasFocus() || !m_field->isEnabled())
            return;
        // The caret in the cursor colour, steady, over Qt's own.
        QPainter p(viewport());
        const QRect r = cursorRect();
        const QColor color = m_field->m_cursorColor.value_or(ThemeHelper::instance().darkTheme().textSelection.cursorColor);
        p.fillRect(QRectF(r.left(), r.top(), 2.0, r.height()), color);
    }

private:
    OrvaneTextField *m_field;
    // Turned off by the field's destructor. Losing focus during teardown still calls
    // focusOutEvent, which must then leave m_field alone.
    bool m_fieldAlive = true;
};

// Draws the controller's styled runs as character formats over the editor's
// plain text: layout formats only, so the document, its undo stack and the
// field's change signals stay untouched.
class OrvaneTextFieldSpanHighlighter : public QSyntaxHighlighter {
public:
    OrvaneTextFieldSpanHighlighter(OrvaneTextField *field, QTextDocument *document)
        : QSyntaxHighlighter(document), m_field(field)
    {
    }

protected:
    // Lays the runs end to end to get document offsets, then cuts each to this block. For "abc"
    // and "de\nfg" the second run covers 3 to 8: the first block (0 to 5) formats two characters
    // from 3, and the second block (6 to 8) formats two characters from 0.
    void highlightBlock(const QString &text) override
    {
        const int blockStart = currentBlock().position();
        const int blockEnd = blockStart + int(text.size());
        const SpanStyle base = m_field->baseSpanStyle();
        int offset = 0;
        for (const StyledTextSpan &span : std::as_const(m_field->m_spans)) {
            const int start = offset;
            const int end = offset + int(span.text.size());
            offset = end;
            // Ranges are half open, so a run that only touches the block's edge is skipped. A run
            // in the base style needs no format, but its length has already been added to the
            // offset, which keeps later runs in place.
            if (span.style == base || end <= blockStart || start >= blockEnd)
                continue;
            const int from = std::max(start, blockStart);
            const int to = std::min(end, blockEnd);
            setFormat(from - blockStart, to - from, formatFor(span.style));
        }
    }

private:
    // The field keeps one line height for all its lines, so a run's height
    // is not applied here.
    static QTextCharFormat formatFor(const SpanStyle &style)
    {
        // Only the properties a run sets are put in the format; the rest keep showing the editor's
        // own font and palette.
        QTextCharFormat format;
        if (style.background)
            format.setBackground(*style.background);
        if (style.foreground)
            format.setForeground(*style.foreground);
        if (style.weight)
            format.setFontWeight(*style.weight);
        // The property takes whole pixels: 13.4 becomes 13, and a size that rounds to zero is
        // raised to 1.
        if (style.size)
            format.setProperty(QTextFormat::FontPixelSize, std::max(1, int(std::lround(*style.size))));
        if (style.underline)
            format.setFontUnderline(true);
        return format;
    }

    OrvaneTextField *m_field;
};

namespace {

bool isEnterKey(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

// Breaks are dropped, not turned into spaces: "a\r\nb" becomes "ab". Callers may get an empty
// string back when the text held nothing else.
QString withoutLineBreaks(QString text)
{
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    return text;
}

// The field is only ever built with a controller, but the controller is held
// weakly: one deleted before its field must not take the paint down with it.
bool controllerHasText(const OrvaneTextController *controller)
{
    ORVANE_ASSERT_OR_RETURN(controller != nullptr, false);
    return !controller->text().isEmpty();
}

} // namespace

// The order matters. The editor must exist before the signals are connected and applyLook() runs,
// and the highlighter must exist before onControllerChanged(), which loads the first text and may
// ask for a rehighlight.
OrvaneTextField::OrvaneTextField(OrvaneTextController *controller, QWidget *parent)
    : QWidget(parent), m_controller(controller)
{
    ORVANE_ASSERT(controller != nullptr);
    setAttribute(Qt::WA_Hover);
    // The field is as tall as its lines; it grows with them, not with the layout.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_textStyle.size = 14.0;
    m_textStyle.color = rgba(OrvaneColors::text);
    m_decoration = ThemeHelper::instance().darkTheme().inputDecoration;
    m_editor = new OrvaneTextFieldEditor(this);
    // Giving focus to the field gives it to the editor, which is why focus is tested on m_editor
    // elsewhere.
    setFocusProxy(m_editor);
    OrvaneFocusRing::track();
    // Lets eventFilter() see the editor gain and lose focus, and with it switch the
    // application-wide filter on and off.
    m_editor->installEventFilter(this);
    connect(m_editor, &QPlainTextEdit::textChanged, this, &OrvaneTextField::onEditorEdited);
    connect(m_editor, &QPlainTextEdit::cursorPositionChanged, this, &OrvaneTextField::onEditorSelectionChanged);
    // Both signals lead to the same slot, as a bare caret move and a change of selection each have
    // to reach the controller.
    connect(m_editor, &QPlainTextEdit::selectionChanged, this, &OrvaneTextField::onEditorSelectionChanged);
    // The document's size changes when lines are added, removed or wrapped differently; this is
    // what makes the field grow and shrink with its text.
    connect(m_editor->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { relayout(); });
    m_editor->viewport()->setMouseTracking(true);
    m_spanHighlighter = new OrvaneTextFieldSpanHighlighter(this, m_editor->document());
    if (m_controller)
        connect(m_controller, &OrvaneTextController::changed, this, &OrvaneTextField::onControllerChanged);
    applyLook();
    onControllerChanged();
}

// The editor is a child widget, deleted by the QWidget base after this body has run and the
// field's members are destroyed, so it is told first. The application filter is still installed if
// the field dies while focused; qApp can be null at shutdown.
OrvaneTextField::~OrvaneTextField()
{
    m_editor->fieldDying();
    if (qApp)
        qApp->removeEventFilter(this);
}

QPlainTextEdit *OrvaneTextField::editor() const { return m_editor; }

// Common end of the setters that affect fonts, colours, flags or geometry: applyLook() derives all
// of it again from the members, so those setters can be called in any order.
OrvaneTextField &OrvaneTextField::restyled()
{
    applyLook();
    return *this;
}

// For changes that only concern the caret; layout and palette stay as they are.
OrvaneTextField &OrvaneTextField::repainted()
{
    m_editor->viewport()->update();
    return *this;
}

// ---- Inputs -----------------------------------------------------------------

OrvaneTextField &OrvaneTextField::setDecoration(const FieldDecoration &decoration)
{
    m_decoration = decoration;
    return restyled();
}

OrvaneTextField &OrvaneTextField::setTextInputAction(std::optional<TextInputAction> action)
{
    m_textInputAction = action;
    return *this;
}

OrvaneTextField &OrvaneTextField::setTextStyle(const TextStyleSpec &style)
{
    m_textStyle = style;
    return restyled();
}

OrvaneTextField &OrvaneTextField::setTextAlign(Qt::Alignment align)
{
    m_textAlign = align;
    // The current option is copied and changed, so the wrap mode and other settings it holds
    // survive.
    QTextOption option = m_editor->document()->defaultTextOption();
    option.setAlignment(align);
    m_editor->document()->setDefaultTextOption(option);
    return *this;
}

OrvaneTextField &OrvaneTextField::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    return restyled();
}

OrvaneTextField &OrvaneTextField::setShowCursor(std::optional<bool> show)
{
    m_showCursor = show;
    return repainted();
}

OrvaneTextField &OrvaneTextField::setAutofocus(bool autofocus)
{
    m_autofocus = autofocus;
    return *this;
}

OrvaneTextField &OrvaneTextField::setObscureText(bool obscure)
{
    if (obscure == m_obscure)
        return *this;
    m_obscure = obscure;
    // The real text comes from the controller, not from the editor, which may be holding bullets
    // at this point.
    m_realText = m_controller ? m_controller->text() : QString();
    // Redraws the text as bullets or as itself. The push runs under m_syncing, so no edit is
    // recorded and changed() is not emitted.
    pushValueToEditor(m_controller ? m_controller->value() : TextEditingValue{});
    return *this;
}

OrvaneTextField &OrvaneTextField::setMaxLines(std::optional<int> maxLines)
{
    m_maxLines = maxLines;
    return restyled();
}

OrvaneTextField &OrvaneTextField::setMinLines(std::optional<int> minLines)
{
    m_minLines = minLines;
    relayout();
    return *this;
}

OrvaneTextField &OrvaneTextField::setSubmitOnEnter(std::optional<bool> submitOnEnter)
{
    m_submitOnEnter = submitOnEnter;
    return *this;
}

OrvaneTextField &OrvaneTextField::setInputFormatters(QList<TextInputFormatter> formatters)
{
    // Formatters run on later edits made in the editor, in list order; text already in the field
    // is not passed through them here.
    m_formatters = std::move(formatters);
    return *this;
}

OrvaneTextField &OrvaneTextField::setCursorColor(std::optional<QColor> color)
{
    m_cursorColor = color;
    return repainted();
}

OrvaneTextField &OrvaneTextField::setEnableInteractiveSelection(bool enable)
{
    m_interactiveSelection = enable;
    return restyled();
}

OrvaneTextField &OrvaneTextField::setMouseCursor(std::optional<Qt::CursorShape> cursor)
{
    m_mouseCursor = cursor;
    return restyled();
}

OrvaneTextField &OrvaneTextField::setRoundedSelection(bool rounded)
{
    m_roundedSelection = rounded;
    return restyled();
}

OrvaneTextField &OrvaneTextField::setOnPasteIntercept(PasteInterceptor interceptor)
{
    m_pasteInterceptor = std::move(interceptor);
    return *this;
}

// An explicit setting wins. Otherwise the answer depends on whether a slot is connected to
// submitted() or editingComplete() at this moment, so connecting a handler changes what Enter does
// in a multi-line field.
bool OrvaneTextField::submitsOnEnter() const
{
    if (m_submitOnEnter)
        return *m_submitOnEnter;
    return isSignalConnected(QMetaMethod::fromSignal(&OrvaneTextField::submitted))
        || isSignalConnected(QMetaMethod::fromSignal(&OrvaneTextField::editingComplete));
}

// An explicit action wins, a one-line field reports None, and a multi-line one reports Send or
// Newline to match what Enter will do.
TextInputAction OrvaneTextField::effectiveTextInputAction() const
{
    if (m_textInputAction)
        return *m_textInputAction;
    if (!isMultiline())
        return TextInputAction::None;
    return submitsOnEnter() ? TextInputAction::Send : TextInputAction::Newline;
}

// Worked out afresh on each call from the live flags, so whoever changes one of them has to call
// syncBorder() or update() afterwards.
WidgetStates OrvaneTextField::states() const
{
    WidgetStates s;
    if (!isEnabled())
        s |= WidgetState::Disabled;
    if (m_hovered)
        s |= WidgetState::Hovered;
    if (m_editor->hasFocus())
        s |= WidgetState::Focused;
    if (m_decoration.hasError())
        s |= WidgetState::Error;
    return s;
}

// ---- Keys ---------------------------------------------------------------------

bool OrvaneTextField::handleKeyPress(QKeyEvent *event)
{
    // Returns true when the key is dealt with and Qt must not see it. Repeats of a held key are
    // left to the editor, so holding a shortcut does not start one intercepted paste or submit
    // after another.
    if (event->isAutoRepeat())
        return false;
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool ctrl = mods & Qt::ControlModifier;
    const bool meta = mods & Qt::MetaModifier;
    const bool shift = mods & Qt::ShiftModifier;
    const bool alt = mods & Qt::AltModifier;
    const int key = event->key();

    // Select all goes through the controller, which holds the selection, and comes back to the
    // editor from there. The key is consumed even without a controller.
    if (key == Qt::Key_A && !shift && (ctrl || meta)) {
        if (m_controller)
            m_controller->setSelection(TextSelection{0, int(m_controller->text().size())});
        return true;
    }
    if (canInterceptPaste()) {
        // Ctrl+V, Meta+V and Shift+Insert are taken over. Ctrl+Shift+V does not match and goes on
        // to the editor, as do all of these when no interceptor is set.
        const bool pasteV = key == Qt::Key_V && (ctrl || meta) && !shift && !alt;
        const bool pasteInsert = key == Qt::Key_Insert && shift && !meta && !ctrl;
        if (pasteV || pasteInsert) {
            spawn(interceptedPaste(), QStringLiteral("OrvaneTextField.paste"));
            return true;
        }
    }
    // In a multi-line field Shift+Enter adds a line break, and plain Enter submits if
    // submitsOnEnter() says so, or else falls to Qt, which breaks the line. In a one-line field
    // both return false, and the editor then calls toolkitSubmitAction().
    if (isEnterKey(key)) {
        if (shift) {
            if (!isMultiline())
                return false;
            insertLineBreak();
            return true;
        }
        if (submitsOnEnter() && isMultiline()) {
            submit();
            return true;
        }
        return false;
    }
    return false;
}

// The text is read only after editingComplete() has been emitted, so if a directly connected
// handler clears or changes it, submitted() carries the changed text.
void OrvaneTextField::submit()
{
    if (!isEditable())
        return;
    Q_EMIT editingComplete();
    Q_EMIT submitted(m_controller ? m_controller->text() : QString());
}

void OrvaneTextField::toolkitSubmitAction()
{
    // Asks only whether the field is enabled, while submit() asks isEditable().
    if (!isEnabled())
        return;
    // Without an editing-complete handler the editor gives up focus, as a
    // one-line field does when its action runs.
    if (isSignalConnected(QMetaMethod::fromSignal(&OrvaneTextField::editingComplete)))
        Q_EMIT editingComplete();
    else
        m_editor->clearFocus();
    Q_EMIT submitted(m_controller ? m_controller->text() : QString());
}

void OrvaneTextField::insertLineBreak()
{
    if (!isMultiline() || !isEditable())
        return;
    // Without a valid selection there is no place for the break, and nothing happens; insertText()
    // puts the caret at the end in that case.
    if (!m_controller || !m_controller->selection().isValid())
        return;
    replaceSelection(QStringLiteral("\n"));
}

void OrvaneTextField::insertText(const QString &text)
{
    if (text.isEmpty() || !isEditable() || !m_controller)
        return;
    // A one-line field gets "a\nb" as "ab". If only line breaks were given, nothing is left, and
    // the method returns without touching the selection or emitting a signal.
    const QString inserted = isMultiline() ? text : withoutLineBreaks(text);
    if (inserted.isEmpty())
        return;
    // No valid selection means the field never had a caret or lost it: the text is then appended.
    if (!m_controller->selection().isValid())
        m_controller->setSelection(TextSelection::collapsed(int(m_controller->text().size())));
    replaceSelection(inserted);
}

// Callers must have checked m_controller. With "hello", selection 1 to 3 and "XY" the result is
// "hXYlo" with the caret at 3. The value goes straight to the controller, so the guard and the
// formatters, which work on edits from the editor, do not see it.
void OrvaneTextField::replaceSelection(const QString &text)
{
    const TextEditingValue old = m_controller->value();
    const int length = int(old.text.size());
    // The selection may point past the end of the text, so both ends are brought into 0 to length
    // before they are used to cut it.
    const int start = std::clamp(old.selection.start(), 0, length);
    const int end = std::clamp(old.selection.end(), 0, length);
    TextEditingValue next;
    next.text = old.text.left(start) + text + old.text.mid(end);
    next.selection = TextSelection::collapsed(start + int(text.size()));
    next.composing = TextRange{};
    m_controller->setValue(next);
    // Emitted by hand: the text reaches the editor as a push under m_syncing, where onEditorEdited
    // returns before it would emit this itself.
    Q_EMIT changed(next.text);
    scheduleCaretIntoView(next.selection.extentOffset);
}

void OrvaneTextField::scheduleCaretIntoView(int offset)
{
    // The callback runs later, when the field may already be deleted.
    QPointer<OrvaneTextField> self(this);
    afterFrame(this, [self, offset] {
        if (!self)
            return;
        // characterCount() includes the final paragraph separator, so the last caret position is
        // one less. The offset is clamped because the text may have become shorter in the
        // meantime.
        const int length = self->m_editor->document()->characterCount() - 1;
        QTextCursor cursor = self->m_editor->textCursor();
        // Setting the cursor would drop a selection, so it is done only when the caret is
        // somewhere else.
        if (cursor.position() != std::clamp(offset, 0, length)) {
            cursor.setPosition(std::clamp(offset, 0, length));
            self->m_editor->setTextCursor(cursor);
        }
        self->m_editor->ensureCursorVisible();
    });
}

// Tells the guard what was pasted and on top of which text; onEditorEdited passes later edits
// through it.
void OrvaneTextField::armGuard(const QString &base, const QString &pasted) { m_guard.arm(base, pasted); }

QCoro::Task<void> OrvaneTextField::interceptedPaste()
{
    // Only one paste runs at a time: a second request made while the interceptor is still busy is
    // dropped, not queued.
    if (!canInterceptPaste() || m_pasteInFlight)
        co_return;
    m_pasteInFlight = true;
    // The field can be deleted while the coroutine is suspended, so after the await its members
    // are reached only through this pointer.
    QPointer<OrvaneTextField> self(this);
    // The flag is cleared however the paste ends, so the next one works.
    try {
        co_await pasteSteps(self);
    } catch (...) {
        if (self)
            self->m_pasteInFlight = false;
        throw;
    }
    if (self)
        self->m_pasteInFlight = false;
}

QCoro::Task<void> OrvaneTextField::pasteSteps(QPointer<OrvaneTextField> self)
{
    // The value before the interceptor runs. Comparing against it later shows whether the owner
    // put something in without reporting the paste as handled.
    const TextEditingValue snapshot = self->m_controller ? self->m_controller->value() : TextEditingValue{};
    const bool handled = co_await self->m_pasteInterceptor();
    // True from the interceptor ends the paste. The field and its controller are tested again
    // here, since either may have gone during the wait.
    if (handled || !self || !self->m_controller)
        co_return;
    const TextEditingValue now = self->m_controller->value();
    // Only text added at the end is recognised: going from "ab" to "abcd" arms the guard with "ab"
    // and "cd". Any other change just ends the paste, so the clipboard is not inserted on top of
    // it.
    if (now != snapshot) {
        // The owner changed the text itself: arm the guard for what it added.
        if (now.text.startsWith(snapshot.text) && now.text.size() > snapshot.text.size())
            self->armGuard(snapshot.text, now.text.mid(snapshot.text.size()));
        co_return;
    }
    // Read after the interceptor has finished, so what goes in is the clipboard's content now, not
    // at the time of the key press.
    const QString clip = QGuiApplication::clipboard() ? QGuiApplication::clipboard()->text() : QString();
    if (clip.isEmpty() || !self)
        co_return;
    self->insertText(clip);
    // Armed with the same string insertText() puts in: for a one-line field that is the clipboard
    // text without its line breaks.
    self->armGuard(snapshot.text, self->isMultiline() ? clip : withoutLineBreaks(clip));
}

// ---- Editor <-> controller -------------------------------------------------

QString OrvaneTextField::displayed(const QString &text) const
{
    // One bullet for each UTF-16 unit keeps both strings equally long, so caret offsets in the
    // editor also hold in the real text.
    return m_obscure ? QString(text.size(), QChar(0x2022)) : text;
}

// Reads the editor as a value: the anchor becomes the base and the caret the extent, so a backward
// selection keeps its direction. In an obscured field the text comes from m_realText, as the
// editor holds only bullets.
TextEditingValue OrvaneTextField::editorValue() const
{
    const QTextCursor c = m_editor->textCursor();
    // The range is empty and sits at the caret; it marks that a composition is running, not which
    // characters belong to it.
    const TextRange composing = m_composing ? TextRange{c.position(), c.position()} : TextRange{};
    return TextEditingValue{m_obscure ? m_realText : m_editor->toPlainText(), TextSelection{c.anchor(), c.position()},
                            composing};
}

void OrvaneTextField::pushValueToEditor(const TextEditingValue &value)
{
    // The previous flag is kept and put back at the end, so a push made inside another synced
    // section does not clear the flag for the outer one.
    const bool wasSyncing = std::exchange(m_syncing, true);
    m_realText = value.text;
    const QString shown = displayed(value.text);
    // setPlainText() throws away the undo history and moves the caret, so it is avoided when the
    // editor already shows this text.
    if (m_editor->toPlainText() != shown)
        m_editor->setPlainText(shown);
    // An invalid selection leaves the editor's caret where it is.
    if (value.selection.isValid()) {
        const int length = m_editor->document()->characterCount() - 1;
        QTextCursor c = m_editor->textCursor();
        // The base is set first and the extent follows with the anchor kept: base 5 and extent 2
        // give a selection from 5 back to 2 with the caret at 2.
        c.setPosition(std::clamp(value.selection.baseOffset, 0, length));
        c.setPosition(std::clamp(value.selection.extentOffset, 0, length), QTextCursor::KeepAnchor);
        m_editor->setTextCursor(c);
    }
    m_syncing = wasSyncing;
}

void OrvaneTextField::onControllerChanged()
{
    // A change written by this field comes back here as the controller's signal while m_syncing is
    // set; pushing it again would be pointless and could disturb the caret.
    if (m_syncing || !m_controller)
        return;
    pushValueToEditor(m_controller->value());
    refreshSpans();
    update();
}

// Every edit in the editor ends up here after the fact: the editor already shows it. The value is
// built from the editor, corrected, pushed back if the correction altered it, and only then stored
// in the controller and announced.
void OrvaneTextField::onEditorEdited()
{
    if (m_syncing || !m_controller)
        return;
    const TextEditingValue old = m_controller->value();
    TextEditingValue proposed;
    {
        const QTextCursor c = m_editor->textCursor();
        QString text = m_editor->toPlainText();
        if (m_obscure) {
            // Bullets stand one for one for the real characters: rebuild the
            // real text from the edit around the caret.
            const int caret = c.position();
            const int added = int(text.size()) - int(m_realText.size());
            const int start = std::max(0, caret - std::max(0, added));
            const int removed = int(m_realText.size()) - (int(text.size()) - (caret - start));
            QString real = m_realText;
            real.replace(start, std::max(0, removed), text.mid(start, caret - start));
            text = real;
        }
        const TextRange composing = m_composing ? TextRange{c.position(), c.position()} : TextRange{};
        proposed = TextEditingValue{text, TextSelection{c.anchor(), c.position()}, composing};
    }
    // The guard comes first, so it compares the edit as the editor made it, before line breaks are
    // removed or formatters change it.
    TextEditingValue next = m_guard.format(old, proposed);
    if (!isMultiline() && next.text.contains(QLatin1Char('\n'))) {
        // The caret moves back by the breaks that stood before it: "a\nb" with the caret at 3 has
        // one, so the text becomes "ab" and the caret 2.
        const int before = int(next.text.left(next.selection.extentOffset).count(QLatin1Char('\n')));
        next.text = withoutLineBreaks(next.text);
        next.selection = TextSelection::collapsed(std::max(0, next.selection.extentOffset - before));
    }
    // Each formatter gets the result of the one before, while old stays the value from before the
    // edit.
    for (const TextInputFormatter &formatter : std::as_const(m_formatters))
        next = formatter(old, next);
    // After an edit an obscured editor may hold typed characters as they are, so it is always
    // refilled, which turns them into bullets.
    if (next != proposed || m_obscure)
        pushValueToEditor(next);
    // The correction undid the whole edit: the editor has just been set back, and the controller
    // and listeners hear nothing.
    if (next == old) {
        return;
    }
    {
        // Keeps onControllerChanged from pushing the same value back while the controller signals
        // this write.
        const bool wasSyncing = std::exchange(m_syncing, true);
        m_realText = next.text;
        m_controller->setValue(next);
        m_syncing = wasSyncing;
    }
    // Emitted after the flag is restored, so a handler may set new text on the controller and have
    // it reach the editor. A change of caret alone is not announced.
    if (next.text != old.text)
        Q_EMIT changed(next.text);
    refreshSpans();
    update();
}

void OrvaneTextField::onEditorSelectionChanged()
{
    if (m_syncing || !m_controller)
        return;
    const TextEditingValue v = editorValue();
    if (v.text != m_controller->text())
        return; // the edit itself is on its way through onEditorEdited
    // The controller's own signal is held off during this write; the check below then looks at
    // what it made of the selection.
    const bool wasSyncing = std::exchange(m_syncing, true);
    m_controller->setSelection(v.selection);
    m_syncing = wasSyncing;
    // A controller may move the caret it was given (out of a token, say).
    if (m_controller && m_controller->selection() != v.selection && m_controller->selection().isValid())
        pushValueToEditor(m_controller->value());
    // onControllerChanged was skipped for this write, so the runs are rebuilt here, in case the
    // controller builds them differently for the new selection.
    refreshSpans();
}

void OrvaneTextField::setComposing(bool composing)
{
    if (composing == m_composing)
        return;
    // Stored before the early return below, so edits read the right state even when the controller
    // cannot be told now.
    m_composing = composing;
    if (!m_controller || m_syncing)
        return;
    TextEditingValue value = m_controller->value();
    const int caret = m_editor->textCursor().position();
    // Only the composing range is replaced; text and selection stay as the controller has them.
    value.composing = composing ? TextRange{caret, caret} : TextRange{};
    const bool wasSyncing = std::exchange(m_syncing, true);
    m_controller->setValue(value);
    m_syncing = wasSyncing;
    refreshSpans();
}

// The style of unmarked text. The controller gets it as the starting point for its runs, and the
// highlighter skips runs equal to it.
SpanStyle OrvaneTextField::baseSpanStyle() const
{
    SpanStyle base;
    base.foreground = m_textStyle.color;
    base.weight = m_textStyle.weight;
    base.size = m_textStyle.size;
    base.height = m_textStyle.lineHeight;
    return base;
}

void OrvaneTextField::refreshSpans()
{
    StyledTextSpans spans;
    // Runs are placed by character offset, so they are built only while both sides hold the same
    // text. Otherwise, and in an obscured field, the list is left empty and the text shows plain.
    if (m_controller && !m_obscure && m_controller->text() == m_editor->toPlainText())
        spans = m_controller->buildTextSpan(this, baseSpanStyle(), true);
    // Compares text, style and whether a tap exists, but not the tap handlers themselves, which is
    // why the new list is kept even when nothing has to be redrawn.
    auto sameRuns = [](const StyledTextSpans &a, const StyledTextSpans &b) {
        if (a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i) {
            if (a[i].text != b[i].text || !(a[i].style == b[i].style) || a[i].hasTap() != b[i].hasTap())
                return false;
        }
        return true;
    };
    const bool redraw = !sameRuns(spans, m_spans);
    // The taps are fresh even when the look is the same.
    m_spans = std::move(spans);
    if (redraw) {
        // Applying formats can make the editor report a text change, which must not be taken for
        // an edit by the user.
        const bool wasSyncing = std::exchange(m_syncing, true);
        m_spanHighlighter->rehighlight();
        m_syncing = wasSyncing;
    }
}

// Returns a pointer into m_spans that lasts only until the next refreshSpans(); a caller about to
// run the tap has to copy what it needs first.
const StyledTextSpan *OrvaneTextField::tapSpanAt(const QPoint &viewportPos) const
{
    if (m_spans.isEmpty())
        return nullptr;
    // Gives the nearest caret position, even for a point far to the right of a line, so the offset
    // only picks candidates and the rectangles below decide.
    const int offset = m_editor->cursorForPosition(viewportPos).position();
    int start = 0;
    for (const StyledTextSpan &span : m_spans) {
        const int end = start + int(span.text.size());
        // Both ends are allowed, since the nearest caret position for a point on the run's outer
        // half-characters is its edge. Empty runs are skipped.
        if (span.hasTap() && start <= offset && offset <= end && end > start) {
            QTextCursor from = m_editor->textCursor();
            from.setPosition(start);
            QTextCursor to = m_editor->textCursor();
            to.setPosition(end);
            const QRect a = m_editor->cursorRect(from);
            const QRect b = m_editor->cursorRect(to);
            // Both ends on the pointer's line, the pointer between them.
            if (a.top() == b.top() && viewportPos.y() >= a.top() && viewportPos.y() <= a.bottom() &&
                viewportPos.x() >= a.left() && viewportPos.x() <= b.left())
                return &span;
        }
        start = end;
    }
    return nullptr;
}

// ---- Look and layout -------------------------------------------------------

void OrvaneTextField::applyLook()
{
    const DarkTheme &theme = ThemeHelper::instance().darkTheme();
    m_editor->setFont(m_textStyle.font());
    QPalette pal = m_editor->palette();
    const QColor textColor = m_textStyle.color.value_or(rgba(OrvaneColors::text));
    const QColor selection = theme.textSelection.selectionColor.isValid() ? theme.textSelection.selectionColor
                                                                          : rgba(OrvaneColors::selection);
    // All three groups are set, so that the colours hold in an inactive window as well; only the
    // text of a disabled field differs.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(group, QPalette::Base, Qt::transparent);
        pal.setColor(group, QPalette::Window, Qt::transparent);
        pal.setColor(group, QPalette::Text, group == QPalette::Disabled ? rgba(OrvaneColors::faintText) : textColor);
        pal.setColor(group, QPalette::PlaceholderText, m_decoration.hintColor.isValid() ? m_decoration.hintColor
                                                                                        : rgba(OrvaneColors::faintText));
        pal.setColor(group, QPalette::Highlight,
                     m_roundedSelection ? OrvaneSelectionTheme::roundedOverlayTheme(m_cursorColor).selectionColor
                                        : selection);
        pal.setColor(group, QPalette::HighlightedText, textColor);
    }
    m_editor->setPalette(pal);
    m_editor->setReadOnly(m_readOnly);
    // Comes after setReadOnly(), which resets the interaction flags. The editor's flag set already
    // contains mouse selection, so it has to be taken out again when selection is off.
    Qt::TextInteractionFlags flags = m_readOnly ? Qt::TextSelectableByKeyboard : Qt::TextEditorInteraction;
    if (m_interactiveSelection)
        flags |= Qt::TextSelectableByMouse;
    else
        flags &= ~Qt::TextSelectableByMouse;
    m_editor->setTextInteractionFlags(flags);
    m_editor->setContextMenuPolicy(m_interactiveSelection ? Qt::DefaultContextMenu : Qt::NoContextMenu);
    m_editor->viewport()->setCursor(m_mouseCursor.value_or(Qt::IBeamCursor));
    m_editor->setLineWrapMode(isMultiline() ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    m_editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    syncHint();

    // The highlight object exists only while rounded selection is on, so it is created or deleted
    // here when the setting changes and merely recoloured otherwise.
    if (m_roundedSelection && !m_highlight) {
        m_highlight = new IdeSelectionHighlight(m_controller, m_editor, selection, 5.0);
    } else if (!m_roundedSelection && m_highlight) {
        delete m_highlight;
        m_highlight = nullptr;
    }
    if (m_highlight)
        m_highlight->setColor(selection);
    const qint64 borderMs = m_decoration.borderAnimationMs;
    // Without a duration there is no animation object, and shownBorder() then returns the side for
    // the current state directly. An existing one is kept while its duration stays the same, so
    // restyling does not cut off a running change.
    if (borderMs <= 0) {
        m_borderAnimation.reset();
    } else if (!m_borderAnimation || m_borderAnimation->durationMs() != borderMs) {
        // A new look starts settled: only later state changes ease.
        m_borderAnimation = std::make_unique<OrvaneAnimationController>(this, borderMs);
        m_borderAnimation->setOnTick([this] { update(); });
        // A missing side is stored as transparent with width 0, so it can be blended with a real
        // one. Equal ends and a value of 1 mean nothing moves yet.
        m_borderTo = m_borderFrom = m_decoration.sideFor(states()).value_or(BorderSide{QColor(Qt::transparent), 0.0});
        m_borderAnimation->setValue(1.0);
    }
    relayout();
    updateGeometry();
    // Comes last, when the new decoration may give another side for the same state.
    syncBorder();
}

void OrvaneTextField::syncHint()
{
    // A label resting in the empty field stands where the hint would be
    // drawn: the hint shows once the label has floated up, or with no label.
    const bool labelResting = m_decoration.labelText && !m_decoration.collapsed && !m_editor->hasFocus();
    const QString hint = labelResting ? QString() : m_decoration.hintText.value_or(QString());
    // Whether the field holds text need not be asked, as Qt draws a placeholder only in an empty
    // editor.
    if (m_editor->placeholderText() != hint)
        m_editor->setPlaceholderText(hint);
}

void OrvaneTextField::syncBorder()
{
    if (m_borderAnimation) {
        BorderSide target = m_decoration.sideFor(states()).value_or(BorderSide{QColor(Qt::transparent), 0.0});
        // Repeated calls with the same target leave a running animation alone.
        if (!(target == m_borderTo)) {
            // Starts from the side visible right now, so a change halfway through does not jump.
            // It has to be read before m_borderTo is overwritten.
            m_borderFrom = shownBorder().value_or(BorderSide{QColor(Qt::transparent), 0.0});
            m_borderTo = target;
            m_borderAnimation->setValue(0.0);
            m_borderAnimation->forward();
        }
    }
    update();
}

// Without an animation this is the side for the current state; with one it is a blend of both
// ends. No value means nothing is drawn.
std::optional<BorderSide> OrvaneTextField::shownBorder() const
{
    if (!m_borderAnimation)
        return m_decoration.sideFor(states());
    const double t = OrvaneCurves::easeOut(m_borderAnimation->value());
    // A side that appears or goes fades in its own colour, not from black.
    QColor from = m_borderFrom.color;
    QColor to = m_borderTo.color;
    // The end without width takes the other end's colour at zero alpha. Going from no side to a
    // width of 2, the border at t = 0.5 is 1 wide and keeps its hue.
    if (m_borderFrom.width <= 0)
        from = QColor(to.red(), to.green(), to.blue(), 0);
    if (m_borderTo.width <= 0)
        to = QColor(from.red(), from.green(), from.blue(), 0);
    const BorderSide side{QColor::fromRgba(lerpRgb(from.rgba(), to.rgba(), t)),
                          m_borderFrom.width + (m_borderTo.width - m_borderFrom.width) * t};
    if (side.width <= 0 || side.color.alpha() == 0)
        return std::nullopt;
    return side;
}

// The space between the box and the text on each side. relayout() places the editor by it and
// sizeHint() adds it to the height, so anything drawn beside the text must be counted here.
QMarginsF OrvaneTextField::contentInsets() const
{
    QMarginsF insets = m_decoration.contentPadding;
    if (m_decoration.prefixIcon) {
        const FieldIcon &icon = *m_decoration.prefixIcon;
        // The icon takes its minimum area or its padded size, whichever is wider: with a minimum
        // of 40 and 12 + 20 + 4 = 36, it takes 40.
        insets.setLeft(insets.left()
                       + std::max(icon.minimumArea.width(), icon.paddingBefore + icon.size + icon.paddingAfter));
    }
    if (m_decoration.suffixWidget)
        insets.setRight(insets.right() +
                        std::max(m_decoration.suffixMinimumArea.width(), double(suffixWidgetSize().width())));
    const QFontMetricsF fm(m_textStyle.font());
    // The 4 is the gap to the text, and paintEvent uses the same number to place the prefix; the
    // suffix works alike.
    if (m_decoration.prefixText)
        insets.setLeft(insets.left() + fm.horizontalAdvance(*m_decoration.prefixText) + 4);
    if (m_decoration.suffixText)
        insets.setRight(insets.right() + fm.horizontalAdvance(*m_decoration.suffixText) + 4);
    // Reserves the row for the floated label even while it rests in the field, so the text does
    // not move when it floats up. A size of 12 takes 15.6 pixels.
    if (m_decoration.labelText && !m_decoration.collapsed)
        insets.setTop(insets.top() + m_decoration.floatingLabelSize * 1.3);
    return insets;
}

QSize OrvaneTextField::suffixWidgetSize() const
{
    // A widget without a layout has no hint: centring by it would put the
    // widget's top at the field's middle and draw its lower half outside.
    const QWidget *suffix = m_decoration.suffixWidget;
    // Without a layout the hint is -1 by -1, so a minimum of 24 by 24 gives exactly that; the
    // maximum size is applied last. Callers must have checked that the widget exists.
    return suffix->sizeHint().expandedTo(suffix->minimumSize()).boundedTo(suffix->maximumSize());
}

int OrvaneTextField::visibleLines() const
{
    if (!isMultiline())
        return 1;
    // The plain-text layout measures its height in visual lines.
    int visual = std::max(1, int(m_editor->document()->documentLayout()->documentSize().height()));
    // An empty field is as tall as its hint, so that a hint of two lines
    // is read whole rather than cut after its first.
    // The hint, whether or not a resting label hides it now: the field keeps
    // its height when the label floats up and the hint shows.
    const QString hint = m_decoration.hintText.value_or(QString());
    if (m_editor->document()->isEmpty() && !hint.isEmpty()) {
        const QFontMetricsF fm(m_editor->font());
        const double width = double(m_editor->viewport()->width()) - 2.0 * m_editor->document()->documentMargin();
        // Before its first layout the editor has no width to wrap in.
        const int hintLines = width < fm.averageCharWidth() * 4
                                  ? int(hint.count(QLatin1Char('\n'))) + 1
                                  : int(std::round(fm.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap, hint).height()
                                                   / fm.lineSpacing()));
        // The hint can only raise the count, and once text is typed the count follows the text
        // alone.
        visual = std::max(visual, hintLines);
    }
    // The maximum is applied last and wins: 7 lines with a minimum of 2 and a maximum of 5 give 5,
    // and a minimum of 3 with a maximum of 2 gives 2.
    const int lines = std::max(m_minLines.value_or(1), visual);
    return m_maxLines ? std::min(lines, *m_maxLines) : lines;
}

int OrvaneTextField::editorHeightFor(int lines) const
{
    const QFontMetricsF fm(m_textStyle.font());
    // The line height is a multiple of the text size and can only add to the font's spacing. Size
    // 14 with 1.5 gives 21; if the font needs 17, three lines take 63 + 2 = 65 pixels.
    const double lineHeight = m_textStyle.lineHeight ? std::max(fm.lineSpacing(), m_textStyle.size * *m_textStyle.lineHeight)
                                                     : fm.lineSpacing();
    return int(std::ceil(lines * lineHeight)) + 2;
}

// The field without the margin the rounded selection overlay needs and without the 18 pixels for
// the line below. sizeHint() adds the same amounts, so a change here has to be made there too.
QRectF OrvaneTextField::boxRect() const
{
    const double inset = m_roundedSelection ? IdeSelectionHighlight::overlayInset : 0.0;
    QRectF r = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    const bool below = m_decoration.errorText || m_decoration.helperText;
    if (below)
        r.setBottom(r.bottom() - 18.0);
    return r;
}

void OrvaneTextField::relayout()
{
    if (!m_editor)
        return;
    // Wrapping depends on the editor's present width. If the geometry set below changes the
    // wrapping, the document reports a new size and this method runs again.
    const int lines = visibleLines();
    const int editorHeight = editorHeightFor(lines);
    const QRectF box = boxRect();
    const QRectF inner = box.marginsRemoved(contentInsets());
    // Multi-line text starts at the top, while a single line is centred in the space left.
    const double top = m_decoration.alignLabelWithHint || isMultiline() ? inner.top()
                                                                        : inner.top() + (inner.height() - editorHeight) / 2.0;
    // If the editor is taller than the space, centring would give a negative offset; with 20
    // available and 24 needed that is -2, and the text then starts at the top edge instead.
    m_editor->setGeometry(QRect(int(std::round(inner.left())), int(std::round(std::max(inner.top(), top))),
                                int(std::max(0.0, inner.width())), editorHeight));
    // The decoration may name a widget that has another parent; only a child of this field is
    // positioned here.
    if (m_decoration.suffixWidget && m_decoration.suffixWidget->parentWidget() == this) {
        const QSize hint = suffixWidgetSize();
        const double areaW = std::max(m_decoration.suffixMinimumArea.width(), double(hint.width()));
        m_decoration.suffixWidget->setGeometry(QRect(int(box.right() - m_decoration.contentPadding.right() - areaW),
                                                     int(box.center().y() - hint.height() / 2.0), hint.width(),
                                                     hint.height()));
    }
    const int wanted = sizeHint().height();
    // Asks the surrounding layout for a new height only when it differs. Calling it every time
    // would keep the layout busy, as each resize comes back here.
    if (height() != wanted)
        updateGeometry();
}

// Adds up the same parts relayout() divides. An editor of 22 with 10 above and below gives 42, and
// 60 with a helper or error line. The 240 is only a preferred width.
QSize OrvaneTextField::sizeHint() const
{
    const int lines = visibleLines();
    const QMarginsF insets = contentInsets();
    double h = editorHeightFor(lines) + insets.top() + insets.bottom();
    if (m_decoration.prefixIcon)
        h = std::max(h, m_decoration.prefixIcon->minimumArea.height());
    if (m_decoration.suffixWidget)
        h = std::max(h, m_decoration.suffixMinimumArea.height());
    if (m_decoration.errorText || m_decoration.helperText)
        h += 18.0;
    const double inset = m_roundedSelection ? 2.0 * IdeSelectionHighlight::overlayInset : 0.0;
    return QSize(int(std::ceil(240 + inset)), int(std::ceil(h + inset)));
}

// The width may shrink to 48, but the height stays at the full hint, so a layout cannot cut lines
// off.
QSize OrvaneTextField::minimumSizeHint() const { return QSize(48, sizeHint().height()); }

void OrvaneTextField::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const WidgetStates s = states();
    const QRectF box = boxRect();
    if (!m_decoration.collapsed) {
        QPainterPath shape;
        shape.addRoundedRect(box, m_decoration.borderRadius, m_decoration.borderRadius);
        if (m_decoration.filled)
            p.fillPath(shape, m_decoration.fillColor);
        if (const auto side = shownBorder()) {
            // A pen is centred on its path, so the path moves in by half the width to keep the
            // stroke within the box: width 2 and radius 8 give an inset of 1 and a radius of 7.
            const double half = side->width / 2.0;
            p.setPen(QPen(side->color, side->width));
            p.setBrush(Qt::NoBrush);
            const double r = std::max(0.0, m_decoration.borderRadius - half);
            p.drawRoundedRect(box.adjusted(half, half, -half, -half), r, r);
        }
        OrvaneFocusRing::paintIfShown(this, p, box, m_decoration.borderRadius);
    }
    // Prefix, suffix and label are placed from the editor's geometry, so they rely on relayout()
    // having made room for them.
    const QRectF editorRect = m_editor->geometry();
    if (m_decoration.prefixIcon) {
        const FieldIcon &icon = *m_decoration.prefixIcon;
        const QRectF area(box.left() + icon.paddingBefore, box.center().y() - icon.size / 2.0, icon.size, icon.size);
        OrvaneIcons::paint(p, area, icon.name, icon.size, icon.color);
    }
    const QFont textFont = m_textStyle.font();
    const QFontMetricsF fm(textFont);
    p.setFont(textFont);
    p.setPen(m_decoration.hintColor.isValid() ? m_decoration.hintColor : rgba(OrvaneColors::faintText));
    if (m_decoration.prefixText)
        p.drawText(QRectF(editorRect.left() - fm.horizontalAdvance(*m_decoration.prefixText) - 4, editorRect.top(),
                          fm.horizontalAdvance(*m_decoration.prefixText) + 4, editorRect.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, *m_decoration.prefixText);
    if (m_decoration.suffixText)
        p.drawText(QRectF(editorRect.right() + 4, editorRect.top(), fm.horizontalAdvance(*m_decoration.suffixText) + 4,
                          editorRect.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, *m_decoration.suffixText);
    if (m_decoration.labelText && !m_decoration.collapsed) {
        // The label rests where the text would stand and moves above it as soon as the field has
        // focus or text, so it never lies over typed characters.
        const bool floating = s.testFlag(WidgetState::Focused) || controllerHasText(m_controller);
        if (floating) {
            p.setFont(orvaneFont(m_decoration.floatingLabelSize));
            p.setPen(s.testFlag(WidgetState::Error) ? rgba(OrvaneColors::accent) : m_decoration.floatingLabelColor);
            p.drawText(QRectF(editorRect.left(), box.top() + m_decoration.contentPadding.top() - 2, editorRect.width(),
                              m_decoration.floatingLabelSize * 1.3),
                       Qt::AlignLeft | Qt::AlignVCenter, *m_decoration.labelText);
        } else {
            p.setPen(m_decoration.labelColor);
            p.drawText(editorRect, Qt::AlignLeft | Qt::AlignVCenter, *m_decoration.labelText);
        }
    }
    // An error replaces the helper text; the two are never shown together.
    const std::optional<QString> &below = m_decoration.errorText ? m_decoration.errorText : m_decoration.helperText;
    if (below) {
        p.setFont(orvaneFont(12));
        p.setPen(m_decoration.errorText ? rgba(OrvaneColors::accent) : rgba(OrvaneColors::faintText));
        // A gap of 4 and a height of 14 fill the 18 pixels that boxRect() leaves free.
        p.drawText(QRectF(box.left() + 12, box.bottom() + 4, box.width() - 24, 14), Qt::AlignLeft | Qt::AlignVCenter,
                   fm.elidedText(*below, Qt::ElideRight, box.width() - 24));
    }
}

void OrvaneTextField::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void OrvaneTextField::enterEvent(QEnterEvent *event)
{
    // Set before syncBorder(), which reads it through states().
    m_hovered = true;
    syncBorder();
    QWidget::enterEvent(event);
}

void OrvaneTextField::leaveEvent(QEvent *event)
{
    m_hovered = false;
    syncBorder();
    QWidget::leaveEvent(event);
}

void OrvaneTextField::changeEvent(QEvent *event)
{
    // Disabling changes the text colour and possibly the border, and both are derived in
    // applyLook().
    if (event->type() == QEvent::EnabledChange)
        applyLook();
    QWidget::changeEvent(event);
}

void OrvaneTextField::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    relayout();
    if (m_autofocus) {
        m_autofocus = false; // only when first shown
        m_editor->setFocus(Qt::OtherFocusReason);
    }
}

// Does two jobs: on the editor it follows focus, and on the application, only while the editor has
// focus, it watches for presses elsewhere. It returns false throughout, so no event is held back.
bool OrvaneTextField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_editor) {
        if (event->type() == QEvent::FocusIn)
            qApp->installEventFilter(this);
        else if (event->type() == QEvent::FocusOut)
            qApp->removeEventFilter(this);
        return false;
    }
    if (event->type() == QEvent::MouseButtonPress && m_editor->hasFocus()) {
        auto *target = qobject_cast<QWidget *>(watched);
        // Presses on the field, on its children or directly on a window widget are left out, as is
        // the case where nobody listens to tappedOutside().
        if (target && target->isWindow() == false && !isAncestorOf(target) && target != this
            && isSignalConnected(QMetaMethod::fromSignal(&OrvaneTextField::tappedOutside)))
            Q_EMIT tappedOutside(static_cast<QMouseEvent *>(event)->globalPosition());
    }
    return false;
}

} // namespace orvane
