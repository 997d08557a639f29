/*
 * Splits the comma-separated member list that ORVANE_SLOTS stringizes into trimmed names, order
 * kept.
 */
#include "app/core/slot_table.h"

namespace orvane {

QStringList slotTableNames(const char *spelledNames)
{
    QStringList names = QString::fromLatin1(spelledNames).split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (QString &name : names)
        name = name.trimmed();
    return names;
}

} // namespace orvane
