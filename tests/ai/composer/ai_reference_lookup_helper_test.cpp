#include "app/ai/composer/ai_reference_lookup_helper.h"
#include "tests/ai/qstring_printer.h"
#include "tests/fixtures/scoped_env.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// The JSON object between the question block's fences.
QJsonObject lookupQuestionBlock(const QString &markup)
{
    const QString opener = QStringLiteral("```orvane-question\n");
    const qsizetype start = markup.indexOf(opener);
    const qsizetype end = markup.indexOf(QStringLiteral("\n```"), start + opener.size());
    if (start < 0 || end < 0)
        return {};
    return QJsonDocument::fromJson(markup.mid(start + opener.size(), end - start - opener.size()).toUtf8()).object();
}

} // namespace

TEST(AiReferenceLookupHelperTest, DecidesWhenALookupRuns)
{
    struct Case {
        const char *message;
        QStringList chips;
        QStringList edited;
        QStringList history;
        bool runs;
    };
    const std::vector<Case> cases{
        {"do it like in dunlo", {}, {}, {}, true},
        {"make it like that screen", {}, {}, {}, false},
        {"make it like that screen", {}, {"lib/a.dart"}, {}, true},
        {"make it like that screen", {}, {}, {"earlier"}, true},
        {"see @lib/main.dart", {}, {}, {}, true},
        {"see lib/main.dart", {}, {}, {}, true},
        {"see main.dart", {}, {}, {}, false},
        {"hello", {" lib/x.dart "}, {}, {}, true},
        {"   ", {"lib/x.dart"}, {}, {}, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AiReferenceLookupHelper::shouldRunForMessage(c.chips, c.edited, c.history, c.message), c.runs)
            << c.message;
}

TEST(AiReferenceLookupHelperTest, SearchTermsFromTheMessageAndPaths)
{
    EXPECT_EQ(AiReferenceLookupHelper::extractSearchTerms({}, "fix the pluggin"),
              (QStringList{"fix", "pluggin", "plugin"}));
    EXPECT_TRUE(AiReferenceLookupHelper::extractSearchTerms({"dunlo"}, "do it like in dunlo").isEmpty());
    EXPECT_EQ(AiReferenceLookupHelper::extractSearchTerms({"dunlo"}, "Add Stripe checkout like dunlo's plug-in"),
              (QStringList{"stripe", "checkout", "plug-in", "plugin"}));
    EXPECT_EQ(AiReferenceLookupHelper::enrichSearchTerms({"stripe"}, {}, {"lib\\widgets\\card_view.dart"}),
              (QStringList{"stripe", "lib widgets card_view.dart", "card_view.dart"}));
}

TEST(AiReferenceLookupHelperTest, FindsMentionsBesideTheProjectAndUnderHome)
{
    QTemporaryDir parent;
    const QString root = parent.path() + "/dunlo";
    QDir().mkpath(root);
    QDir().mkpath(parent.path() + "/veltarra");
    QDir().mkpath(root + "/refs/quarry_comets");
    QDir().mkpath(parent.path() + "/home/Documents/Github/orvane_sales");
    ScopedEnv home("HOME", (parent.path() + "/home").toUtf8());

    // The own folder's name is no mention; a name right after a digit is found
    // by the second pass.
    auto mentions =
        AiReferenceLookupHelper::_detectMentions({}, root, "mirror dunlo, veltarra, 2orvane_sales and quarry_comets");
    ASSERT_EQ(mentions.size(), 3);
    EXPECT_EQ(mentions[0], (AiReferenceMention{"quarry_comets", root + "/refs/quarry_comets", true}));
    EXPECT_EQ(mentions[1], (AiReferenceMention{"veltarra", parent.path() + "/veltarra", true}));
    EXPECT_EQ(mentions[2],
              (AiReferenceMention{"orvane_sales", parent.path() + "/home/Documents/Github/orvane_sales", true}));
    // Four names: the first three in table order.
    mentions = AiReferenceLookupHelper::_detectMentions({}, parent.path() + "/other",
                                                        "veltarra dunlo quarry_comets lantern_moths");
    ASSERT_EQ(mentions.size(), 3);
    EXPECT_EQ(mentions[0], (AiReferenceMention{"lantern_moths", std::nullopt, false}));
    EXPECT_EQ(mentions[1].name, "quarry_comets");
    EXPECT_EQ(mentions[2], (AiReferenceMention{"dunlo", parent.path() + "/dunlo", true}));
    EXPECT_EQ(AiReferenceLookupHelper::resolveSiblingRoot({}, root, "orvane_sales"),
              parent.path() + "/home/Documents/Github/orvane_sales");
    {
        ScopedEnv blank("HOME", "  ");
        EXPECT_EQ(AiReferenceLookupHelper::resolveSiblingRoot({}, root, "orvane_sales"), std::nullopt);
    }
    // A cloud root searches only the dashboard's folders.
    EXPECT_EQ(AiReferenceLookupHelper::resolveSiblingRoot({{"Veltarra", parent.path() + "/veltarra"}}, "cloud://p1",
                                                          "veltarra"),
              parent.path() + "/veltarra");
    EXPECT_EQ(AiReferenceLookupHelper::resolveSiblingRoot({}, "cloud://p1", "veltarra"), std::nullopt);
}

TEST(AiReferenceLookupHelperTest, ASiblingDeclaringTheDependencyIsVerified)
{
    QTemporaryDir parent;
    const QString root = parent.path() + "/app";
    const QString sibling = parent.path() + "/dunlo";
    ASSERT_TRUE(writeTestFile(root + "/lib/main.dart", "void main() {}\n"));
    ASSERT_TRUE(writeTestFile(sibling + "/pubspec.yaml",
                "name: dunlo\ndependencies:\n  flutter:\n    sdk: flutter\n  flutter_stripe: ^10.0.0 # pay\n"
                "  firebase_analytics: any\ndev_dependencies:\n  lints: any\nflutter:\n  uses: true\n"));
    ASSERT_TRUE(writeTestFile(sibling + "/android/app/google-services.json", "{\"api_key\": \"stripe secret AIza\"}\n"));
    ASSERT_TRUE(
        writeTestFile(sibling + "/lib/pay.dart", "// Stripe checkout\nfinal key = 'token: \"abcdefghijk\"'; // stripe\n"));
    ScopedEnv home("HOME", parent.path().toUtf8());

    const auto result = AiReferenceLookupHelper::lookup({}, {}, {}, root, "add stripe checkout like dunlo");
    ASSERT_EQ(result.findings.size(), 1);
    const auto &findings = result.findings.constFirst();
    EXPECT_EQ(findings.dependencyHits, QStringList{"flutter_stripe"});
    EXPECT_EQ(findings.alternatives, QStringList{"firebase_analytics"});
    ASSERT_FALSE(findings.fileHits.isEmpty());
    EXPECT_EQ(findings.fileHits.constFirst(), "pubspec.yaml — flutter_stripe: ^10.0.0 # pay");
    EXPECT_TRUE(findings.missingTerms.isEmpty());
    EXPECT_FALSE(result.needsClarification);
    EXPECT_FALSE(result.clarificationMarkup.has_value());
    EXPECT_FALSE(result.promptSection.contains("google-services"));
    EXPECT_FALSE(result.promptSection.contains("AIza"));
    EXPECT_TRUE(result.promptSection.endsWith("Verified pattern present — mirror deps + init/wiring from the "
                                              "reference; do not invent a different feature from local name matches."));
    EXPECT_TRUE(result.promptSection.contains("- dunlo: RESOLVED at " + sibling));
}

TEST(AiReferenceLookupHelperTest, AMissingRepositoryAsksFirst)
{
    QTemporaryDir parent;
    const QString root = parent.path() + "/app";
    ASSERT_TRUE(writeTestFile(root + "/lib/main.dart", "void main() {}\n"));
    ScopedEnv home("HOME", parent.path().toUtf8());

    const auto result = AiReferenceLookupHelper::lookup({}, {}, {}, root, "do the onboarding like veltarra");
    ASSERT_TRUE(result.needsClarification);
    EXPECT_EQ(result.clarificationPrompt,
              "I checked veltarra for \"onboarding\" and it doesn't look like a match. What should I mirror?");
    const QString markup = *result.clarificationMarkup;
    EXPECT_TRUE(markup.contains("\n- Could not find \"veltarra\" as a sibling / linked folder on disk.\n"));
    const QJsonObject block = lookupQuestionBlock(markup);
    EXPECT_EQ(block.value("id").toString(), "reference_lookup_clarify");
    const auto options = block.value("options").toArray();
    ASSERT_EQ(options.size(), 2);
    EXPECT_EQ(options[0].toObject().value("id").toString(), "as_typed");
    EXPECT_TRUE(options[0].toObject().value("recommended").toBool());
    EXPECT_EQ(options[1].toObject().value("id").toString(), "other");
    EXPECT_FALSE(options[1].toObject().contains("recommended"));
    EXPECT_TRUE(result.promptSection.contains("- veltarra: NOT FOUND on disk (checked sibling / refs / linked projects)"));
    EXPECT_TRUE(result.promptSection.endsWith("CLARIFICATION REQUIRED — emit ```orvane-question``` and WAIT. Do not "
                                              "edit files until the user confirms."));
}

TEST(AiReferenceLookupHelperTest, OptionTextsStayInsideAnIntactQuestionBlock)
{
    const QString anchor = QStringLiteral("lib/a.dart — say \"hi\\there\"\tnow ``` end");
    const AiReferenceRepoFindings findings{"dunlo", {}, {}, {"my-pkg", "my_pkg", "sentry_flutter"}, {"hello"}};
    const auto [markup, options, question] = AiReferenceLookupHelper::_buildClarification(
        {findings}, {anchor}, {AiReferenceMention{"dunlo", QStringLiteral("/x/dunlo"), true}}, {"hello"});
    ASSERT_EQ(options.size(), 5);
    EXPECT_EQ(options[0], (AiReferenceClarificationOption{"alt_my_pkg", "my-pkg", "Mirror my-pkg from dunlo", true}));
    EXPECT_EQ(options[1].id, "alt_sentry_flutter");
    EXPECT_EQ(options[2].id, "local_anchor");
    EXPECT_FALSE(options[3].recommended);
    // Only the closing fence carries three backticks.
    EXPECT_EQ(markup.count("```"), 2);
    const QJsonObject block = lookupQuestionBlock(markup);
    const auto parsed = block.value("options").toArray();
    ASSERT_EQ(parsed.size(), 5);
    EXPECT_EQ(parsed[2].toObject().value("description").toString(), anchor);
    EXPECT_FALSE(block.value("multiSelect").toBool(true));
    EXPECT_TRUE(block.value("allowCustom").toBool());
    EXPECT_EQ(AiReferenceLookupHelper::_jsonString("a`b\x01"), "\"a\\u0060b\\u0001\"");
}

TEST(AiReferenceLookupHelperTest, DependencyNamesEditDistanceAndLines)
{
    QTemporaryDir repo;
    ASSERT_TRUE(writeTestFile(repo.path() + "/package.json",
                "{\n  \"name\": \"web\",\n  \"scripts\": {\"build-prod\": \"next build\"},\n  \"dependencies\": {\n"
                "    \"react\": \"18\", \"react-dom\": \"18\", \"@scope/pkg\": \"1\", \"Upper-Case\": \"1\"\n  }\n}\n"));
    EXPECT_EQ(AiReferenceLookupHelper::_readDependencyNames(repo.path()),
              (QStringList{"build-prod", "react-dom", "@scope/pkg"}));
    EXPECT_EQ(AiReferenceLookupHelper::_primaryToken("firebase_analytics"), "firebase");
    EXPECT_EQ(AiReferenceLookupHelper::_primaryToken("@react-native-async-storage/async-storage"), "react");
    EXPECT_EQ(AiReferenceLookupHelper::_editDistance("ads", "adz"), 1);
    EXPECT_EQ(AiReferenceLookupHelper::_editDistance("a", "abc"), 2);
    EXPECT_EQ(AiReferenceLookupHelper::_editDistance("", "abc"), 3);
    EXPECT_EQ(AiReferenceLookupHelper::_firstMatchingLine("x\n  " + QString(200, 'k') + "\n", "k"),
              QString(117, 'k') + "...");
    EXPECT_EQ(AiReferenceLookupHelper::_firstMatchingLine(QString(120, 'k'), "K"), QString(120, 'k'));
    EXPECT_EQ(AiReferenceLookupHelper::_firstMatchingLine("abc", "z"), std::nullopt);
}

TEST(AiReferenceLookupHelperTest, WalkSkipsBuildFoldersLinksAndBadBytes)
{
    QTemporaryDir parent;
    const QString root = parent.path() + "/app";
    const QString sibling = parent.path() + "/dunlo";
    ASSERT_TRUE(writeTestFile(sibling + "/lib/build/gen.dart", "widget gen\n"));
    ASSERT_TRUE(writeTestFile(sibling + "/lib/a_bad.dart", QByteArray("widget \xff\xfe bad\n")));
    ASSERT_TRUE(writeTestFile(sibling + "/lib/z_good.dart", "final widget = 1;\n"));
    ASSERT_TRUE(writeTestFile(root + "/lib/main.dart", "// widget here\n"));
    ASSERT_TRUE(writeTestFile(root + "/lib/dunlo_copy/.env", "widget=1\n"));
    ASSERT_TRUE(QFile::link(sibling + "/lib", root + "/lib/linked"));
    ScopedEnv home("HOME", parent.path().toUtf8());

    const auto result = AiReferenceLookupHelper::lookup({}, {}, {}, root, "the widget from dunlo");
    ASSERT_EQ(result.findings.size(), 1);
    EXPECT_EQ(result.findings[0].fileHits, QStringList{"lib/z_good.dart — final widget = 1;"});
    EXPECT_EQ(result.localAnchors, QStringList{"lib/main.dart — // widget here"});
}
