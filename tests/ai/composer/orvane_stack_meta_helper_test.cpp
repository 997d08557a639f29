/*
 * Checks how a project folder and type id become stack metadata, how that is written to
 * .orvane/stack-meta.json, and which agent instructions follow from it. The usual path is resolve,
 * then write as a task driven by runTask, then a byte comparison of the file. Several tests build
 * the metadata by hand to check overlays without touching a folder. The overlay checks look for
 * key phrases in order, so wording between them may change freely. The write tests also fix where
 * nothing may be written: cloud or blank roots, and links in place of the folder or file.
 */
#include "app/ai/composer/orvane_stack_meta_helper.h"
#include "app/core/errors.h"
#include "tests/fixtures/task_runner.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// GoogleTest creates a new fixture object for each test, so m_dir starts empty every time and is
// removed with the fixture.
class OrvaneStackMetaHelperTest : public ::testing::Test {
protected:
    QString folder(const QString &name) const
    {
        QDir().mkpath(m_dir.filePath(name));
        return m_dir.filePath(name);
    }
    // A failed ASSERT here leaves only this helper, not the calling test, and it compiles only in
    // a function that returns void. The parent folders are made first because QFile does not
    // create them.
    static void put(const QString &file, const QByteArray &content)
    {
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(content);
    }
    // A file that cannot be opened reads as empty, so a missing file fails a comparison with
    // expected content instead of stopping the test.
    static QByteArray read(const QString &file)
    {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
};

// Each piece must appear, in this order.
void expectInOrder(const QString &text, const QStringList &pieces)
{
    // The search resumes behind the last match, so a phrase listed twice must occur twice. For the
    // text "a b" and the pieces "b", "a", "b" is found at 2, the search goes on from 3 and "a" is
    // reported. A missing piece leaves the position alone, so later pieces are still checked.
    qsizetype from = 0;
    for (const QString &piece : pieces) {
        const qsizetype at = text.indexOf(piece, from);
        EXPECT_GE(at, 0) << "missing or out of order: " << piece.toStdString();
        if (at >= 0)
            from = at + piece.size();
    }
}

} // namespace

TEST_F(OrvaneStackMetaHelperTest, WritesTheCompactMetadataOfAFlutterGame)
{
    const QString root = folder(QStringLiteral("game"));
    // The 3D type keeps its own id but shares the stack "flutter_game" with the plain game.
    const OrvaneStackMetaModel meta = OrvaneStackMetaHelper::resolve(root, QStringLiteral("flutter_game_3d"));
    EXPECT_FALSE(meta.webFlavor.has_value());
    runTask(OrvaneStackMetaHelper::write(meta, root));
    // The bytes are compared exactly: key order, no spaces, one closing newline, and no webFlavor
    // key when the flavour is unset.
    EXPECT_EQ(read(root + QStringLiteral("/.orvane/stack-meta.json")),
              QByteArray(R"({"projectTypeId":"flutter_game_3d","stack":"flutter_game","verifyCommand":"dart analyze"})"
                         "\n"));
}

TEST_F(OrvaneStackMetaHelperTest, ResolvesWebFlavourFromTheFolder)
{
    const QString next = folder(QStringLiteral("next"));
    // Both the config file and the dependency are present, so this test does not tell which of
    // them alone would be enough.
    put(next + QStringLiteral("/next.config.mjs"), "export default {}\n");
    put(next + QStringLiteral("/package.json"), R"({"devDependencies":{"next":"14"}})");
    const QString plain = folder(QStringLiteral("plain"));

    // The order matters, since cases[0] and cases[1] are used again below. The folder counts as
    // well as the type: in the Next folder a game gets "web check + tsc" instead of "dart
    // analyze", yet still no flavour. A cloud root counts as static, and an unknown type falls
    // back to flutter_app.
    const struct {
        QString root;
        QString type;
        OrvaneStackMetaModel meta;
    } cases[] = {
        {next, "web_premium", {"web_premium", "web", "web check + next build", QStringLiteral("next")}},
        {plain, "web_basic", {"web_basic", "web", "web check", QStringLiteral("static")}},
        {QStringLiteral("cloud://p1"), "web_scroll", {"web_scroll", "web", "web check", QStringLiteral("static")}},
        {plain, "nonsense", {"flutter_app", "flutter_app", "dart analyze", std::nullopt}},
        {next, "flutter_game", {"flutter_game", "flutter_game", "web check + tsc", std::nullopt}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type.toStdString());
        EXPECT_EQ(OrvaneStackMetaHelper::resolve(c.root, c.type), c.meta);
    }
    // With a flavour set, webFlavor follows as the last key.
    runTask(OrvaneStackMetaHelper::write(cases[0].meta, next));
    EXPECT_EQ(read(next + QStringLiteral("/.orvane/stack-meta.json")),
              QByteArray(R"({"projectTypeId":"web_premium","stack":"web","verifyCommand":"web check + next build",)"
                         R"("webFlavor":"next"})"
                         "\n"));
    // Only the first line is compared; it joins a title for the project type with a label for the
    // flavour.
    const QString heading = OrvaneStackMetaHelper::webStackAgentOverlay(cases[1].meta).section(QLatin1Char('\n'), 0, 0);
    EXPECT_EQ(heading, QStringLiteral("## Basic Static Web stack (static HTML/CSS/JS)"));
    EXPECT_EQ(OrvaneStackMetaHelper::webStackAgentOverlay(cases[0].meta).section(QLatin1Char('\n'), 0, 0),
              QStringLiteral("## Premium Static Web stack (Next.js (App Router))"));
}

TEST_F(OrvaneStackMetaHelperTest, WritesNothingOutsideALocalProjectFolder)
{
    const OrvaneStackMetaModel meta = OrvaneStackMetaHelper::resolve(QString(), QStringLiteral("flutter_app"));
    // A cloud root completes without writing.
    runTask(OrvaneStackMetaHelper::write(meta, QStringLiteral("cloud://p1")));
    // Had the address been taken as a relative path, a folder named "cloud:" would now lie in the
    // working directory.
    EXPECT_FALSE(QDir(QStringLiteral("cloud:")).exists());
    runTask(OrvaneStackMetaHelper::write(meta, QStringLiteral("  ")));
    // A blank root would likewise resolve against the working directory, so that is where a stray
    // file would appear.
    EXPECT_FALSE(QFile::exists(QStringLiteral(".orvane/stack-meta.json")));

    // An ".orvane" link to a folder outside the project is left alone.
    const QString root = folder(QStringLiteral("linked"));
    const QString outside = folder(QStringLiteral("outside"));
    // The first argument is the target and the second the link, so .orvane inside the project
    // leads to the outside folder.
    ASSERT_TRUE(QFile::link(outside, root + QStringLiteral("/.orvane")));
    EXPECT_THROW(runTask(OrvaneStackMetaHelper::write(meta, root)), OrvaneError);
    // The exception alone is not enough: the empty folder shows that nothing was created through
    // the link before the refusal.
    EXPECT_TRUE(QDir(outside).isEmpty());

    // So is a link in the file's own place.
    const QString root2 = folder(QStringLiteral("filelink"));
    const QString victim = m_dir.filePath(QStringLiteral("victim.json"));
    put(victim, "keep");
    // The folder is a real one here, so the refusal can only come from the link at the file
    // itself.
    QDir().mkpath(root2 + QStringLiteral("/.orvane"));
    ASSERT_TRUE(QFile::link(victim, root2 + QStringLiteral("/.orvane/stack-meta.json")));
    EXPECT_THROW(runTask(OrvaneStackMetaHelper::write(meta, root2)), OrvaneError);
    EXPECT_EQ(read(victim), QByteArray("keep"));

    // A file where the folder should be is a file-system failure for the caller.
    const QString root3 = folder(QStringLiteral("blocked"));
    // A plain file takes the name .orvane, so the folder cannot be made. The caller sees the same
    // OrvaneError type as for links.
    put(root3 + QStringLiteral("/.orvane"), "not a folder");
    EXPECT_THROW(runTask(OrvaneStackMetaHelper::write(meta, root3)), OrvaneError);
}

TEST_F(OrvaneStackMetaHelperTest, OverlaysFollowTheStack)
{
    const OrvaneStackMetaModel web{"web_scroll", "web", "web check", QStringLiteral("static")};
    const OrvaneStackMetaModel app{"flutter_app", "flutter_app", "dart analyze", std::nullopt};
    // Yields one flag per overlay in a fixed order, which the expected lists below must follow.
    // The Firebase scope and Figma calls do not take the metadata, so their flags, the fourth and
    // fifth, are true for both stacks.
    const auto nonEmpty = [](const OrvaneStackMetaModel &meta) {
        return QList<bool>{!OrvaneStackMetaHelper::webStackAgentOverlay(meta).isEmpty(),
                           !OrvaneStackMetaHelper::flutterWorkspaceSdkAgentOverlay(meta).isEmpty(),
                           !OrvaneStackMetaHelper::flutterFirebaseAgentOverlay(meta).isEmpty(),
                           !OrvaneStackMetaHelper::firebaseProjectScopeOverlay(std::nullopt).isEmpty(),
                           !OrvaneStackMetaHelper::figmaAgentOverlay().isEmpty(),
                           !OrvaneStackMetaHelper::orvaneRezererIdeFeaturesOverlay(meta).isEmpty()};
    };
    EXPECT_EQ(nonEmpty(web), (QList<bool>{true, false, false, true, true, false}));
    EXPECT_EQ(nonEmpty(app), (QList<bool>{false, true, true, true, true, true}));

    const QString webOverlay = OrvaneStackMetaHelper::webStackAgentOverlay(web);
    // The text carries no blank space at either end, so separators are left to whoever joins the
    // overlays.
    EXPECT_EQ(webOverlay, webOverlay.trimmed());
    expectInOrder(webOverlay, {"## Cinematic Web stack (static HTML/CSS/JS)", "`orvane_verify`", "**`web check`**",
                               "47822", "npm install", "npm ci", "yarn install", "exit code 0"});
    expectInOrder(OrvaneStackMetaHelper::flutterWorkspaceSdkAgentOverlay(app),
                  {"## Flutter SDK on this workspace", "/cache/flutter", "/data/_orvane/flutter",
                   "$FLUTTER_ROOT/bin/flutter", "$FLUTTER_ROOT/bin/dart", "pubspec.yaml",
                   "/data/_orvane/cursor_sidecar", "python3 tool/author_glb.py"});
    // The closing "assets/logo/" is not satisfied by the icon path further up: it has to occur
    // again after the brand colours.
    expectInOrder(OrvaneStackMetaHelper::flutterFirebaseAgentOverlay(app),
                  {"## Firebase & integrations (binding — Flutter)", "`orvane-question`", "`orvane-firebase`",
                   "`orvane_configure_login`", "`orvane_firebase_storage_upload`", "`orvane_firebase_services`",
                   "`orvane_firebase_deploy`", "firestore.rules", "database.rules.json", "storage.rules",
                   "remoteconfig.template.json", "firestore.indexes.json", "`deployFunctions`",
                   "`deployFirestoreRulesAndIndexes`", "requires an index", "`orvane_ask`",
                   "assets/logo/app_icon.png", "Coming soon", "firestore_delete_database",
                   "firebase_update_environment", "`orvane_project_meta`", ".orvane/brand-identity.json",
                   "#F26623", "#F7951F", "#FBB03A", "assets/logo/"});
    expectInOrder(OrvaneStackMetaHelper::figmaAgentOverlay(),
                  {"## Figma (official MCP)", "`orvane-figma`", "Settings → Integrations", "FigJam",
                   "Code Connect", "personal access token", "Connect Figma"});
    // The last piece includes its closing backtick, so the longer name
    // `deployFirestoreRulesAndIndexes` would not match it.
    expectInOrder(OrvaneStackMetaHelper::orvaneRezererIdeFeaturesOverlay(app),
                  {"## Orvane Vivodur IDE",
                   "When the user asks about shipping, support, billing, or saving, name the toolbar button in one "
                   "sentence.",
                   "| Toolbar | When to mention |", "| Firebase |", "| Publish |", "| Support |",
                   "| Save / cloud sync |", "`orvane_configure_login`", "`deployFirestoreRules`"});
}

TEST_F(OrvaneStackMetaHelperTest, FirebaseScopeNamesTheBoundProjectOrTheUnlinkedRules)
{
    const QString heading = QStringLiteral("## Firebase project scope (binding — enforced)");
    // This text for a project without a binding is also the reference for the blank id below.
    const QString unlinked = OrvaneStackMetaHelper::firebaseProjectScopeOverlay(std::nullopt);
    expectInOrder(unlinked, {heading, "// orvane:firebase-start", "// orvane:firebase-end",
                             "// orvane:firebase-off | ", "lib/firebase_options.dart", "HomeView", "SignInView",
                             "remote/firebase/crud_*.dart", "lib/view/sign_in_view.dart", "# FireBase"});
    // The id alone decides whether a project is bound: a blank one counts as unlinked even though
    // the name "Shop" is set.
    EXPECT_EQ(OrvaneStackMetaHelper::firebaseProjectScopeOverlay(IntegrationBindingModel{"  ", QStringLiteral("Shop")}),
              unlinked);

    // The id is trimmed before it is quoted, and a blank name is dropped, leaving just the id in
    // backticks.
    const QString idOnly =
        OrvaneStackMetaHelper::firebaseProjectScopeOverlay(IntegrationBindingModel{" shop-123 ", QStringLiteral("  ")});
    EXPECT_TRUE(idOnly.contains(QStringLiteral("**Bound Firebase project:** `shop-123` is"))) << idOnly.toStdString();
    expectInOrder(idOnly, {heading, "FIREBASE_PROJECT", "firebase_list_projects", "firebase_options.dart",
                           ".firebaserc"});
    // With a name present, the trimmed name comes first and the id moves into brackets.
    const QString named =
        OrvaneStackMetaHelper::firebaseProjectScopeOverlay(IntegrationBindingModel{"shop-123", QStringLiteral(" Shop ")});
    EXPECT_TRUE(named.contains(QStringLiteral("**Bound Firebase project:** Shop (`shop-123`) is")))
        << named.toStdString();
}
