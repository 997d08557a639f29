#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

namespace orvane {

// One DNS record the user adds at their DNS host.
struct DnsRecordModel {
    QString type = QStringLiteral("CNAME");
    QString name;
    QString value;
    QString copyLabel = QStringLiteral("Copy");
    std::optional<QString> proxyHint;
    std::optional<QString> note;

    static DnsRecordModel fromMap(const QVariantMap &map);
    QVariantMap toMap() const;
    QString toString() const;
    // What the copy action puts on the clipboard: "CNAME www target.example".
    QString copyText() const;
};

} // namespace orvane
