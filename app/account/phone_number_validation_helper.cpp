/*
 * Judges typed phone numbers against a country's mobile plan and splits stored numbers back into
 * their parts. Everything reads its plans through library(), so an installed library changes every
 * rule at once. validate() is the centre: validateForDialCode() only finds the ISO code for it,
 * and splitStoredPhoneNumber() uses it to test possible dial codes. Failures come back as results
 * with a message and often a hint, in which the country's name or an example number is filled in.
 */
#include "app/account/phone_number_validation_helper.h"

#include "app/platform/deferred_phone_number_library.h"

#include <algorithm>

namespace orvane {

namespace {

// A function-local static is created on first use, so it does not depend on the start-up order of
// other globals. It stays null until installLibrary() is called.
std::shared_ptr<PhoneNumberLibrary> &phoneLibraryInstalled()
{
    static std::shared_ptr<PhoneNumberLibrary> installed;
    return installed;
}

std::optional<PhoneNumberReading> parsePhone(const QString &number, const QString &region)
{
    return PhoneNumberValidationHelper::library().parse(number, region);
}

QString displayNameFor(const QString &isoCode, const std::optional<CountryDialCode> &entry)
{
    return entry ? entry->name : isoCode.toUpper();
}

} // namespace

// An installed library wins over the deferred one, which is created by the first call that finds
// none installed. Installing null therefore brings the deferred one back. Don't keep the returned
// reference across installLibrary(), which drops the helper's share in the earlier library.
PhoneNumberLibrary &PhoneNumberValidationHelper::library()
{
    if (const std::shared_ptr<PhoneNumberLibrary> &installed = phoneLibraryInstalled())
        return *installed;
    static DeferredPhoneNumberLibrary process;
    return process;
}

void PhoneNumberValidationHelper::installLibrary(std::shared_ptr<PhoneNumberLibrary> library)
{
    phoneLibraryInstalled() = std::move(library);
}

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

// Gives the code in the form the library is asked with: " us " becomes "US". Blank text and
// regions the library does not have give none, which callers treat as "no country chosen".
std::optional<QString> PhoneNumberValidationHelper::tryParseIsoCode(const QString &text)
{
    const QString code = text.trimmed().toUpper();
    if (code.isEmpty())
        return std::nullopt;
    if (!library().hasRegion(code))
        return std::nullopt;
    return code;
}

bool PhoneNumberValidationHelper::_looksInternational(const QString &text)
{
    // Separators are dropped first so that they can't hide the prefix: "(00) 49" becomes "0049"
    // and counts as international.
    QString compact = text;
    for (const char c : {' ', '-', '(', ')', '.'})
        compact.remove(QLatin1Char(c));
    compact = compact.trimmed();
    return compact.startsWith(QLatin1Char('+')) || compact.startsWith(QLatin1String("00"));
}

QList<int> PhoneNumberValidationHelper::_mobileLengths(const QString &region)
{
    return library().mobileLengths(region);
}

// The list is taken by value, so sorting leaves the caller's copy alone. {10} gives "10", {11, 10}
// gives "10 or 11" and {9, 7, 8} gives "7, 8, or 9". None for an empty list lets validate() choose
// a wording without lengths.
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
    // An unknown region gets no hint, since there is no plan to take an example from.
    const auto region = tryParseIsoCode(isoCode);
    if (!region)
        return std::nullopt;
    const QString exampleText = library().exampleMobileNumber(*region).trimmed();
    if (exampleText.isEmpty()) {
        const QString dial = entry ? entry->dialCode : CountryDialCodes::dialCodeForIso(isoCode);
        return QStringLiteral("Use the local mobile number for ") + dial + QStringLiteral(" (no country code needed).");
    }
    // If the example can't be formatted, it is shown as the library gave it.
    if (const std::optional<QString> formatted = library().formatNational(exampleText, *region))
        return QStringLiteral("Example: ") + *formatted;
    return QStringLiteral("Example: ") + exampleText;
}

// The order of checks decides the message. Empty input is reported before an unknown country, and
// a number of another country before its own validity. A valid result carries the library's forms
// of the number, not the typed text.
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
    std::optional<PhoneNumberReading> parsed;
    // International input is parsed without a region, so that the number itself names its country
    // and can be compared with the chosen one. Input that can't be parsed skips that comparison
    // and gets the general message below.
    if (_looksInternational(trimmed)) {
        parsed = parsePhone(trimmed, QString());
        if (parsed && parsed->region != *region)
            return PhoneNumberValidationResult::invalid(QStringLiteral("That number belongs to another country. Use a ") +
                                                            display + QStringLiteral(" number, or change the country."),
                                                        _hintForIso(isoCode, entry));
    } else {
        parsed = parsePhone(trimmed, *region);
    }
    if (!parsed)
        return PhoneNumberValidationResult::invalid(QStringLiteral("Enter a valid mobile number for ") + display +
                                                        QLatin1Char('.'),
                                                    _hintForIso(isoCode, entry));
    if (parsed->isValidMobile)
        return PhoneNumberValidationResult::valid(parsed->international, parsed->nationalNumber, parsed->region);
    QString message;
    // With a possible length the digits themselves are at fault, so the message speaks of the
    // prefix or pattern. Otherwise it names the lengths the region allows, if the library lists
    // them.
    if (parsed->hasPossibleMobileLength) {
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
    // A filled ISO code decides alone; the dial code and country name count only when it is blank.
    const QString iso = isoCode.trimmed().toUpper();
    return validate(iso.isEmpty() ? CountryDialCodes::resolveIsoCode(dialCode, countryName) : iso, number);
}

// Tries a full parse first, then dial code prefixes, and at last returns "+" and "US" with the
// remaining digits, so the caller gets something to edit for unreadable text too.
SplitPhoneNumber splitStoredPhoneNumber(const std::optional<QString> &stored)
{
    const QString trimmed = stored.value_or(QString()).trimmed();
    if (trimmed.isEmpty())
        return {QStringLiteral("+"), QStringLiteral("US"), QString()};
    if (const auto parsed = parsePhone(trimmed, QString()))
        return {QStringLiteral("+") + QString::number(parsed->countryCode), parsed->region, parsed->nationalNumber};
    QString digits;
    for (const QChar c : trimmed) {
        // Only ASCII digits and plus signs survive: "(212) 555-0100" becomes "+2125550100" once
        // the plus is added below.
        if ((c.isDigit() && c.unicode() < 128) || c == QLatin1Char('+'))
            digits.append(c);
    }
    if (!digits.startsWith(QLatin1Char('+')))
        digits.prepend(QLatin1Char('+'));
    // Longer prefixes go first, and the first one whose remainder validates wins. For
    // "+4915112345678" the pairs tried are "+491" with "5112345678", "+49" with "15112345678",
    // then "+4" with the rest.
    for (int prefixLength : {3, 2, 1}) {
        // Skips a prefix that would leave no number: for "+12" only the one-digit prefix is tried,
        // with "2" as the remainder.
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
