#pragma once

#include "app/core/clock.h"
#include "app/ui/orvane_dialog_shell.h"

#include <QDateTime>
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

namespace orvane {

class OrvaneButton;

// "Stop subscription": what stopping renewal means, "Keep subscription", and
// "Stop at period end", which unlocks after a five-second countdown so the
// stop is never one hasty click.
class CancelSubscriptionDialogWidget : public OrvaneDialogShell {
    Q_OBJECT
public:
    static constexpr int countdownSeconds = 5;

    CancelSubscriptionDialogWidget(const QString &label, const QDateTime &renewDate,
                                   const std::optional<QString> &consequence, QWidget *parent = nullptr);
    ~CancelSubscriptionDialogWidget() override;

    int countdown() const { return m_countdown; }
    OrvaneButton *keepButton() const { return m_keep; }
    OrvaneButton *stopButton() const { return m_stop; }
    QString bodyText() const { return m_bodyText; }

    // "Your plan stays active until …", then the consequence when there is one.
    static QString bodyTextFor(const QDateTime &renewDate, const std::optional<QString> &consequence);

private:
    struct Parts {
        QWidget *content = nullptr;
        OrvaneButton *keep = nullptr;
        OrvaneButton *stop = nullptr;
        QString bodyText;
    };
    CancelSubscriptionDialogWidget(const QString &label, Parts parts, QWidget *parent);
    static OrvaneDialogShellOptions shellOptions(const QString &label, Parts &parts);
    static Parts makeParts(const QDateTime &renewDate, const std::optional<QString> &consequence);
    void onTick();
    void showCountdown();

    OrvaneButton *m_keep;
    OrvaneButton *m_stop;
    QString m_bodyText;
    int m_countdown = countdownSeconds;
    TimerHandle m_timer;
};

// Opens the stop dialog; true only when the user confirmed stopping.
QCoro::Task<bool> showCancelSubscriptionDialog(QWidget *context, QDateTime renewDate, std::optional<QString> consequence,
                                               QString subscriptionLabel);

} // namespace orvane
