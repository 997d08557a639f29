/*
 * Turns the order lines of a checkout reply into typed records, with listFromWire building each
 * candidate through fromMap and then keeping only those fit to show and bill.
 */
#include "app/billing/checkout_order_line.h"

#include "app/billing/checkout_wire_reader.h"

namespace orvane {

CheckoutOrderLine CheckoutOrderLine::fromMap(const QVariantMap &map)
{
    CheckoutOrderLine line;
    const auto label = CheckoutWireReader::text(map.value(QStringLiteral("label")));
    line.label = label ? label->trimmed() : QStringLiteral("Item");
    line.usd = CheckoutWireReader::usd(map.value(QStringLiteral("usd"))).value_or(0.0);
    line.kind = CheckoutOrderLineKinds::fromWire(CheckoutWireReader::text(map.value(QStringLiteral("kind"))));
    return line;
}

QList<CheckoutOrderLine> CheckoutOrderLine::listFromWire(const QVariant &value)
{
    QList<CheckoutOrderLine> lines;
    if (value.typeId() != QMetaType::QVariantList)
        return lines;
    for (const QVariant &element : value.toList()) {
        if (element.typeId() != QMetaType::QVariantMap)
            continue;
        CheckoutOrderLine line = fromMap(element.toMap());
        // An absent label became "Item" and stays, while a label of blanks was trimmed to nothing
        // and drops the line. The negated comparison also drops a NaN amount, which "usd <= 0"
        // would let through.
        if (line.label.isEmpty() || !(line.usd > 0))
            continue;
        lines.append(std::move(line));
    }
    return lines;
}

} // namespace orvane
