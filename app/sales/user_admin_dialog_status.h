#pragma once

#include <QList>
#include <QPointer>
#include <QString>

#include <optional>

class QLabel;
class QLineEdit;
class QVBoxLayout;
class QWidget;

namespace orvane {

class OrvaneButton;

// The message line under a user-administration dialog's fields and the busy
// state that locks its controls while an answer is awaited.
class UserAdminDialogStatus {
public:
    // Adds the hidden message line, named `objectName`, to `column`.
    void addMessageLine(QVBoxLayout *column, QWidget *content, const QString &objectName);
    // `action` shows the busy mark; it and `others` are locked while busy.
    void setControls(OrvaneButton *action, const QList<QWidget *> &others);
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    // None hides the line; a success reads in the accent colour, a failure in red.
    void setMessage(const std::optional<QString> &text, bool success);
    QLabel *messageLabel() const { return m_message; }

    // Typing starts in `field` once the dialog is up, so it works from the
    // keyboard alone.
    static void focusWhenShown(QLineEdit *field);

private:
    bool m_busy = false;
    QLabel *m_message = nullptr;
    QPointer<OrvaneButton> m_action;
    QList<QPointer<QWidget>> m_locked;
};

} // namespace orvane
