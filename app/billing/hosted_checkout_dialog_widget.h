#pragma once

#include "app/billing/token_checkout_launch.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;

namespace orvane {

class GuardedElevatedButton;

// The in-app checkout dialog of purchases that do not wait for a record:
// the order, where card entry happens, and the button that opens the page.
class HostedCheckoutDialogWidget : public QWidget {
    Q_OBJECT
public:
    explicit HostedCheckoutDialogWidget(TokenCheckoutLaunch launch, QWidget *parent = nullptr);

    // The value the dialog closed with; it never closes itself with one.
    static QCoro::Task<std::optional<bool>> show(QPointer<QWidget> screen, TokenCheckoutLaunch launch);

    bool isOpening() const { return m_opening; }
    bool wasOpened() const { return m_opened; }
    GuardedElevatedButton *openButton() const { return m_button; }
    QLabel *infoLabel() const { return m_info; }
    QLabel *summaryLabel() const { return m_summary; }

    static inline const QString openLabel = QStringLiteral("Open secure checkout");
    static inline const QString openingLabel = QStringLiteral("Opening checkout…");
    static inline const QString reopenLabel = QStringLiteral("Open checkout again");

private:
    QCoro::Task<void> openCheckoutInBrowser();
    void refresh();

    TokenCheckoutLaunch m_launch;
    bool m_opening = false;
    bool m_opened = false;
    QLabel *m_summary = nullptr;
    QLabel *m_info = nullptr;
    GuardedElevatedButton *m_button = nullptr;
};

} // namespace orvane
