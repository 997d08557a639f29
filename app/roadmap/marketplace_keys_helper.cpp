/*
 * Turns typed search-key text into a normalised list and checks that list against the listing
 * rules. Splitting hands its pieces to the normaliser, while validation counts and measures the
 * keys as given, so it expects a list that was normalised before.
 */
#include "app/roadmap/marketplace_keys_helper.h"

#include "app/platform/app_constant.h"

#include <QRegularExpression>
#include <QSet>

namespace orvane {

MarketplaceKeysHelper &MarketplaceKeysHelper::instance()
{
    static MarketplaceKeysHelper helper;
    return helper;
}

QStringList MarketplaceKeysHelper::parseCommaSeparated(const QString &text) const
{
    // A run counts as one separator, but "a, ,b" still yields a blank piece, which normalising
    // drops.
    static const QRegularExpression separators(QStringLiteral("[,;\\n]+"));
    return normalizeKeys(text.split(separators));
}

QStringList MarketplaceKeysHelper::normalizeKeys(const QStringList &pieces) const
{
    QStringList keys;
    QSet<QString> seen;
    for (const QString &piece : pieces) {
        // Lower-casing comes before the lookup, so "Foo, foo; Bar" gives foo and bar.
        const QString key = piece.trimmed().toLower();
        if (key.isEmpty() || seen.contains(key))
            continue;
        seen.insert(key);
        keys.append(key);
    }
    return keys;
}

std::optional<QString> MarketplaceKeysHelper::validateKeys(const QStringList &keys) const
{
    if (keys.size() != AppConstant::marketplaceSearchKeyCount)
        return QStringLiteral("Provide exactly %1 search keys.").arg(AppConstant::marketplaceSearchKeyCount);
    for (const QString &key : keys) {
        if (key.size() < 2)
            return QStringLiteral("Each search key must be at least 2 characters.");
    }
    return std::nullopt;
}

} // namespace orvane
