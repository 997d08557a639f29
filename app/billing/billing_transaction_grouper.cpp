/*
 * Sorts records into labelled date groups in one pass, keeping their incoming order within each
 * group. A record whose label has been seen joins that group even if others came between.
 */
#include "app/billing/billing_transaction_grouper.h"

#include <QHash>
#include <QLocale>

namespace orvane {

QList<BillingTransactionGroup> BillingTransactionGrouper::groupByDate(const QList<TokenTransactionRecord> &records,
                                                                      const QDateTime &now)
{
    QList<BillingTransactionGroup> groups;
    QHash<QString, qsizetype> indexOf;
    for (const TokenTransactionRecord &record : records) {
        const QString label = _labelFor(record.createdAt, now);
        auto found = indexOf.constFind(label);
        if (found == indexOf.constEnd()) {
            // The map stores positions because appending can move the groups in memory, which
            // would break pointers to them.
            found = indexOf.insert(label, groups.size());
            groups.append({label, {}});
        }
        groups[*found].records.append(record);
    }
    return groups;
}

QString BillingTransactionGrouper::_labelFor(const QDateTime &date, const QDateTime &now)
{
    const QDate day = date.toLocalTime().date();
    // Calendar days, not 24-hour spans: the night a clock springs forward is
    // 23 hours long, and yesterday must not read as today.
    const qint64 days = day.daysTo(now.toLocalTime().date());
    // A date after today shares its group with those two to six days old.
    if (days < 0)
        return QStringLiteral("This week");
    if (days == 0)
        return QStringLiteral("Today");
    if (days == 1)
        return QStringLiteral("Yesterday");
    if (days < 7)
        return QStringLiteral("This week");
    // This is a rolling span of 7 to 29 days: on 10 March, 20 February still reads "This month".
    if (days < 30)
        return QStringLiteral("This month");
    // The fixed locale keeps month names English on every system, like the other labels.
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(day, QStringLiteral("MMMM yyyy"));
}

} // namespace orvane
