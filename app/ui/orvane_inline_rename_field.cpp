/*
 * Edits a name in place and reports a single outcome. The constructor builds the field around a
 * controller holding the formatted starting text, then waits for a frame before it takes focus,
 * selects the text and arms the focus-loss check. After that, submitting, tapping outside,
 * pressing Escape and losing focus all end in commit() or cancel(), where m_done lets only the
 * first one through.
 */
#include "app/ui/orvane_inline_rename_field.h"

#include "app/core/after_frame.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_text_field.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace orvane {
namespace {

// The parameter changes only the padding; the decoration itself is dense either way. Disabled is
// tested before Focused, so a field in both states gets the disabled border. The width stays at 2
// in all three cases and only the alpha differs.
FieldDecoration renameDecoration(bool dense)
{
    FieldDecoration d;
    d.dense = true;
    d.filled = false;
    d.contentPadding = dense ? symmetricInsets(6, 4) : QMarginsF(8, 8, 8, 8);
    d.borderRadius = 4.0;
    d.borderSide = [](WidgetStates st) {
        if (st.testFlag(WidgetState::Disabled))
            return BorderSide{QColor::fromRgba(0x99F26623), 2.0};
        if (st.testFlag(WidgetState::Focused))
            return BorderSide{QColor::fromRgba(0xFFF26623), 2.0};
        return BorderSide{QColor::fromRgba(0x73F26623), 2.0};
    };
    return d;
}

// Each formatter receives the previous one's result as the new value and an empty value as the old
// one. Null formatters are skipped, and only the text of the final value is kept.
QString formattedInitialText(const QString &text, const QList<TextInputFormatter> &formatters)
{
    TextEditingValue value{text, TextSelection{}, TextRange{}};
    for (const TextInputFormatter &formatter : formatters) {
        if (formatter)
            value = formatter(TextEditingValue{}, value);
    }
    return value.text;
}

} // namespace

OrvaneInlineRenameField::OrvaneInlineRenameField(const QString &initialText, const TextStyleSpec &style,
                                                 std::function<void(const QString &)> onSubmit,
                                                 std::function<void()> onCancel, bool dense,
                                                 const QList<TextInputFormatter> &inputFormatters, QWidget *parent)
    : QWidget(parent), m_controller(new OrvaneTextController(formattedInitialText(initialText, inputFormatters), this)),
      m_onSubmit(std::move(onSubmit)), m_onCancel(std::move(onCancel))
{
    m_field = new OrvaneTextField(m_controller);
    m_field->setDecoration(renameDecoration(dense))
        .setTextStyle(style)
        .setTextAlign(Qt::AlignVCenter)
        .setMaxLines(1)
        .setInputFormatters(inputFormatters);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_field);

    connect(m_field, &OrvaneTextField::submitted, this, [this] { commit(); });
    connect(m_field, &OrvaneTextField::tappedOutside, this, [this] { commit(); });
    m_field->editor()->installEventFilter(this);

    // Arming comes last, so focus changes before the editor has taken focus cannot commit. For a
    // four-character name the selection runs from 0 to 4.
    afterFrame(this, [this] {
        m_field->editor()->setFocus(Qt::OtherFocusReason);
        m_controller->setSelection(TextSelection{0, int(m_controller->text().size())});
        m_armed = true;
    });
}

OrvaneInlineRenameField::~OrvaneInlineRenameField()
{
    // Removal alone ends the rename without an answer.
    m_done = true;
    // The editor is a child and is deleted only after this body, so the filter comes off while
    // this object is still whole.
    if (m_field && m_field->editor())
        m_field->editor()->removeEventFilter(this);
}

void OrvaneInlineRenameField::removePrimaryFocus()
{
    if (QWidget *focused = QApplication::focusWidget())
        focused->clearFocus();
}

void OrvaneInlineRenameField::commit()
{
    if (m_done)
        return;
    // Set before the focus is cleared: clearing it sends FocusOut through eventFilter() back into
    // commit(), which must then return at once.
    m_done = true;
    removePrimaryFocus();
    // The callback may delete this widget, so a local copy keeps the function alive while it runs.
    const auto onSubmit = m_onSubmit;
    if (onSubmit)
        onSubmit(m_controller->text());
}

void OrvaneInlineRenameField::cancel()
{
    if (m_done)
        return;
    m_done = true;
    removePrimaryFocus();
    const auto onCancel = m_onCancel;
    if (onCancel)
        onCancel();
}

void OrvaneInlineRenameField::handleFocusChange()
{
    if (m_armed && !m_done && !m_field->editor()->hasFocus())
        commit();
}

bool OrvaneInlineRenameField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field->editor()) {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            cancel();
            // Swallows Escape, so neither the editor nor a surrounding dialog acts on the same
            // key.
            return true;
        }
        if (event->type() == QEvent::FocusOut) {
            // Switching windows or opening the field's own menu keeps the
            // field's focus in Qt's sense; only a real move of focus commits.
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                handleFocusChange();
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace orvane
