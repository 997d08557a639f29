/*
 * Keeps a dialog's message line and its busy lock in step. A dialog first adds the line and names
 * its controls, then toggles both around each request. Controls are held weakly, so a null or
 * deleted one is skipped.
 */
#include "app/sales/user_admin_dialog_status.h"

#include "app/ui/orvane_button.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace orvane {

void UserAdminDialogStatus::addMessageLine(QVBoxLayout *column, QWidget *content, const QString &objectName)
{
    m_message = new QLabel(content);
    m_message->setObjectName(objectName);
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->hide();
    column->addWidget(m_message);
}

void UserAdminDialogStatus::setControls(OrvaneButton *action, const QList<QWidget *> &others)
{
    // Replaces any earlier set of controls.
    m_action = action;
    m_locked = {action};
    for (QWidget *widget : others)
        m_locked.append(widget);
}

void UserAdminDialogStatus::setBusy(bool busy)
{
    m_busy = busy;
    if (m_action)
        m_action->setBusy(busy);
    for (const QPointer<QWidget> &widget : std::as_const(m_locked)) {
        if (widget)
            widget->setEnabled(!busy);
    }
}

// Needs `addMessageLine` first, since the label is used unchecked.
void UserAdminDialogStatus::setMessage(const std::optional<QString> &text, bool success)
{
    m_message->setVisible(text.has_value());
    m_message->setText(text.value_or(QString()));
    m_message->setStyleSheet(success ? QStringLiteral("color: #FBB03A;") : QStringLiteral("color: #EF4444;"));
}

void UserAdminDialogStatus::focusWhenShown(QLineEdit *field)
{
    QPointer<QLineEdit> target(field);
    // Queued, so the focus request runs from the event loop after the calling constructor has
    // returned; it is dropped if the field is deleted first.
    QMetaObject::invokeMethod(
        field,
        [target] {
            if (target)
                target->setFocus(Qt::OtherFocusReason);
        },
        Qt::QueuedConnection);
}

} // namespace orvane
