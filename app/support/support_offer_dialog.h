#pragma once

#include "app/support/support_ticket_status.h"

#include <QAbstractButton>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;

namespace orvane {

class OrvaneButton;

// One plan of the support offer: title, price, features; the chosen one
// shows a filled check, the other an empty circle.
class SupportPlanCard : public QAbstractButton {
    Q_OBJECT
public:
    struct Spec {
        QString title;
        QString icon;
        QString price;
        QString unit;
        QStringList features;
        QString badge;
        bool highlighted = false;
    };

    explicit SupportPlanCard(Spec spec, QWidget *parent = nullptr);

    const Spec &spec() const { return m_spec; }
    void setPrice(const QString &price) { m_spec.price = price; update(); }
    void setShowsSaving(bool shows);
    bool showsSaving() const { return m_showsSaving; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    Spec m_spec;
    bool m_showsSaving = false;
    bool m_hovered = false;
};

// The content of "Private support": the period chips, the two plan cards
// and the one action. It answers through `chosen`.
class SupportOfferContent : public QWidget {
    Q_OBJECT
public:
    static constexpr double kPremiumMonthlyUsd = 80.0;

    explicit SupportOfferContent(QWidget *parent = nullptr);

    SupportOfferSelection selection() const { return m_selection; }
    QAbstractButton *monthlyChip() const { return m_monthly; }
    QAbstractButton *yearlyChip() const { return m_yearly; }
    QWidget *chipTray() const { return m_chips; }
    SupportPlanCard *premiumCard() const { return m_premium; }
    SupportPlanCard *communityCard() const { return m_community; }
    OrvaneButton *actionButton() const { return m_action; }

    static QString premiumPrice(BillingPeriod period);

Q_SIGNALS:
    void chosen(SupportOfferSelection selection);

private:
    void refresh();

    SupportOfferSelection m_selection;
    QWidget *m_chips;
    QAbstractButton *m_monthly;
    QAbstractButton *m_yearly;
    SupportPlanCard *m_premium;
    SupportPlanCard *m_community;
    OrvaneButton *m_action;
};

// Opens the offer for the project; none when closed without choosing.
QCoro::Task<std::optional<SupportOfferSelection>> showSupportOfferDialog(QWidget *context, QString projectName);

} // namespace orvane
