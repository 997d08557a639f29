#include "app/ai/composer/ai_live_sign_in_boot_helper.h"
#include "app/ai/composer/ai_reference_design_extract_helper.h"
#include "tests/fixtures/task_runner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

const QString kBootWithSignIn = QStringLiteral(
    "class InitAppHelper {\n"
    "  // goToSignInView is the template's choice\n"
    "  Future<void> _routeByAppState(AppState state) async {\n"
    "    if (state.signedOut) {\n"
    "      goToSignInView(); // signed-out users\n"
    "      return;\n"
    "    }\n"
    "    goToHomeView();\n"
    "  }\n"
    "\n"
    "  void goToSignInView() => nav.push(SignInView());\n"
    "}\n");

const QString kBootCommentOnly = QStringLiteral(
    "class InitAppHelper {\n"
    "  Future<void> _routeByAppState(AppState state) async {\n"
    "    // goToSignInView(); disabled\n"
    "    goToHomeView();\n"
    "  }\n"
    "  void goToSignInView() => nav.push(SignInView());\n"
    "}\n");

const QString kTemplateView = QStringLiteral("Text('Sign In with Google'), Text('Play as Guest')");
const QString kCustomView = QStringLiteral("Text('Welcome back, chef'), Text('Sign In with Google')");

class AiLiveSignInBootHelperTest : public ::testing::Test {
protected:

    QString project(const QString &name, const std::optional<QString> &init, const std::optional<QString> &view)
    {
        const QString root = m_dir.filePath(name);
        if (init)
            put(root + QStringLiteral("/") + AiLiveSignInBootHelper::kInitAppHelperPath, *init);
        if (view)
            put(root + QStringLiteral("/") + AiLiveSignInBootHelper::kSignInViewPath, *view);
        QDir().mkpath(root);
        return root;
    }
    static void put(const QString &file, const QString &text)
    {
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text.toUtf8());
    }
    static QString initOf(const QString &root)
    {
        return AiLiveSignInBootHelper::readInitAppHelperSync(root).value_or(QString());
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(AiLiveSignInBootHelperTest, OnlyTheRoutingSliceIsRewritten)
{
    EXPECT_TRUE(AiLiveSignInBootHelper::liveBootRoutesToSignIn(kBootWithSignIn));
    EXPECT_FALSE(AiLiveSignInBootHelper::liveBootRoutesToSignIn(kBootCommentOnly));
    EXPECT_FALSE(AiLiveSignInBootHelper::liveBootRoutesToSignIn(QStringLiteral("goToSignInView();")));
    EXPECT_EQ(AiLiveSignInBootHelper::unhookLiveSignInBoot(QStringLiteral("goToSignInView();")),
              QStringLiteral("goToSignInView();"));

    const QString root = project(QStringLiteral("template"), kBootWithSignIn, kTemplateView);
    EXPECT_TRUE(runTask(AiLiveSignInBootHelper::applyIfNeeded(root, QStringLiteral("flutter_game"))));
    QString expected = kBootWithSignIn;
    expected.replace(QStringLiteral("      goToSignInView(); // signed-out users"),
                     QStringLiteral("      goToHomeView(); // signed-out users"));
    EXPECT_EQ(initOf(root), expected);
    // Done once; nothing left to change.
    EXPECT_FALSE(runTask(AiLiveSignInBootHelper::applyIfNeeded(root, QStringLiteral("flutter_game"))));

    const QString commented = project(QStringLiteral("comment"), kBootCommentOnly, kTemplateView);
    EXPECT_FALSE(runTask(AiLiveSignInBootHelper::applyIfNeeded(commented, QStringLiteral("flutter_app"),
                                                               QStringLiteral("why do I still have a sign in screen"))));
    EXPECT_EQ(initOf(commented), kBootCommentOnly);
}

TEST_F(AiLiveSignInBootHelperTest, SliceEndsAtTheNextMemberOrAfterFourThousandCharacters)
{
    EXPECT_EQ(AiLiveSignInBootHelper::routeByAppStateSlice(kBootWithSignIn),
              kBootWithSignIn.mid(kBootWithSignIn.indexOf(QStringLiteral("_routeByAppState")),
                                  kBootWithSignIn.indexOf(QStringLiteral("\n  void goToSignInView"))
                                      - kBootWithSignIn.indexOf(QStringLiteral("_routeByAppState"))));
    const QString longTail = QStringLiteral("_routeByAppState() {") + QString(5000, QLatin1Char('x'));
    EXPECT_EQ(AiLiveSignInBootHelper::routeByAppStateSlice(longTail).size(), 4000);
    EXPECT_EQ(AiLiveSignInBootHelper::routeByAppStateSlice(QStringLiteral("x _routeByAppState {}")),
              QStringLiteral("_routeByAppState {}"));
    EXPECT_TRUE(AiLiveSignInBootHelper::routeByAppStateSlice(QStringLiteral("no routing")).isEmpty());
}

TEST_F(AiLiveSignInBootHelperTest, ACustomisedSignInViewIsTheProductUnlessTheUserHidesIt)
{
    const QString root = project(QStringLiteral("custom"), kBootWithSignIn, kCustomView);
    EXPECT_FALSE(runTask(AiLiveSignInBootHelper::applyIfNeeded(root, QStringLiteral("flutter_app"))));
    EXPECT_EQ(initOf(root), kBootWithSignIn);
    EXPECT_FALSE(AiLiveSignInBootHelper::isLeftoverTemplateLiveBoot(root));
    EXPECT_TRUE(runTask(AiLiveSignInBootHelper::applyIfNeeded(root, QStringLiteral("flutter_app"),
                                                              QStringLiteral("why do I still have a sign in screen"))));
    EXPECT_FALSE(AiLiveSignInBootHelper::liveBootRoutesToSignIn(initOf(root)));

    // Without a sign-in view at all, the boot is a leftover and is unhooked.
    const QString missing = project(QStringLiteral("missing"), kBootWithSignIn, std::nullopt);
    EXPECT_TRUE(AiLiveSignInBootHelper::isLeftoverTemplateLiveBoot(missing));
    EXPECT_TRUE(runTask(AiLiveSignInBootHelper::applyIfNeeded(missing, QStringLiteral("flutter_app"))));
}

TEST_F(AiLiveSignInBootHelperTest, AskingForLoginKeepsTheBootAndConfiguresLogin)
{
    const QString root = project(QStringLiteral("login"), kBootWithSignIn, kTemplateView);
    const QString ask = QStringLiteral("Add a login screen");
    EXPECT_TRUE(AiLiveSignInBootHelper::userAskedToCreateSignIn(ask));
    EXPECT_FALSE(runTask(AiLiveSignInBootHelper::applyIfNeeded(root, QStringLiteral("flutter_app"), ask)));
    EXPECT_EQ(initOf(root), kBootWithSignIn);
    EXPECT_TRUE(AiLiveSignInBootHelper::shouldConfigureLogin(root, QStringLiteral("flutter_app"), ask));
    EXPECT_FALSE(AiLiveSignInBootHelper::shouldConfigureLogin(root, QStringLiteral("web_basic"), ask));
    // A leftover template boot without a request does not configure login.
    EXPECT_FALSE(AiLiveSignInBootHelper::shouldConfigureLogin(root, QStringLiteral("flutter_app"), QString()));
    // A customised sign-in that boots live does.
    const QString custom = project(QStringLiteral("custom-login"), kBootWithSignIn, kCustomView);
    EXPECT_TRUE(AiLiveSignInBootHelper::shouldConfigureLogin(custom, QStringLiteral("flutter_app"), QString()));

    put(root + QStringLiteral("/firebase.json"), QStringLiteral(R"({"auth":{"providers":{"google":true}}})"));
    EXPECT_TRUE(AiLiveSignInBootHelper::loginAlreadyConfigured(root));
    EXPECT_FALSE(AiLiveSignInBootHelper::shouldConfigureLogin(root, QStringLiteral("flutter_app"), ask));
    EXPECT_FALSE(AiLiveSignInBootHelper::loginAlreadyConfigured(QStringLiteral("  ")));
}

TEST_F(AiLiveSignInBootHelperTest, WebProjectsAndBlankRootsAreNeverTouched)
{
    const QString root = project(QStringLiteral("web"), kBootWithSignIn, kTemplateView);
    for (const char *prompt : {"", "remove this view", "why do I still have a sign in screen"}) {
        EXPECT_FALSE(runTask(AiLiveSignInBootHelper::applyIfNeeded(root, QStringLiteral("web_premium"),
                                                                   QString::fromUtf8(prompt))));
    }
    EXPECT_EQ(initOf(root), kBootWithSignIn);
    EXPECT_FALSE(runTask(AiLiveSignInBootHelper::applyIfNeeded(QStringLiteral(" "), QStringLiteral("flutter_app"))));
    EXPECT_FALSE(AiLiveSignInBootHelper::readInitAppHelperSync(QStringLiteral(" ")).has_value());
}

TEST(AiLiveSignInBootPromptTest, HideAndCreateTests)
{
    const struct {
        const char *prompt;
        bool hide;
        bool create;
    } cases[] = {
        {"why do I still have a sign in screen", true, false},
        {"Remove the guest button", true, false},
        {"please remove this view", true, false},
        {"I don't want the log-in page", true, false},
        {"add a login screen", false, true},
        {"players need accounts", false, true},
        {"show the sign-in view", false, true},
        {"make the home screen blue", false, false},
        {"remove the banner", false, false},
        {"   ", false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.prompt);
        EXPECT_EQ(AiLiveSignInBootHelper::userAskedToHideSignIn(QString::fromUtf8(c.prompt)), c.hide);
        EXPECT_EQ(AiLiveSignInBootHelper::userAskedToCreateSignIn(QString::fromUtf8(c.prompt)), c.create);
    }
    EXPECT_TRUE(AiLiveSignInBootHelper::isStockLeftoverSignInChrome(QStringLiteral("Sign In with Google / Continue as Guest")));
    EXPECT_FALSE(AiLiveSignInBootHelper::isStockLeftoverSignInChrome(QStringLiteral("Sign In with Google")));
}

TEST(AiReferenceDesignExtractHelperTest, AsksForAReferenceOnlyWithoutImages)
{
    EXPECT_TRUE(AiReferenceDesignExtractHelper::needsReferenceAsk(0, QStringLiteral("Make the home page like this")));
    EXPECT_FALSE(AiReferenceDesignExtractHelper::needsReferenceAsk(1, QStringLiteral("Make the home page like this")));
    EXPECT_TRUE(AiReferenceDesignExtractHelper::needsReferenceAsk(0, QStringLiteral("I LIKE THIS idea, add settings")));
    EXPECT_FALSE(AiReferenceDesignExtractHelper::needsReferenceAsk(0, QStringLiteral("make it unlike this")));
    EXPECT_FALSE(AiReferenceDesignExtractHelper::needsReferenceAsk(0, QStringLiteral("add a settings page")));
}

TEST(AiReferenceDesignExtractHelperTest, WritesTheBriefPromptAndTheBindingSection)
{
    EXPECT_EQ(AiReferenceDesignExtractHelper::extractUserPrompt(1, QStringLiteral("  Redo the hero \n")),
              QStringLiteral("## User request\nRedo the hero\n\n## Attachments\n1 image(s) are on this turn (the coding "
                             "agent can see the pixels).\nDraft the markdown design brief now.\n"));
    const QString instruction = QStringLiteral(
        "BEFORE any Write / StrReplace: write a `## Design brief` covering `visual_direction`, `design_tokens`, "
        "`layout`, `signature`, and `anti_clone` from those pixels. Then implement that brief.");
    ASSERT_EQ(instruction.size(), 188);
    EXPECT_EQ(AiReferenceDesignExtractHelper::imageBindingOverlay(1, QStringLiteral("  \n ")),
              QStringLiteral("## Binding — reference images\nThe user attached 1 reference image (also in this SDK "
                             "`images` field).\n")
                  + instruction);
    EXPECT_EQ(AiReferenceDesignExtractHelper::imageBindingOverlay(3, QStringLiteral(" ## Palette\nink ")),
              QStringLiteral("## Binding — reference images\nThe user attached 3 reference images (also in this SDK "
                             "`images` field).\n")
                  + instruction
                  + QStringLiteral("\n\n## Seeded design brief (refine from the attached images)\n## Palette\nink"));
}
