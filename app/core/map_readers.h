#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

namespace orvane {

// Typed reads from a QVariantMap. A value of the wrong type reads as absent:
// records then apply their own rule (default, skip or fail).
std::optional<QString> readString(const QVariantMap &map, const QString &key);
std::optional<bool> readBool(const QVariantMap &map, const QString &key);
// Integers only: 3.5 is not an int; 3.0 stored as a real is accepted, a real
// beyond the range of qint64 is not.
std::optional<qint64> readInt(const QVariantMap &map, const QString &key);
// Any number.
std::optional<double> readDouble(const QVariantMap &map, const QString &key);
std::optional<QVariantMap> readMap(const QVariantMap &map, const QString &key);
std::optional<QVariantList> readList(const QVariantMap &map, const QString &key);
std::optional<QStringList> readStringList(const QVariantMap &map, const QString &key);
std::optional<QDateTime> readDateTime(const QVariantMap &map, const QString &key);

QString readStringOr(const QVariantMap &map, const QString &key, const QString &fallback = QString());
bool readBoolOr(const QVariantMap &map, const QString &key, bool fallback = false);
qint64 readIntOr(const QVariantMap &map, const QString &key, qint64 fallback = 0);
double readDoubleOr(const QVariantMap &map, const QString &key, double fallback = 0.0);

bool isNumberVariant(const QVariant &value);
bool isIntegerVariant(const QVariant &value);

// How a real becomes a whole number where a record wants one.
enum class IntegerFromReal {
    Exact,    // only a real without a fraction
    Truncate, // the fraction dropped, towards zero
    Round,    // to the nearest, halves away from zero
};

// The one checked conversion of a real read from outside (documents, caches,
// replies) into an integer. Converting a real outside the range of the
// integer type is undefined behaviour in C++, so such a value, a non-finite
// one, and under Exact one with a fraction, is no integer: the caller applies
// its rule for a value of the wrong type.
std::optional<qint64> integerFromReal(double value, IntegerFromReal rule = IntegerFromReal::Exact);
// The same for a variant: integer types as they are (an unsigned value above
// the range of qint64 is none), reals by the rule, anything else none.
std::optional<qint64> integerFromNumber(const QVariant &value, IntegerFromReal rule = IntegerFromReal::Exact);

} // namespace orvane
