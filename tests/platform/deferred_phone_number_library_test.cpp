/*
 * Checks the phone number library that takes its numbering plans from a loadable module. One test
 * reads, formats and looks up numbers through the real module; the other points at an empty folder
 * and expects each call to throw.
 */
#include "app/core/errors.h"
#include "app/platform/deferred_phone_number_library.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(DeferredPhoneNumberLibraryTest, TheModuleBesideTheProgramReadsNumbersByItsRegionsPlans)
{
    const DeferredPhoneNumberLibrary library({QStringLiteral(ORVANE_PROGRAM_MODULE_DIR)});
    EXPECT_TRUE(library.hasRegion(QStringLiteral("GB")));
    EXPECT_FALSE(library.hasRegion(QStringLiteral("QQ")));

    // The region may be left empty because +44 already names the country. The result splits the
    // number into code 44 and national part 7400123456, and joins them again without spaces as the
    // international form.
    const std::optional<PhoneNumberReading> mobile = library.parse(QStringLiteral("+44 7400 123456"), QString());
    ASSERT_TRUE(mobile.has_value());
    EXPECT_EQ(mobile->region, QStringLiteral("GB"));
    EXPECT_EQ(mobile->countryCode, 44);
    EXPECT_EQ(mobile->nationalNumber, QStringLiteral("7400123456"));
    EXPECT_EQ(mobile->international, QStringLiteral("+447400123456"));
    EXPECT_TRUE(mobile->isValidMobile);
    EXPECT_TRUE(mobile->hasPossibleMobileLength);

    const std::optional<PhoneNumberReading> landline = library.parse(QStringLiteral("030 123456"), QStringLiteral("DE"));
    // A landline still parses, so a caller that needs a mobile must look at isValidMobile and not
    // only at whether a reading came back.
    ASSERT_TRUE(landline.has_value());
    EXPECT_FALSE(landline->isValidMobile);
    // A national number without its region is no number.
    EXPECT_FALSE(library.parse(QStringLiteral("030 123456"), QString()).has_value());

    EXPECT_EQ(library.mobileLengths(QStringLiteral("US")), QList<int>({10}));
    const QString example = library.exampleMobileNumber(QStringLiteral("US"));
    EXPECT_FALSE(example.isEmpty());
    EXPECT_EQ(library.formatNational(QStringLiteral("2015550123"), QStringLiteral("US")), QStringLiteral("(201) 555-0123"));
    // Text without digits gives no value instead of an empty string or an exception.
    EXPECT_FALSE(library.formatNational(QStringLiteral("no digits"), QStringLiteral("US")).has_value());
}

TEST(DeferredPhoneNumberLibraryTest, AModuleFoundNowhereFailsEveryCallNamingWhereItWasLookedFor)
{
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    // Construction sits outside the try block, so it must succeed even with no module in the
    // folder; the failure belongs to the first call that needs the plans.
    const DeferredPhoneNumberLibrary library({empty.path()});
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            library.hasRegion(QStringLiteral("US"));
            FAIL() << "plans without their module";
        } catch (const OrvaneError &error) {
            EXPECT_EQ(error.kind(), OrvaneError::Kind::State);
            EXPECT_TRUE(error.message().startsWith(QStringLiteral("the phone number module could not be loaded (")))
                << error.message().toStdString();
            // The searched folder has to appear in the message, or a broken installation could not
            // be told from a wrong search path.
            EXPECT_TRUE(error.message().contains(empty.path())) << error.message().toStdString();
        }
    }
    // parse() must throw here too: an empty result would look like a number that is merely not
    // valid.
    EXPECT_THROW(library.parse(QStringLiteral("+1 201 555 0123"), QString()), OrvaneError);
}

} // namespace
} // namespace orvane
