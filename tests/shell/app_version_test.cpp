/*
 * Checks how version texts are cleaned, parsed and compared, and which source decides the required
 * version. The first tests feed tables of texts straight to AppVersion and need no set-up. The
 * fixture tests then take the same rules through the configuration and the local store: a server
 * value wins, next the kept copy, last the default, and the winner is compared with the installed
 * version.
 */
#include "app/platform/app_version.h"

#include "tests/shell/app_update_test_env.h"

using namespace orvane;
using namespace orvane::test;

namespace orvane {
// Found by gtest through the argument's namespace.
void PrintTo(const ParsedAppVersion &v, std::ostream *os) { *os << v.major << '.' << v.minor << '.' << v.patch; }
} // namespace orvane

TEST(AppVersionTest, NormalizeDropsPrefixBuildAndPreRelease)
{
    // Outer blanks go first, then a single leading v or V with the blanks after it, then
    // everything from the first + or - on. So V2.0.0-beta+5 becomes 2.0.0, vv1.0 keeps its second
    // v, and -1.2 is cut at its first character and leaves nothing.
    const std::pair<const char *, const char *> cases[] = {
        {"", ""},
        {"   ", ""},
        {" 1.2.3 ", "1.2.3"},
        {"v1.4.2+17", "1.4.2"},
        {"V2.0.0-beta+5", "2.0.0"},
        {"v 3.1", "3.1"},
        {"vv1.0", "v1.0"},
        {"1.0.0-rc.1", "1.0.0"},
        {"1.0.0+build-7", "1.0.0"},
        {"x1.2", "x1.2"},
        {"-1.2", ""},
    };
    for (const auto &[input, expected] : cases)
        EXPECT_EQ(AppVersion::normalizeVersion(QString::fromUtf8(input)), QString::fromUtf8(expected)) << input;
}

TEST(AppVersionTest, ParseReadsLeadingDigitsOfThreeParts)
{
    // The text is split at the dots and each part gives its leading digits, or 0 if it has none:
    // x1.2 splits into x1 and 2 and reads as 0.2.0, while 2a still gives 2. Missing and empty
    // parts are 0 as well. 9223372036854775807 is the largest signed 64-bit number and still has
    // to be read exactly.
    const std::pair<const char *, ParsedAppVersion> cases[] = {
        {"V2.0.0-beta+5", {2, 0, 0}},
        {"1.2", {1, 2, 0}},
        {"x1.2", {0, 2, 0}},
        {"1.2.3.9", {1, 2, 3}},
        {"", {0, 0, 0}},
        {"7", {7, 0, 0}},
        {"1.10.0", {1, 10, 0}},
        {" 1 . 2 . 3 ", {1, 2, 3}},
        {"1.2a.3rc", {1, 2, 3}},
        {"1..3", {1, 0, 3}},
        {"01.002.0003", {1, 2, 3}},
        // A number too large for 64 bits makes the whole version unreadable.
        {"1.99999999999999999999.3", {0, 0, 0}},
        {"9223372036854775807.1", {9223372036854775807LL, 1, 0}},
        // Parts after the third are not read at all.
        {"1.2.3.99999999999999999999", {1, 2, 3}},
    };
    for (const auto &[input, expected] : cases)
        EXPECT_EQ(AppVersion::parseVersion(QString::fromUtf8(input)), expected) << input;
}

TEST(AppVersionTest, UpdateIsRequiredOnlyBelowANonBlankRequirement)
{
    struct Case {
        const char *current;
        const char *required;
        bool expected;
    };
    // Parts are compared as numbers, so 1.9.9 is below 1.10.0 because 9 is below 10; compared as
    // text it would be the other way round. A blank installed version counts as 0.0.0 and is
    // therefore below 0.0.1. Pre-release tags are dropped before comparing, so 2.0.0 meets
    // V2.0.0-beta+5.
    const Case cases[] = {
        {"1.0.0", "", false},
        {"1.0.0", "   ", false},
        {"", "", false},
        {"", "1.0.0", true},
        {"  ", "0.0.1", true},
        {"1.4.2", "1.4.2", false},
        {"v1.4.2+17", "1.4.2", false},
        {"1.4", "1.4.0", false},
        {"1.9.9", "1.10.0", true},
        {"1.10.0", "1.9.9", false},
        {"1.2.3", "1.2.4", true},
        {"1.3.0", "1.2.9", false},
        {"2.0.0", "V2.0.0-beta+5", false},
        {"1.9.9", "V2.0.0-beta+5", true},
        {"1.2.3.9", "1.2.3", false},
        {"x1.2", "0.2.0", false},
        {"x1.2", "0.2.1", true},
        // An unreadable requirement reads as 0.0.0 and requires nothing.
        {"1.0.0", "garbage", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AppVersion::isUpdateRequired(QString::fromUtf8(c.current), QString::fromUtf8(c.required)),
                  c.expected)
            << c.current << " vs " << c.required;
}

TEST(AppVersionTest, RequiredVersionPrefersServerThenPersistedThenConfigured)
{
    struct Case {
        bool fromServer;
        std::optional<QString> persisted;
        QString configured;
        QString expected;
    };
    // fromServer tells whether the configured text came from the server. Even then a blank text
    // does not count, and the persisted one is used: "  " with 1.5.0 kept gives 1.5.0. The result
    // comes back without outer blanks.
    const Case cases[] = {
        {true, QString("1.5.0"), " 2.0.0 ", "2.0.0"},
        {true, QString("1.5.0"), "  ", "1.5.0"},
        // Without a server value the kept copy wins, even over a newer default.
        {false, QString(" 1.5.0 "), "9.0.0", "1.5.0"},
        {false, QString("   "), "1.0.0", "1.0.0"},
        {false, std::nullopt, " 1.0.0", "1.0.0"},
        {false, std::nullopt, "", ""},
        {true, std::nullopt, "", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AppVersion::resolveRequiredVersion(c.fromServer, c.persisted, c.configured), c.expected)
            << c.fromServer << " " << c.persisted.value_or("<none>").toStdString() << " "
            << c.configured.toStdString();
}

// Installed version 1.2.0 lies between the default 1.0.0 and the kept 1.3.0, so shouldUpdate can
// turn out either way.
class AppVersionConfigTest : public AppUpdateTestBase {
protected:
    void SetUp() override
    {
        // The base sets version 1.0.0, so it has to run before the line that replaces it.
        AppUpdateTestBase::SetUp();
        QCoreApplication::setApplicationVersion(QStringLiteral("1.2.0"));
    }
};

TEST_F(AppVersionConfigTest, RequiredVersionFollowsTheConfigurationAndTheKeptCopy)
{
    // Nothing from the server and nothing kept: the default 1.0.0.
    initConfig({});
    EXPECT_EQ(AppVersion::persistedRequiredVersion(), std::nullopt);
    EXPECT_EQ(AppVersion::requiredVersionFromRemote(), "1.0.0");
    EXPECT_FALSE(runTask(AppVersion::shouldUpdate()));

    // A kept copy from an earlier start beats the default.
    localStore().setByKey(keptVersionKey, QStringLiteral(" 1.3.0 "));
    // The kept copy is handed out as stored, blanks included; they go only when the required
    // version is resolved.
    EXPECT_EQ(AppVersion::persistedRequiredVersion(), " 1.3.0 ");
    EXPECT_EQ(AppVersion::requiredVersionFromRemote(), "1.3.0");
    // The configuration was not started again, so the kept copy counts as soon as it is in the
    // store.
    EXPECT_TRUE(runTask(AppVersion::shouldUpdate()));

    // A value of the wrong type reads as absent.
    localStore().setByKey(keptVersionKey, 5);
    EXPECT_EQ(AppVersion::persistedRequiredVersion(), std::nullopt);
}

TEST_F(AppVersionConfigTest, ServerValueWinsAndIsKeptForTheNextStart)
{
    // Had this kept 3.0.0 won, 1.2.0 would be outdated; the server's lower 1.1.0 must beat it and
    // leave nothing to update.
    localStore().setByKey(keptVersionKey, QStringLiteral("3.0.0"));
    initConfig({{"appVersionWindows", "1.1.0"}, {"appDownloadUrlWindows", " https://dl.example.com/setup.exe "}});
    EXPECT_EQ(AppVersion::requiredVersionFromRemote(), "1.1.0");
    // The server's value has replaced the kept 3.0.0, so a later start without a server answer
    // would go by 1.1.0.
    EXPECT_EQ(AppVersion::persistedRequiredVersion(), "1.1.0");
    EXPECT_FALSE(runTask(AppVersion::shouldUpdate()));
    EXPECT_EQ(AppVersion::downloadUrlFromRemote(), "https://dl.example.com/setup.exe");
}

TEST_F(AppVersionConfigTest, CurrentVersionIsTheApplicationVersionOrTheBuiltInOne)
{
    EXPECT_EQ(runTask(AppVersion::currentVersion()), "1.2.0");
    QCoreApplication::setApplicationVersion(QString());
    EXPECT_EQ(runTask(AppVersion::currentVersion()), AppVersion::buildVersion());
    // The built-in version is a real one: a program without it would always
    // count as outdated.
    EXPECT_GT(AppVersion::parseVersion(AppVersion::buildVersion()), ParsedAppVersion{});
}
