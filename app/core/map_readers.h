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
// Integers only: 3.5 is not an int; 3.0 stored as a real is accepted.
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

} // namespace orvane
