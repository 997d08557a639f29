#pragma once

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class QLabel;

namespace orvane {

class DialogCloseButton;
class Navigator;
class NavigatorObserver;
class PaygBuyTokensButton;

// The billing dialog: a first step with the token top-up strip and the
// amount step, which slide inside one frame on a navigator of its own.
class BillingPlansDialogWidget : public QWidget {
    Q_OBJECT
public:
    static inline const QString plansRoute = QStringLiteral("/plans");
    static inline const QString tokensRoute = QStringLiteral("/tokens");
    static constexpr int stepTransitionMs = 220;
    static constexpr int maxWidth = 1080;

    explicit BillingPlansDialogWidget(std::function<void()> onClose, QWidget *parent = nullptr);
    ~BillingPlansDialogWidget() override;

    Navigator *innerNavigator() const { return m_navigator; }
    bool isOnTokenStep() const { return m_onTokenStep; }
    DialogCloseButton *backButton() const { return m_back; }
    DialogCloseButton *closeButton() const { return m_close; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *subtitleLabel() const { return m_subtitle; }

    QSize sizeHint() const override;

private:
    class RouteObserver;

    void openPaygCheckout();
    void handleHeaderBack();
    void onRouteChanged();
    void deferRebuild();
    void rebuildHeader();

    Navigator *m_navigator = nullptr;
    std::unique_ptr<RouteObserver> m_observer;
    DialogCloseButton *m_back = nullptr;
    DialogCloseButton *m_close = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    bool m_onTokenStep = false;
    bool m_rebuildScheduled = false;
};

// The first step's card: "Need more tokens?" and its buy button.
class TokenTopUpStrip : public QWidget {
    Q_OBJECT
public:
    explicit TokenTopUpStrip(std::function<void()> onBuy, QWidget *parent = nullptr);
    PaygBuyTokensButton *buyButton() const { return m_buy; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PaygBuyTokensButton *m_buy = nullptr;
};

// Shows the billing dialog over the screen; completes when it closes.
// Tapping outside or Escape closes it.
QCoro::Task<void> showBillingPlansDialog(QPointer<QWidget> context);

} // namespace orvane
