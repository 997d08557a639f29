#pragma once

#include "app/billing/billing_period.h"

#include <QString>

namespace orvane {

// A hosting purchase: a catalogue plan or one built from a machine size.
struct HostingPlanSpec {
    QString id;
    QString label;
    QString blurb;
    double monthlyUsd = 0;
    int vcpu = 0;
    int ramGb = 0;
    int diskGb = 0;
    int transferGbMonth = 0;

    double periodUsd(BillingPeriod period) const;
    // "$9/mo", "$95.04/yr".
    QString duePriceLabel(BillingPeriod period) const;
};

} // namespace orvane
