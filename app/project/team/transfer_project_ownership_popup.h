#pragma once

#include "app/core/clock.h"

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

namespace orvane {

class OrvaneButton;
class OrvaneDialogShell;

// The confirmation before ownership passes to another member. Its confirm
// button unlocks after a five-second countdown.
class TransferProjectOwnershipPopupWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int countdownSeconds = 5;

    TransferProjectOwnershipPopupWidget(const QString &memberName, const QString &projectName,
                                        QWidget *parent = nullptr);
    ~TransferProjectOwnershipPopupWidget() override;

    int secondsLeft() const { return m_secondsLeft; }
    OrvaneButton *confirmButton() const { return m_confirm; }
    OrvaneButton *cancelButton() const { return m_cancel; }
    OrvaneDialogShell *shell() const { return m_shell; }
    bool isCountingDown() const { return m_timer.isActive(); }

Q_SIGNALS:
    void answered(bool confirmed);

private:
    void tick();
    void refreshConfirm();

    int m_secondsLeft = countdownSeconds;
    TimerHandle m_timer;
    OrvaneDialogShell *m_shell = nullptr;
    OrvaneButton *m_confirm = nullptr;
    OrvaneButton *m_cancel = nullptr;
};

// True only when the user confirmed; Cancel, the close button, a tap outside
// and Escape answer false.
QCoro::Task<bool> showTransferProjectOwnershipPopup(QWidget *context, QString memberName, QString projectName);

} // namespace orvane
