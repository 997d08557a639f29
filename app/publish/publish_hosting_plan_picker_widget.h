#pragma once

#include "app/billing/billing_period.h"
#include "app/billing/hosting_fleet_helper.h"
#include "app/billing/hosting_plan_spec.h"
#include "app/publish/publish_section_card_widget.h"

#include <QList>

#include <functional>

class QGridLayout;
class QLabel;

namespace orvane {

class OrvaneButton;
class OrvaneOptionChip;
class PublishPlanCardWidget;

// The choices of a hosting purchase: period, sharing mode, region and machine
// size, as plan cards with the checkout bar under them. Keeps no choice of
// its own: it shows the values it is given and reports every change.
class PublishHostingPlanPickerWidget : public PublishSectionCardWidget {
    Q_OBJECT
public:
    struct Values {
        BillingPeriod period = BillingPeriod::monthly;
        QString planId;
        bool busy = false;
        QString mode;
        QString region;
        QString slug;
        bool operator==(const Values &) const = default;
    };
    struct Callbacks {
        std::function<void(BillingPeriod)> onPeriod;
        std::function<void(QString)> onMode;
        std::function<void(QString)> onRegion;
        std::function<void(QString)> onSlug;
        std::function<void()> onCheckout;
    };

    static constexpr int twoColumnWidth = 720;
    static inline const QString popularSlug = QStringLiteral("s-2vcpu-4gb");

    PublishHostingPlanPickerWidget(const Values &values, Callbacks callbacks, QWidget *parent = nullptr);

    void setValues(const Values &values);
    const Values &values() const { return m_values; }

    // The plan of a machine size as the cards show it.
    static HostingPlanSpec planFor(const HostingFleetSize &size, const QString &mode);
    // The offered size named by the slug, else the first offered, else the
    // catalogue plan of the plan id.
    static HostingPlanSpec selectedPlan(const Values &values);

    const QList<PublishPlanCardWidget *> &planCards() const { return m_cards; }
    OrvaneButton *checkoutButton() const { return m_checkout; }
    QList<OrvaneOptionChip *> chips() const;
    QLabel *checkoutTitle() const { return m_barTitle; }
    QLabel *checkoutLine() const { return m_barLine; }
    bool showsYearlyBanner() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuildCards();
    void placeCards();
    void applyValues();

    Values m_values;
    Callbacks m_callbacks;
    QList<OrvaneOptionChip *> m_periodChips;
    QList<OrvaneOptionChip *> m_modeChips;
    QList<OrvaneOptionChip *> m_regionChips;
    QWidget *m_yearlyBanner = nullptr;
    QWidget *m_cardBox = nullptr;
    QGridLayout *m_cardGrid = nullptr;
    QList<PublishPlanCardWidget *> m_cards;
    QString m_cardsFor;
    int m_columns = 0;
    QLabel *m_barTitle = nullptr;
    QLabel *m_barLine = nullptr;
    OrvaneButton *m_checkout = nullptr;
};

} // namespace orvane
