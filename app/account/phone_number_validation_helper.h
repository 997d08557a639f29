#pragma once

#include "app/account/country_dial_codes.h"
#include "app/platform/phone_number_library.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace orvane {

struct PhoneNumberValidationResult {
    bool isValid = false;
    // Valid: "+", calling code and national significant number.
    QString international;
    QString nationalNumber;
    QString isoCode;
    // Invalid: one sentence, and maybe a hint sentence.
    QString message;
    std::optional<QString> hint;

    static PhoneNumberValidationResult valid(QString international, QString nationalNumber, QString isoCode);
    static PhoneNumberValidationResult invalid(QString message, std::optional<QString> hint = std::nullopt);
};

// Mobile-number rules on the phone library's per-region plans. Every
// operation is total: any text gives a result, never an error (only a
// program without its phone number module fails, "Bad state").
class PhoneNumberValidationHelper {
public:
    // The plans the rules read: the program's module, loaded when a number
    // is first read, unless a program that links the library itself (a test
    // program) installed it.
    static PhoneNumberLibrary &library();
    static void installLibrary(std::shared_ptr<PhoneNumberLibrary> library);

    static PhoneNumberValidationResult validate(const QString &isoCode, const QString &number);
    static PhoneNumberValidationResult validateForDialCode(const QString &countryName, const QString &dialCode,
                                                           const QString &isoCode, const QString &number);
    static std::optional<QString> tryParseIsoCode(const QString &text);
    static bool _looksInternational(const QString &text);
    static QList<int> _mobileLengths(const QString &region);
    static std::optional<QString> _formatLengths(QList<int> lengths);
    static std::optional<QString> _hintForIso(const QString &isoCode, const std::optional<CountryDialCode> &entry);
};

// A stored number split back into its dial code, ISO code and national number.
struct SplitPhoneNumber {
    QString dialCode;
    QString isoCode;
    QString nationalNumber;
    bool operator==(const SplitPhoneNumber &) const = default;
};

SplitPhoneNumber splitStoredPhoneNumber(const std::optional<QString> &stored);

} // namespace orvane
