/*
 * Shows a prompt in a painted bubble and, where an edit action is set, swaps the label for a text
 * field on a click. pressAt and releaseAt tell a click from a drag and lead to beginEdit;
 * onFieldKey then leads to submit or cancel. While m_editing is set the bubble also filters the
 * whole application's events to notice presses outside the field, and each way out of the edit has
 * to take that filter off again. m_submitting marks the time between sending and the answer,
 * during which cancel does nothing.
 */
#include "app/ai/panel/ai_inline_user_prompt_bubble.h"

#include "app/ai/blocks/ai_measured_label.h"
#include "app/core/after_frame.h"
#include "app/core/spawn.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_scaffold_messenger.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QVBoxLayout>

#include <cmath>

namespace orvane {

namespace {

QColor promptBubbleAccentBorder()
{
    QColor color = QColor::fromRgba(OrvaneColors::accent);
    color.setAlphaF(0.65f);
    return color;
}

// Serves the label and the field alike: the label draws with WindowText, the field with Text. The
// transparent Base lets the bubble's painted fill show through the field.
void promptBubbleTextStyle(QWidget *widget)
{
    QFont font = widget->font();
    font.setPixelSize(12);
    widget->setFont(font);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(OrvaneColors::text));
    palette.setColor(QPalette::Text, QColor::fromRgba(OrvaneColors::text));
    palette.setColor(QPalette::Base, Qt::transparent);
    widget->setPalette(palette);
}

// The edit field, which tells its bubble when a new width wrapped its text
// again: it wraps only once it has its width, after its own resize.
class PromptEditField final : public QPlainTextEdit {
public:
    PromptEditField(std::function<void()> onRewrapped, QWidget *parent)
        : QPlainTextEdit(parent), m_onRewrapped(std::move(onRewrapped))
    {
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QPlainTextEdit::resizeEvent(event);
        m_onRewrapped();
    }

private:
    std::function<void()> m_onRewrapped;
};

} // namespace

AiInlineUserPromptBubble::AiInlineUserPromptBubble(Options options, QWidget *parent)
    : QWidget(parent), m_options(std::move(options)), m_label(new AiMeasuredLabel(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(m_options.padding, m_options.padding, m_options.padding, m_options.padding);
    // The user typed it: never read as markup.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    promptBubbleTextStyle(m_label);
    // A label with selectable text handles mouse events itself, so they would not reach the
    // bubble's own handlers, which see the presses on the padding around it.
    m_label->installEventFilter(this);
    layout->addWidget(m_label);
    setOptions(m_options);
}

AiInlineUserPromptBubble::~AiInlineUserPromptBubble()
{
    if (m_editing)
        qApp->removeEventFilter(this);
}

// Taken by value, because cancel and submitBody pass m_options itself and it is moved back in
// here. During an edit a new text reaches the hidden label only; the field keeps what the user
// typed.
void AiInlineUserPromptBubble::setOptions(Options options)
{
    m_options = std::move(options);
    if (m_label->text() != m_options.text)
        m_label->setText(m_options.text);
    // A click opens the editor only where there is one to open.
    const bool clickable = m_options.onSubmitEdit && !m_editing;
    setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    m_label->setCursor(clickable ? Qt::PointingHandCursor : Qt::IBeamCursor);
    // Losing the edit action closes an open field. cancel calls setOptions again, but with
    // m_editing already false, so this does not repeat. An edit being sent is left to submitBody.
    if (!m_options.onSubmitEdit && m_editing && !m_submitting)
        cancel();
    update();
}

QColor AiInlineUserPromptBubble::shownBorderColor() const
{
    if (m_editing)
        return promptBubbleAccentBorder();
    if (m_options.showBorder)
        return m_options.borderColor;
    // An invalid color means no border, which paintEvent tests for.
    return QColor();
}

void AiInlineUserPromptBubble::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen of width 1 is centred on its path. In a bubble 100 wide the box runs from 0.5 to 99.5,
    // so the line covers 0 to 100 and is not cut at the edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, m_options.cornerRadius, m_options.cornerRadius);
    painter.fillPath(path, QColor::fromRgba(OrvaneColors::raisedSurface));
    const QColor border = shownBorderColor();
    if (border.isValid()) {
        painter.setPen(QPen(border, 1));
        painter.drawPath(path);
    }
}

void AiInlineUserPromptBubble::pressAt(QPoint globalPos)
{
    if (m_options.onSubmitEdit && !m_editing)
        m_pointerDownAt = globalPos;
}

void AiInlineUserPromptBubble::releaseAt(QPoint globalPos)
{
    // Takes the point and clears it in one step, so one press can open the editor at most once.
    const std::optional<QPoint> down = std::exchange(m_pointerDownAt, std::nullopt);
    if (!down)
        return;
    const QPoint travel = globalPos - *down;
    // A drag (to select text, say) is not a click.
    if (std::hypot(double(travel.x()), double(travel.y())) <= maxTapTravel)
        beginEdit();
}

void AiInlineUserPromptBubble::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        pressAt(event->globalPosition().toPoint());
    QWidget::mousePressEvent(event);
}

void AiInlineUserPromptBubble::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        releaseAt(event->globalPosition().toPoint());
    QWidget::mouseReleaseEvent(event);
}

// During an edit the bubble filters both the application and the field, so a field event that is
// not consumed passes here twice. A branch that acts must therefore return true or bear a second
// run, as the focus branch does: the second cancel finds nothing left to end.
bool AiInlineUserPromptBubble::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_label && event->type() == QEvent::MouseButtonPress) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton)
            pressAt(mouse->globalPosition().toPoint());
    } else if (watched == m_label && event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton)
            releaseAt(mouse->globalPosition().toPoint());
    } else if (m_field && watched == m_field && event->type() == QEvent::KeyPress) {
        if (onFieldKey(static_cast<QKeyEvent *>(event)))
            return true;
    } else if (m_field && watched == m_field && event->type() == QEvent::FocusOut) {
        onFieldFocusLost();
    } else if (m_editing && event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
        // A tap anywhere outside the field gives up the edit.
        auto *mouse = static_cast<QMouseEvent *>(event);
        auto *target = static_cast<QWidget *>(watched);
        // Presses in the text go to the field's viewport, a child of it, hence the ancestor test.
        const bool inField = m_field && (target == m_field || m_field->isAncestorOf(target));
        if (!inField && target->window() == window()) {
            // A press that a widget ignores is passed on to its parents, so the target can be the
            // bubble although the point lies in the field. The position decides then.
            const QPoint global = mouse->globalPosition().toPoint();
            if (!m_field || !QRect(m_field->mapToGlobal(QPoint(0, 0)), m_field->size()).contains(global))
                m_outsidePress = true;
        }
    } else if (m_outsidePress && event->type() == QEvent::MouseButtonRelease &&
               static_cast<QMouseEvent *>(event)->buttons() == Qt::NoButton) {
        // Only once the release has reached what was pressed: the bubble
        // going back to its text changes its height, and a row below that
        // moved between press and release would lose the click.
        m_outsidePress = false;
        // The flag is cleared first because the application filter can see one release for several
        // objects; the first one queues the cancel and the others find nothing to do.
        const QPointer<AiInlineUserPromptBubble> self(this);
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (self)
                    self->cancel();
            },
            Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

void AiInlineUserPromptBubble::beginEdit()
{
    if (!m_options.onSubmitEdit || m_editing || m_submitting)
        return;
    dropField();
    m_field = new PromptEditField([this] { updateFieldHeight(); }, this);
    m_field->setFrameShape(QFrame::NoFrame);
    m_field->setPlainText(m_options.text);
    m_field->setTabChangesFocus(false);
    m_field->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_field->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // updateFieldHeight counts text lines only, so a document margin would make the content taller
    // than the field.
    m_field->document()->setDocumentMargin(0);
    promptBubbleTextStyle(m_field);
    QPalette palette = m_field->palette();
    palette.setColor(QPalette::Highlight, QColor::fromRgba(OrvaneColors::selection));
    m_field->setPalette(palette);
    m_field->installEventFilter(this);
    connect(m_field->document(), &QTextDocument::contentsChanged, this, [this] { updateFieldHeight(); });
    layout()->addWidget(m_field);
    m_label->hide();
    m_editing = true;
    setCursor(Qt::ArrowCursor);
    // Needed to see presses on widgets that are not part of the bubble. Paired with the removal in
    // cancel, submitBody and the destructor.
    qApp->installEventFilter(this);
    // Until the field has its width it wraps nothing and would count each
    // paragraph as one line: it takes its place now, not with the next
    // events, so that it opens as tall as its wrapped text.
    m_field->show();
    layout()->activate();
    updateFieldHeight();
    update();
    const QPointer<AiInlineUserPromptBubble> self(this);
    afterFrame(this, [self] {
        // The edit may have ended or the bubble gone by the time this runs, so both are checked
        // again.
        if (self && self->m_field) {
            self->m_field->setFocus(Qt::OtherFocusReason);
            self->m_field->moveCursor(QTextCursor::End);
        }
    });
}

// Makes the field as tall as its wrapped lines, within 1 to maxEditLines; beyond that it scrolls.
// Paragraphs wrapped to 1, 4 and 5 lines make 10, cut to 8; with a font height of 15 a line takes
// 22.5, rounded up to 23, so the field gets 8 * 23 + 4 = 188. The new height can resize the field
// and lead back here, where the same count gives the same height and it settles.
void AiInlineUserPromptBubble::updateFieldHeight()
{
    if (!m_field)
        return;
    QTextDocument *document = m_field->document();
    auto *layout = qobject_cast<QPlainTextDocumentLayout *>(document->documentLayout());
    if (!layout)
        return;
    int wrapped = 0;
    for (QTextBlock block = document->firstBlock(); block.isValid(); block = block.next()) {
        // Blocks are laid out lazily, and one not laid out yet would report no lines.
        layout->ensureBlockLayout(block);
        wrapped += block.layout()->lineCount();
    }
    const int lines = std::clamp(wrapped, 1, maxEditLines);
    const int lineHeight = int(std::ceil(QFontMetricsF(m_field->font()).height() * 1.5));
    m_field->setFixedHeight(lines * lineHeight + 4);
}

bool AiInlineUserPromptBubble::onFieldKey(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        cancel();
        return true;
    }
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter with one of these breaks the line, any other Enter sends. Alt+Enter and the keypad's
    // Enter, which carries its own modifier, therefore send as well.
    const Qt::KeyboardModifiers lineBreak = Qt::ShiftModifier | Qt::ControlModifier | Qt::MetaModifier;
    if (enter && !(event->modifiers() & lineBreak)) {
        submit();
        return true;
    }
    if (enter) {
        // The field would take Control+Enter as no edit at all.
        if (m_field && !m_submitting)
            m_field->insertPlainText(QStringLiteral("\n"));
        return true;
    }
    return false;
}

void AiInlineUserPromptBubble::submit()
{
    if (!m_options.onSubmitEdit || !m_field || m_submitting)
        return;
    const QString text = m_field->toPlainText().trimmed();
    // Compared without outer white space: a prompt that only gained a trailing line break counts
    // as unchanged and closes unsent.
    if (text.isEmpty() || text == m_options.text.trimmed()) {
        cancel();
        return;
    }
    spawn(submitBody(text), QStringLiteral("AiInlineUserPromptBubble.submit"));
}

// The text is a value so that the coroutine owns it beyond the return of submit, whose local it
// came from.
QCoro::Task<void> AiInlineUserPromptBubble::submitBody(QString text)
{
    const QPointer<AiInlineUserPromptBubble> self(this);
    // Set before the field is disabled: disabling takes the focus away, and onFieldFocusLost would
    // otherwise treat that as giving up the edit.
    m_submitting = true;
    m_field->setEnabled(false);
    // A copy, because setOptions may replace the action during the wait, and a coroutine lambda
    // still reads its captures from the function object it was called on.
    const SubmitEdit submitEdit = m_options.onSubmitEdit;
    QCoro::Task<std::optional<QString>> sending = submitEdit(text);
    const std::optional<QString> message = co_await std::move(sending);
    // The bubble may have been destroyed during the wait, so no member may be touched before this
    // check.
    if (!self)
        co_return;
    m_submitting = false;
    if (!message) {
        dropField();
        m_editing = false;
        qApp->removeEventFilter(this);
        m_label->show();
        // Runs after m_editing is cleared, or the cursor would not turn back to the clickable one.
        // The label shows the old text until the owner passes a new one.
        setOptions(m_options);
        updateGeometry();
        co_return;
    }
    // On a refusal the edit stays open with the typed text, ready to be sent again. Disabling took
    // the focus, so it is given back.
    if (m_field) {
        m_field->setEnabled(true);
        m_field->setFocus(Qt::OtherFocusReason);
    }
    if (OrvaneScaffoldMessenger *messenger = OrvaneScaffoldMessenger::of(this)) {
        SnackBarRequest request;
        request.content = *message;
        messenger->showSnackBar(request);
    }
}

void AiInlineUserPromptBubble::onFieldFocusLost()
{
    if (!m_editing || m_submitting)
        return;
    const QPointer<AiInlineUserPromptBubble> self(this);
    // Decides a frame later, when it is known where the focus went: a field that has it back by
    // then goes on editing.
    afterFrame(this, [self] {
        if (!self || self->m_submitting || !self->m_editing)
            return;
        if (self->m_field && self->m_field->hasFocus())
            return;
        // A press elsewhere took the focus: its release ends the edit.
        if (self->m_outsidePress)
            return;
        self->cancel();
    });
}

void AiInlineUserPromptBubble::dropField()
{
    if (!m_field)
        return;
    QPlainTextEdit *field = m_field;
    // Cleared, and the filter removed, before hiding: hiding takes the focus, and that loss must
    // not reach onFieldFocusLost. The deletion waits because Escape gets here from within the
    // field's own key event.
    m_field = nullptr;
    field->removeEventFilter(this);
    field->hide();
    field->deleteLater();
}

void AiInlineUserPromptBubble::cancel()
{
    if (m_submitting || (!m_editing && !m_field))
        return;
    // Asked before dropField, after which there is no field to ask. The bubble then takes the
    // focus itself, so it does not wander to another widget.
    const bool hadFocus = m_field && m_field->hasFocus();
    dropField();
    if (hadFocus)
        setFocus(Qt::OtherFocusReason);
    m_editing = false;
    m_outsidePress = false;
    qApp->removeEventFilter(this);
    m_label->show();
    setOptions(m_options);
    updateGeometry();
}

} // namespace orvane
