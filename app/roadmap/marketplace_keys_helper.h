#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace orvane {

// The search-key rules of a marketplace listing.
class MarketplaceKeysHelper {
public:
    static MarketplaceKeysHelper &instance();

    // Splits at runs of commas, semicolons and line feeds, then normalises.
    QStringList parseCommaSeparated(const QString &text) const;
    // Trimmed, lower-cased, without empty pieces and repeats, first
    // occurrence order kept.
    QStringList normalizeKeys(const QStringList &pieces) const;
    // None when the keys pass, else the sentence to show.
    std::optional<QString> validateKeys(const QStringList &keys) const;
};

} // namespace orvane
