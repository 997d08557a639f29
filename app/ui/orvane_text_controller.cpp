/*
 * Holds a field's editing value and announces changes; both setters build a whole value and pass
 * it through the virtual setValue.
 */
#include "app/ui/orvane_text_controller.h"

namespace orvane {

OrvaneTextController::OrvaneTextController(const QString &text, QObject *parent) : QObject(parent)
{
    m_value.text = text;
}

void OrvaneTextController::setValue(const TextEditingValue &value)
{
    if (value == m_value)
        return;
    // Stored before the signal, so slots that read value() see the new one.
    m_value = value;
    Q_EMIT changed();
}

void OrvaneTextController::setText(const QString &text)
{
    setValue(TextEditingValue{text, TextSelection{}, TextRange{}});
}

void OrvaneTextController::setSelection(const TextSelection &selection)
{
    TextEditingValue v = m_value;
    v.selection = selection;
    setValue(v);
}

} // namespace orvane
