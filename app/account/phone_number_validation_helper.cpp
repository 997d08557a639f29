#include "app/account/phone_number_validation_helper.h"

#include <phonenumbers/phonenumber.pb.h>
#include <phonenumbers/phonenumberutil.h>

#include <QHash>

#include <algorithm>
#include <set>
#include <string>

namespace orvane {

namespace {

using i18n::phonenumbers::PhoneNumber;
using i18n::phonenumbers::PhoneNumberUtil;

PhoneNumberUtil &phoneUtil() { return *PhoneNumberUtil::GetInstance(); }

std::string phoneUtf8(const QString &text) { return text.toStdString(); }
QString phoneFromUtf8(const std::string &text) { return QString::fromStdString(text); }

std::optional<PhoneNumber> parsePhone(const QString &number, const std::string &region)
{
    PhoneNumber parsed;
    if (phoneUtil().Parse(phoneUtf8(number), region, &parsed) != PhoneNumberUtil::NO_PARSING_ERROR)
        return std::nullopt;
    return parsed;
}

QString regionOf(const PhoneNumber &number)
{
    std::string region;
    phoneUtil().GetRegionCodeForNumber(number, &region);
    return phoneFromUtf8(region);
}

bool isValidMobile(const PhoneNumber &number)
{
    if (!phoneUtil().IsValidNumber(number))
        return false;
    const auto type = phoneUtil().GetNumberType(number);
    // Regions of +1 do not tell mobile from fixed lines.
    return type == PhoneNumberUtil::MOBILE || type == PhoneNumberUtil::FIXED_LINE_OR_MOBILE;
}

bool isPossibleMobileLength(const PhoneNumber &number)
{
    const auto reason = phoneUtil().IsPossibleNumberForTypeWithReason(number, PhoneNumberUtil::MOBILE);
    return reason == PhoneNumberUtil::IS_POSSIBLE || reason == PhoneNumberUtil::IS_POSSIBLE_LOCAL_ONLY;
}

QString displayNameFor(const QString &isoCode, const std::optional<CountryDialCode> &entry)
{
    return entry ? entry->name : isoCode.toUpper();
}

} // namespace

PhoneNumberValidationResult PhoneNumberValidationResult::valid(QString international, QString nationalNumber,
                                                               QString isoCode)
{
    PhoneNumberValidationResult result;
    result.isValid = true;
    result.international = std::move(international);
    result.nationalNumber = std::move(nationalNumber);
    result.isoCode = std::move(isoCode);
    return result;
}

PhoneNumberValidationResult PhoneNumberValidationResult::invalid(QString message, std::optional<QString> hint)
{
    PhoneNumberValidationResult result;
    result.message = std::move(message);
    result.hint = std::move(hint);
    return result;
}

std::optional<QString> PhoneNumberValidationHelper::tryParseIsoCode(const QString &text)
{
    const QString code = text.trimmed().toUpper();
    if (code.isEmpty())
        return std::nullopt;
    static const std::set<std::string> regions = [] {
        std::set<std::string> supported;
        phoneUtil().GetSupportedRegions(&supported);
        return supported;
    }();
    if (!regions.count(phoneUtf8(code)))
        return std::nullopt;
    return code;
}

bool PhoneNumberValidationHelper::_looksInternational(const QString &text)
{
    QString compact = text;
    for (const char c : {' ', '-', '(', ')', '.'})
        compact.remove(QLatin1Char(c));
    compact = compact.trimmed();
    return compact.startsWith(QLatin1Char('+')) || compact.startsWith(QLatin1String("00"));
}

QList<int> PhoneNumberValidationHelper::_mobileLengths(const QString &region)
{
    static QHash<QString, QList<int>> cache;
    const auto cached = cache.constFind(region);
    if (cached != cache.cend())
        return *cached;
    QList<int> lengths;
    const int callingCode = phoneUtil().GetCountryCodeForRegion(phoneUtf8(region));
    if (callingCode > 0) {
        // The library keeps its length table private; its possible-length
        // test answers for each length in turn.
        uint64_t sample = 1;
        for (int length = 1; length <= 17; ++length, sample *= 10) {
            PhoneNumber probe;
            probe.set_country_code(callingCode);
            probe.set_national_number(sample);
            if (phoneUtil().IsPossibleNumberForTypeWithReason(probe, PhoneNumberUtil::MOBILE) ==
                PhoneNumberUtil::IS_POSSIBLE)
                lengths.append(length);
        }
    }
    cache.insert(region, lengths);
    return lengths;
}

std::optional<QString> PhoneNumberValidationHelper::_formatLengths(QList<int> lengths)
{
    if (lengths.isEmpty())
        return std::nullopt;
    std::sort(lengths.begin(), lengths.end());
    QStringList texts;
    for (int length : lengths)
        texts.append(QString::number(length));
    if (texts.size() == 1)
        return texts.first();
    if (texts.size() == 2)
        return texts[0] + QStringLiteral(" or ") + texts[1];
    const QString last = texts.takeLast();
    return texts.join(QStringLiteral(", ")) + QStringLiteral(", or ") + last;
}

std::optional<QString> PhoneNumberValidationHelper::_hintForIso(const QString &isoCode,
                                                                 const std::optional<CountryDialCode> &entry)
{
    const auto region = tryParseIsoCode(isoCode);
    if (!region)
        return std::nullopt;
    PhoneNumber example;
    QString exampleText;
    if (phoneUtil().GetExampleNumberForType(phoneUtf8(*region), PhoneNumberUtil::MOBILE, &example)) {
        std::string national;
        phoneUtil().GetNationalSignificantNumber(example, &national);
        exampleText = phoneFromUtf8(national).trimmed();
    }
    if (exampleText.isEmpty()) {
        const QString dial = entry ? entry->dialCode : CountryDialCodes::dialCodeForIso(isoCode);
        return QStringLiteral("Use the local mobile number for ") + dial + QStringLiteral(" (no country code needed).");
    }
    if (const auto parsed = parsePhone(exampleText, phoneUtf8(*region))) {
        std::string formatted;
        phoneUtil().Format(*parsed, PhoneNumberUtil::NATIONAL, &formatted);
        return QStringLiteral("Example: ") + phoneFromUtf8(formatted);
    }
    return QStringLiteral("Example: ") + exampleText;
}

PhoneNumberValidationResult PhoneNumberValidationHelper::validate(const QString &isoCode, const QString &number)
{
    const auto entry = CountryDialCodes::byIso(isoCode);
    const QString display = displayNameFor(isoCode, entry);
    const QString trimmed = number.trimmed();
    if (trimmed.isEmpty())
        return PhoneNumberValidationResult::invalid(QStringLiteral("Enter your phone number."), _hintForIso(isoCode, entry));
    const auto region = tryParseIsoCode(isoCode);
    if (!region)
        return PhoneNumberValidationResult::invalid(QStringLiteral("Select a valid country."));
    std::optional<PhoneNumber> parsed;
    if (_looksInternational(trimmed)) {
        parsed = parsePhone(trimmed, "ZZ");
        if (parsed && regionOf(*parsed) != *region)
            return PhoneNumberValidationResult::invalid(QStringLiteral("That number belongs to another country. Use a ") +
                                                            display + QStringLiteral(" number, or change the country."),
                                                        _hintForIso(isoCode, entry));
    } else {
        parsed = parsePhone(trimmed, phoneUtf8(*region));
    }
    if (!parsed)
        return PhoneNumberValidationResult::invalid(QStringLiteral("Enter a valid mobile number for ") + display +
                                                        QLatin1Char('.'),
                                                    _hintForIso(isoCode, entry));
    if (isValidMobile(*parsed)) {
        std::string international;
        std::string national;
        phoneUtil().Format(*parsed, PhoneNumberUtil::E164, &international);
        phoneUtil().GetNationalSignificantNumber(*parsed, &national);
        return PhoneNumberValidationResult::valid(phoneFromUtf8(international), phoneFromUtf8(national), regionOf(*parsed));
    }
    QString message;
    if (isPossibleMobileLength(*parsed)) {
        message = QStringLiteral("That number is not a valid ") + display + QStringLiteral(" mobile prefix or pattern.");
    } else if (const auto lengths = _formatLengths(_mobileLengths(*region))) {
        message = QStringLiteral("Enter a ") + *lengths + QStringLiteral("-digit mobile number for ") + display +
                  QLatin1Char('.');
    } else {
        message = QStringLiteral("Enter a valid mobile number for ") + display + QLatin1Char('.');
    }
    return PhoneNumberValidationResult::invalid(message, _hintForIso(isoCode, entry));
}

PhoneNumberValidationResult PhoneNumberValidationHelper::validateForDialCode(const QString &countryName,
                                                                             const QString &dialCode,
                                                                             const QString &isoCode,
                                                                             const QString &number)
{
    const QString iso = isoCode.trimmed().toUpper();
    return validate(iso.isEmpty() ? CountryDialCodes::resolveIsoCode(dialCode, countryName) : iso, number);
}

SplitPhoneNumber splitStoredPhoneNumber(const std::optional<QString> &stored)
{
    const QString trimmed = stored.value_or(QString()).trimmed();
    if (trimmed.isEmpty())
        return {QStringLiteral("+"), QStringLiteral("US"), QString()};
    if (const auto parsed = parsePhone(trimmed, "ZZ")) {
        std::string national;
        phoneUtil().GetNationalSignificantNumber(*parsed, &national);
        return {QStringLiteral("+") + QString::number(parsed->country_code()), regionOf(*parsed), phoneFromUtf8(national)};
    }
    QString digits;
    for (const QChar c : trimmed) {
        if ((c.isDigit() && c.unicode() < 128) || c == QLatin1Char('+'))
            digits.append(c);
    }
    if (!digits.startsWith(QLatin1Char('+')))
        digits.prepend(QLatin1Char('+'));
    for (int prefixLength : {3, 2, 1}) {
        if (1 + prefixLength >= digits.size())
            continue;
        const QString prefix = digits.left(1 + prefixLength);
        const QString iso = CountryDialCodes::resolveIsoCode(prefix);
        const PhoneNumberValidationResult result = PhoneNumberValidationHelper::validate(iso, digits.mid(1 + prefixLength));
        if (result.isValid)
            return {prefix, result.isoCode.isEmpty() ? iso : result.isoCode,
                    result.nationalNumber.isEmpty() ? digits.mid(1 + prefixLength) : result.nationalNumber};
    }
    return {QStringLiteral("+"), QStringLiteral("US"), digits.mid(1)};
}

} // namespace orvane
