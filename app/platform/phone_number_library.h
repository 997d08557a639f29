#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace orvane {

// A number as the phone library read it.
struct PhoneNumberReading {
    // The region the number belongs to, as the library names it (an ISO
    // code; "ZZ" when it belongs to none).
    QString region;
    int countryCode = 0;
    // The national significant number, digits only.
    QString nationalNumber;
    // "+", the country calling code and the national significant number.
    QString international;
    // A valid mobile number of its region (in regions whose plans do not
    // tell mobile from fixed lines, any valid number).
    bool isValidMobile = false;
    // Its length is a possible length of its region's mobile numbers.
    bool hasPossibleMobileLength = false;
};

// The per-region number plans of the phone-number library: which numbers
// are mobile numbers, their lengths, example numbers, national formatting.
// Regions are upper-case ISO codes. Nothing here fails on any text.
class PhoneNumberLibrary {
public:
    virtual ~PhoneNumberLibrary() = default;

    // Whether the library has a plan for `region`.
    virtual bool hasRegion(const QString &region) const = 0;
    // `number` read as a national or international number of `region`, or,
    // with an empty `region`, as an international number; none when the
    // library cannot read it.
    virtual std::optional<PhoneNumberReading> parse(const QString &number, const QString &region) const = 0;
    // The possible lengths of the national numbers of `region`'s mobile
    // numbers, ascending; empty when the plan lists none.
    virtual QList<int> mobileLengths(const QString &region) const = 0;
    // The national significant number of `region`'s example mobile number;
    // empty when the plan has none.
    virtual QString exampleMobileNumber(const QString &region) const = 0;
    // `number` read for `region` and written in the region's national
    // format; none when the library cannot read it.
    virtual std::optional<QString> formatNational(const QString &number, const QString &region) const = 0;
};

} // namespace orvane
