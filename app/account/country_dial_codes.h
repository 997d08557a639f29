#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace orvane {

// One country of the table: ISO 3166-1 alpha-2 code, English name (as shown
// and as stored in a user's "country"), and "+" with the calling code.
struct CountryDialCode {
    QString isoCode;
    QString name;
    QString dialCode;

    QString toString() const { return dialCode + QLatin1Char(' ') + name; }
    bool operator==(const CountryDialCode &) const = default;
};

// The system's table of 232 countries, ordered by name in code-unit order.
class CountryDialCodes {
public:
    static const QList<CountryDialCode> &all();
    static std::optional<CountryDialCode> byIso(const QString &isoCode);
    static QString dialCodeForIso(const QString &isoCode);
    static QString normalizeDialCode(const std::optional<QString> &text);
    // Never none: "US" when nothing decides.
    static QString resolveIsoCode(const std::optional<QString> &dialCode = std::nullopt,
                                  const std::optional<QString> &countryName = std::nullopt);
    static QList<CountryDialCode> filterCountries(const QString &search);
    static QString flagEmoji(const QString &isoCode);
};

} // namespace orvane
