#pragma once

#include "app/billing/checkout_purpose.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace orvane {

// One line of what a checkout bills.
struct CheckoutOrderLine {
    QString label;
    double usd = 0;
    CheckoutOrderLineKind kind = CheckoutOrderLineKind::oneTime;

    // "label" trimmed ("Item" when missing), "usd" (0 when absent), "kind".
    static CheckoutOrderLine fromMap(const QVariantMap &map);
    // The map elements of a list, without lines that have no label or no
    // positive amount; anything but a list gives none.
    static QList<CheckoutOrderLine> listFromWire(const QVariant &value);
};

} // namespace orvane
