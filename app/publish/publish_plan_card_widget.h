#pragma once

#include "app/billing/billing_period.h"
#include "app/billing/hosting_plan_spec.h"

#include <QStringList>
#include <QWidget>

#include <functional>

class QFrame;
class QLabel;

namespace orvane {

class OrvaneInkWell;

// One machine size of the hosting plan picker: its name, blurb, price for
// the period and what one site gets of it. A tap chooses it.
class PublishPlanCardWidget : public QWidget {
    Q_OBJECT
public:
    struct Options {
        HostingPlanSpec plan;
        QStringList pills;
        BillingPeriod period = BillingPeriod::monthly;
        bool selected = false;
        bool popular = false;
        bool enabled = true;
    };

    PublishPlanCardWidget(const Options &options, std::function<void()> onTap, QWidget *parent = nullptr);

    const Options &options() const { return m_options; }
    void setSelected(bool selected);
    void setCardEnabled(bool enabled);
    // "$253.44/yr".
    QString priceText() const;
    // What a screen reader says: label, blurb and price.
    QString accessibleLabel() const;
    OrvaneInkWell *inkWell() const { return m_well; }

private:
    void applyLook();

    Options m_options;
    OrvaneInkWell *m_well;
    QFrame *m_frame;
    QLabel *m_mark;
    QList<QLabel *> m_pills;
};

} // namespace orvane
