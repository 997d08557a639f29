#include "app/platform/phonenumbers/libphonenumber_library.h"

#include <phonenumbers/phonenumber.pb.h>
#include <phonenumbers/phonenumberutil.h>

#include <set>
#include <string>

namespace orvane {
namespace {

using i18n::phonenumbers::PhoneNumber;
using i18n::phonenumbers::PhoneNumberUtil;

PhoneNumberUtil &libphonenumberUtil() { return *PhoneNumberUtil::GetInstance(); }

// The library's name for "no default region": the number must be
// international.
std::string libphonenumberRegion(const QString &region)
{
    return region.isEmpty() ? std::string("ZZ") : region.toStdString();
}

std::optional<PhoneNumber> libphonenumberParse(const QString &number, const QString &region)
{
    PhoneNumber parsed;
    if (libphonenumberUtil().Parse(number.toStdString(), libphonenumberRegion(region), &parsed) !=
        PhoneNumberUtil::NO_PARSING_ERROR)
        return std::nullopt;
    return parsed;
}

} // namespace

LibphonenumberLibrary::LibphonenumberLibrary()
{
    std::set<std::string> supported;
    libphonenumberUtil().GetSupportedRegions(&supported);
    for (const std::string &region : supported)
        m_regions.insert(QString::fromStdString(region));
}

bool LibphonenumberLibrary::hasRegion(const QString &region) const
{
    return m_regions.contains(region);
}

std::optional<PhoneNumberReading> LibphonenumberLibrary::parse(const QString &number, const QString &region) const
{
    const std::optional<PhoneNumber> parsed = libphonenumberParse(number, region);
    if (!parsed)
        return std::nullopt;
    const PhoneNumberUtil &util = libphonenumberUtil();
    PhoneNumberReading reading;
    // The library appends to what it is given: each text gets its own.
    std::string belongsTo;
    util.GetRegionCodeForNumber(*parsed, &belongsTo);
    reading.region = QString::fromStdString(belongsTo);
    reading.countryCode = parsed->country_code();
    std::string national;
    util.GetNationalSignificantNumber(*parsed, &national);
    reading.nationalNumber = QString::fromStdString(national);
    std::string international;
    util.Format(*parsed, PhoneNumberUtil::E164, &international);
    reading.international = QString::fromStdString(international);
    if (util.IsValidNumber(*parsed)) {
        const auto type = util.GetNumberType(*parsed);
        // Regions of +1 do not tell mobile from fixed lines.
        reading.isValidMobile = type == PhoneNumberUtil::MOBILE || type == PhoneNumberUtil::FIXED_LINE_OR_MOBILE;
    }
    const auto possible = util.IsPossibleNumberForTypeWithReason(*parsed, PhoneNumberUtil::MOBILE);
    reading.hasPossibleMobileLength =
        possible == PhoneNumberUtil::IS_POSSIBLE || possible == PhoneNumberUtil::IS_POSSIBLE_LOCAL_ONLY;
    return reading;
}

QList<int> LibphonenumberLibrary::mobileLengths(const QString &region) const
{
    const auto cached = m_mobileLengths.constFind(region);
    if (cached != m_mobileLengths.cend())
        return *cached;
    QList<int> lengths;
    const int callingCode = libphonenumberUtil().GetCountryCodeForRegion(region.toStdString());
    if (callingCode > 0) {
        // The library keeps its length table private; its possible-length
        // test answers for each length in turn.
        uint64_t sample = 1;
        for (int length = 1; length <= 17; ++length, sample *= 10) {
            PhoneNumber probe;
            probe.set_country_code(callingCode);
            probe.set_national_number(sample);
            if (libphonenumberUtil().IsPossibleNumberForTypeWithReason(probe, PhoneNumberUtil::MOBILE) ==
                PhoneNumberUtil::IS_POSSIBLE)
                lengths.append(length);
        }
    }
    m_mobileLengths.insert(region, lengths);
    return lengths;
}

QString LibphonenumberLibrary::exampleMobileNumber(const QString &region) const
{
    PhoneNumber example;
    if (!libphonenumberUtil().GetExampleNumberForType(region.toStdString(), PhoneNumberUtil::MOBILE, &example))
        return {};
    std::string national;
    libphonenumberUtil().GetNationalSignificantNumber(example, &national);
    return QString::fromStdString(national);
}

std::optional<QString> LibphonenumberLibrary::formatNational(const QString &number, const QString &region) const
{
    const std::optional<PhoneNumber> parsed = libphonenumberParse(number, region);
    if (!parsed)
        return std::nullopt;
    std::string formatted;
    libphonenumberUtil().Format(*parsed, PhoneNumberUtil::NATIONAL, &formatted);
    return QString::fromStdString(formatted);
}

} // namespace orvane
