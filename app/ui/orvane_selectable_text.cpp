/*
 * Builds read-only, selectable text on the editable field by handing it a controller created here,
 * which holds the shown text.
 */
#include "app/ui/orvane_selectable_text.h"

namespace orvane {

OrvaneSelectableText::OrvaneSelectableText(const QString &text, std::optional<TextStyleSpec> style, QWidget *parent)
    : OrvaneTextField(new OrvaneTextController(text), parent), m_ownController(controller())
{
    // The base constructor gets the controller without a parent; as a child it is deleted with
    // this widget, after the field part is gone.
    m_ownController->setParent(this);
    FieldDecoration collapsed;
    collapsed.collapsed = true;
    collapsed.contentPadding = QMarginsF();
    setDecoration(collapsed);
    if (style)
        setTextStyle(*style);
    setReadOnly(true).setShowCursor(false).setAutofocus(false).setMaxLines(std::nullopt).setRoundedSelection(true);
}

void OrvaneSelectableText::setText(const QString &text)
{
    if (text == m_ownController->text())
        return;
    m_ownController->setValue(TextEditingValue{text, TextSelection::collapsed(0), TextRange{}});
}

QString OrvaneSelectableText::text() const { return m_ownController->text(); }

} // namespace orvane
