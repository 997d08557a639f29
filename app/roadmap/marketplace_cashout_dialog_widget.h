#pragma once

#include "app/ui/orvane_dialog_shell.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QLineEdit;

namespace orvane {

class ControllerMarketplace;
class OrvaneButton;
class OrvaneModalRoute;

// "Cash out earnings": an amount and "Request cashout". The marketplace is
// switched off, so a valid amount is answered with the unavailability
// sentence and the dialog stays open.
class MarketplaceCashoutDialogWidget : public OrvaneDialogShell {
    Q_OBJECT
public:
    MarketplaceCashoutDialogWidget(ControllerMarketplace &controller, OrvaneModalRoute *route,
                                   QWidget *parent = nullptr);

    QLineEdit *amountField() const { return m_amount; }
    OrvaneButton *requestButton() const { return m_request; }
    bool isBusy() const { return m_busy; }

    QCoro::Task<void> _submit();

private:
    static OrvaneDialogShellOptions shellOptions(ControllerMarketplace &controller, QWidget *content,
                                                 OrvaneButton *request);
    void setBusy(bool busy);
    void showMessage(const QString &text);

    ControllerMarketplace &m_controller;
    QPointer<OrvaneModalRoute> m_route;
    QLineEdit *m_amount = nullptr;
    OrvaneButton *m_request = nullptr;
    bool m_busy = false;
};

// Completes when the dialog closes: true after a successful request, none
// when it was dismissed.
QCoro::Task<std::optional<bool>> showMarketplaceCashoutDialog(QWidget *context);

} // namespace orvane
