#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace orvane {

// The records of the sales back-end functions' replies. Every reader takes
// one map and never fails: a missing or mistyped value takes its default.

struct SalesRepModel {
    QString uid;
    QString displayName = QStringLiteral("User");
    QString email;
    int commissionPercent = 5;
    double purchaseVolumeUsd = 0.0;
    double commissionUsd = 0.0;

    static SalesRepModel fromMap(const QVariantMap &map);
};

// The calling manager's own line of the team reply.
struct SalesTeamLeaderModel {
    QString displayName = QStringLiteral("You");
    QString email;
    double personalVolumeUsd = 0.0;
    double personalCommissionUsd = 0.0;
    double overrideCommissionUsd = 0.0;
    double youEarnUsd = 0.0;

    static SalesTeamLeaderModel fromMap(const QVariantMap &map);
};

struct SalesTeamTotalsModel {
    double repsCommissionUsd = 0.0;
    double teamVolumeUsd = 0.0;
    double teamCommissionUsd = 0.0;

    static SalesTeamTotalsModel fromMap(const QVariantMap &map);
};

struct SalesAdminRepRowModel {
    QString displayName = QStringLiteral("User");
    QString email;
    int commissionPercent = 5;
    double purchaseVolumeUsd = 0.0;
    double commissionUsd = 0.0;

    static SalesAdminRepRowModel fromMap(const QVariantMap &map);
};

struct SalesAdminManagerRowModel {
    QString uid;
    QString displayName = QStringLiteral("User");
    QString email;
    double personalVolumeUsd = 0.0;
    double personalCommissionUsd = 0.0;
    double teamOverrideCommissionUsd = 0.0;
    double totalCommissionUsd = 0.0;
    double repsCommissionUsd = 0.0;
    double teamVolumeUsd = 0.0;
    double teamCommissionUsd = 0.0;
    QList<SalesAdminRepRowModel> reps;

    static SalesAdminManagerRowModel fromMap(const QVariantMap &map);
};

struct SalesAdminOverviewTotalsModel {
    double allCommissionUsd = 0.0;

    static SalesAdminOverviewTotalsModel fromMap(const QVariantMap &map);
};

struct SalesUserSearchHit {
    QString uid;
    QString displayName = QStringLiteral("User");
    QString email;
    // The stored role text as the back end sends it, not converted.
    QString userRole = QStringLiteral("member");

    static SalesUserSearchHit fromMap(const QVariantMap &map);
};

struct SalesPortfolioMemberModel {
    QString displayName = QStringLiteral("User");
    QString email;

    static SalesPortfolioMemberModel fromMap(const QVariantMap &map);
};

// The shared reading rules of the reply records.
namespace SalesRecordReader {
// The value's text form; only a missing or null value gives the fallback.
QString text(const QVariantMap &map, const QString &key, const QString &fallback = QString());
std::optional<double> money(const QVariantMap &map, const QString &key);
int integer(const QVariantMap &map, const QString &key, int fallback);
// The map entries of a list; anything else is skipped.
template<typename Record>
QList<Record> list(const QVariant &value)
{
    QList<Record> records;
    if (value.typeId() != QMetaType::QVariantList)
        return records;
    for (const QVariant &entry : value.toList()) {
        if (entry.typeId() == QMetaType::QVariantMap)
            records.append(Record::fromMap(entry.toMap()));
    }
    return records;
}
} // namespace SalesRecordReader

} // namespace orvane
