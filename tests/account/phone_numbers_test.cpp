#include "app/account/account_profile_setup_helper.h"
#include "app/account/country_dial_codes.h"
#include "app/account/phone_number_validation_helper.h"

#include <gtest/gtest.h>

using namespace orvane;

namespace {
QStringList names(const QList<CountryDialCode> &entries)
{
    QStringList out;
    for (const CountryDialCode &entry : entries)
        out << entry.name;
    return out;
}
} // namespace

TEST(CountryDialCodesTest, TableOrderAndLookups)
{
    const auto &all = CountryDialCodes::all();
    ASSERT_EQ(all.size(), 232);
    EXPECT_EQ(all.first().name, "Afghanistan");
    EXPECT_EQ(all.last().name, QString::fromUtf8("Åland Islands"));
    for (qsizetype i = 1; i < all.size(); ++i)
        EXPECT_LT(all[i - 1].name, all[i].name) << all[i].name.toStdString(); // code-unit order
    EXPECT_EQ(CountryDialCodes::byIso("de")->name, "Germany");
    EXPECT_FALSE(CountryDialCodes::byIso(" de").has_value());
    EXPECT_EQ(CountryDialCodes::dialCodeForIso("ZZ"), "+1");
    EXPECT_EQ(CountryDialCodes::byIso("GB")->toString(), "+44 United Kingdom");
    EXPECT_EQ(names(CountryDialCodes::filterCountries("ger")),
              QStringList({"Algeria", "Germany", "Niger", "Nigeria"}));
    EXPECT_EQ(names(CountryDialCodes::filterCountries(" +358 ")), QStringList({"Finland", QString::fromUtf8("Åland Islands")}));
    EXPECT_EQ(CountryDialCodes::filterCountries("").size(), 232);
    EXPECT_EQ(CountryDialCodes::flagEmoji(" de "), QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA"));
    EXPECT_EQ(CountryDialCodes::flagEmoji("DEU"), QString());
}

TEST(CountryDialCodesTest, ResolveIsoCode)
{
    const struct {
        std::optional<QString> dial;
        std::optional<QString> name;
        const char *iso;
    } cases[] = {
        {QString("+1"), std::nullopt, "US"},        {QString("+1"), QString("canada"), "CA"},
        {QString("+44"), QString("jersey"), "JE"},  {QString("+44"), QString("France"), "GB"},
        {QString("+599"), std::nullopt, "CW"},      {QString("61"), std::nullopt, "AU"},
        {QString("+999"), std::nullopt, "US"},      {std::nullopt, QString("  Germany "), "DE"},
        {QString("+"), QString("Atlantis"), "US"},  {QString("(49)"), std::nullopt, "DE"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CountryDialCodes::resolveIsoCode(c.dial, c.name), c.iso)
            << c.dial.value_or("-").toStdString() << " " << c.name.value_or("-").toStdString();
    EXPECT_EQ(CountryDialCodes::normalizeDialCode(std::nullopt), "+");
    EXPECT_EQ(CountryDialCodes::normalizeDialCode(" 4-4 "), "+44");
}

TEST(PhoneNumberValidationTest, MobileRules)
{
    const auto us = PhoneNumberValidationHelper::validate("US", "(201) 555-0123");
    ASSERT_TRUE(us.isValid) << us.message.toStdString();
    EXPECT_EQ(us.international, "+12015550123");
    EXPECT_EQ(us.nationalNumber, "2015550123");
    EXPECT_EQ(us.isoCode, "US");

    const auto de = PhoneNumberValidationHelper::validate("DE", "+49 1512 3456789");
    EXPECT_TRUE(de.isValid) << de.message.toStdString();
    const auto landline = PhoneNumberValidationHelper::validate("DE", "030 123456");
    EXPECT_FALSE(landline.isValid);

    EXPECT_EQ(PhoneNumberValidationHelper::validate("US", " ").message, "Enter your phone number.");
    EXPECT_TRUE(PhoneNumberValidationHelper::validate("US", " ").hint.value_or("").startsWith("Example: "));
    EXPECT_EQ(PhoneNumberValidationHelper::validate("QQ", "123").message, "Select a valid country.");
    EXPECT_EQ(PhoneNumberValidationHelper::validate("US", "+49 1512 3456789").message,
              "That number belongs to another country. Use a United States number, or change the country.");
    EXPECT_EQ(PhoneNumberValidationHelper::validate("US", "12").message, "Enter a 10-digit mobile number for United States.");
    // Any text gives a result, never an error.
    for (const char *junk : {"abc", "++--", "0000000000000000000000000", "\xF0\x9F\x98\x80", "00"})
        EXPECT_FALSE(PhoneNumberValidationHelper::validate("GB", QString::fromUtf8(junk)).isValid) << junk;
}

TEST(PhoneNumberValidationTest, FormatLengthsAndSplitting)
{
    EXPECT_FALSE(PhoneNumberValidationHelper::_formatLengths({}).has_value());
    EXPECT_EQ(PhoneNumberValidationHelper::_formatLengths({9}), QString("9"));
    EXPECT_EQ(PhoneNumberValidationHelper::_formatLengths({11, 10}), QString("10 or 11"));
    EXPECT_EQ(PhoneNumberValidationHelper::_formatLengths({9, 7, 8}), QString("7, 8, or 9"));
    EXPECT_EQ(PhoneNumberValidationHelper::_mobileLengths("US"), QList<int>({10}));
    EXPECT_TRUE(PhoneNumberValidationHelper::_looksInternational(" (00) 49 1"));

    using Split = SplitPhoneNumber;
    EXPECT_EQ(AccountProfileSetupHelper::splitPhoneNumber(std::nullopt), (Split{"+", "US", ""}));
    EXPECT_EQ(AccountProfileSetupHelper::splitPhoneNumber(QString("+12015550123")), (Split{"+1", "US", "2015550123"}));
    EXPECT_EQ(AccountProfileSetupHelper::splitPhoneNumber(QString("garbage 12")), (Split{"+", "US", "12"}));
}
