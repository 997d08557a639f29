#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

namespace orvane {

// One result of a domain search; the price is per year.
struct DomainSearchResultModel {
    QString domain;
    QString tld;
    double usd = 0;
    bool checked = false;
    // None until the registrar said (shown as "Tap to check").
    std::optional<bool> available;

    static DomainSearchResultModel fromMap(const QVariantMap &map);
    QVariantMap toMap() const;
    QString toString() const;
};

} // namespace orvane
