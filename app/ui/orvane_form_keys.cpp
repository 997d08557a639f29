/*
 * Links the fields into a tab chain and installs itself as event filter on the one-line inputs, so
 * Enter is caught before the editor sees it. The same field list serves to check that a key's
 * receiver belongs to the form.
 */
#include "app/ui/orvane_form_keys.h"

#include "app/ui/orvane_text_field.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace orvane {

namespace {

// A one-line text input, whose Enter has no use of its own.
bool isOneLineTextInput(const QWidget *field)
{
    if (qobject_cast<const QLineEdit *>(field))
        return true;
    const auto *kitField = qobject_cast<const OrvaneTextField *>(field);
    return kitField && !kitField->isMultiline();
}

} // namespace

OrvaneFormKeys::OrvaneFormKeys(const QList<QWidget *> &fieldsInScreenOrder, std::function<void()> defaultAction,
                               QObject *parent)
    : QObject(parent), m_defaultAction(std::move(defaultAction))
{
    setTabOrder(fieldsInScreenOrder);
    for (QWidget *field : fieldsInScreenOrder) {
        m_fields.append(field);
        if (!isOneLineTextInput(field))
            continue;
        // The key reaches the editor a kit field forwards its focus to.
        (field->focusProxy() ? field->focusProxy() : field)->installEventFilter(this);
    }
}

void OrvaneFormKeys::setTabOrder(const QList<QWidget *> &widgets)
{
    // Qt links two widgets per call, so the pairs run front to back: A to B, then B to C. Fewer
    // than two widgets change nothing.
    for (qsizetype i = 1; i < widgets.size(); ++i)
        QWidget::setTabOrder(widgets.at(i - 1), widgets.at(i));
}

qsizetype OrvaneFormKeys::fieldIndexOf(const QObject *watched) const
{
    for (qsizetype i = 0; i < m_fields.size(); ++i) {
        const QWidget *field = m_fields.at(i);
        // A QPointer turns null when its field is deleted, hence the check.
        if (field && (field == watched || field->focusProxy() == watched))
            return i;
    }
    return -1;
}

bool OrvaneFormKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (!enter || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    if (fieldIndexOf(watched) < 0)
        return false;
    // A held Enter is swallowed without running the action again.
    if (!key->isAutoRepeat() && m_defaultAction)
        m_defaultAction();
    return true;
}

} // namespace orvane
