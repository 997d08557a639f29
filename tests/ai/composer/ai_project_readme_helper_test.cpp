#include "app/ai/composer/ai_greenfield_web_plan_helper.h"
#include "app/ai/composer/ai_project_readme_helper.h"
#include "tests/fixtures/task_runner.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

QByteArray readBytes(const QString &file)
{
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

void writeBytes(const QString &file, const QByteArray &content)
{
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(content);
}

} // namespace

TEST(AiProjectReadmeHelperTest, ReplacesOnlyBlankOrStockReadmes)
{
    QTemporaryDir dir;
    const QString readme = dir.filePath(QStringLiteral("README.md"));
    const struct {
        QByteArray existing;
        bool replaced;
    } cases[] = {
        {"   \n\t", true},
        {"# shop\n\nA new Flutter project.\n", true},
        {"See the Flutter getting started notes", true},
        {"Help: [docs](https://docs.flutter.dev/get-started/codelab)", true},
        {"# My shop\n\nMy own notes.\n", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.existing.toStdString());
        writeBytes(readme, c.existing);
        EXPECT_EQ(runTask(AiProjectReadmeHelper::ensureOnDisk("shop", "Shop", dir.path(), "flutter_app")), c.replaced);
        EXPECT_EQ(readBytes(readme) == c.existing, !c.replaced);
    }
    QFile::remove(readme);
    EXPECT_TRUE(runTask(AiProjectReadmeHelper::ensureOnDisk("shop", "Shop", dir.path() + "\\", "flutter_app")));
    EXPECT_EQ(readBytes(readme), AiProjectReadmeHelper::scaffoldContent("Shop", "flutter_app", "shop").toUtf8());
    EXPECT_FALSE(runTask(AiProjectReadmeHelper::ensureOnDisk("shop", "Shop", "  ", "flutter_app")));
    EXPECT_FALSE(runTask(AiProjectReadmeHelper::ensureOnDisk("shop", "Shop", "cloud://p1", "flutter_app")));
}

TEST(AiProjectReadmeHelperTest, NeverWritesThroughALinkOutOfTheProject)
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("project"));
    QDir().mkpath(root);
    const QString outside = dir.filePath(QStringLiteral("elsewhere.md"));
    writeBytes(outside, "");
    ASSERT_TRUE(QFile::link(outside, root + QStringLiteral("/README.md")));
    EXPECT_FALSE(runTask(AiProjectReadmeHelper::ensureOnDisk("", "P", root, "web_basic")));
    EXPECT_TRUE(readBytes(outside).isEmpty());

    // An unreadable old readme reaches the caller.
    const QString locked = dir.filePath(QStringLiteral("locked"));
    QDir().mkpath(locked);
    writeBytes(locked + QStringLiteral("/README.md"), "mine");
    QFile::setPermissions(locked + QStringLiteral("/README.md"), QFileDevice::Permissions());
    // Permissions do not hold back a superuser; the case only runs where they do.
    if (!QFile(locked + QStringLiteral("/README.md")).open(QIODevice::ReadOnly)) {
        EXPECT_ANY_THROW(runTask(AiProjectReadmeHelper::ensureOnDisk("", "P", locked, "web_basic")));
    }
}

TEST(AiProjectReadmeHelperTest, ScaffoldDescribesTheStack)
{
    const QString flutter = AiProjectReadmeHelper::scaffoldContent("  ", "flutter_game_3d", " ");
    EXPECT_TRUE(flutter.startsWith(QStringLiteral("# Project\n\nA Flutter 3D game built with Orvane Vivodur.\n\n")));
    EXPECT_TRUE(flutter.contains(QStringLiteral("## Tech stack\n\n- Flutter (Dart)\n- Firebase (Auth, Firestore, "
                                                "Remote Config — when configured)\n")));
    EXPECT_TRUE(AiProjectReadmeHelper::scaffoldContent("Shop", "flutter_app", "shop_app")
                    .contains(QStringLiteral("- Flutter (Dart) — package `shop_app`\n")));
    EXPECT_TRUE(flutter.contains(QStringLiteral("| `dart analyze` | Static analysis |")));
    EXPECT_TRUE(flutter.endsWith(QStringLiteral("---\n\n_This README is maintained automatically as the project "
                                                "evolves._\n")));

    const QString web = AiProjectReadmeHelper::scaffoldContent("Site", "web_scroll");
    EXPECT_TRUE(web.startsWith(QStringLiteral("# Site\n\nA cinematic scroll-world website built with Orvane Vivodur.")));
    EXPECT_TRUE(web.contains(QStringLiteral("- GSAP (overlay chrome) + scroll-scrub engine (`public/js/scrub-engine.js`)")));
    EXPECT_TRUE(web.contains(QStringLiteral("Production build:\n\n```bash\nnpm run build\n```")));
    EXPECT_TRUE(AiProjectReadmeHelper::scaffoldContent("Site", "web_basic")
                    .contains(QStringLiteral("A marketing website built with")));
    EXPECT_TRUE(AiProjectReadmeHelper::scaffoldContent("Site", "web_premium")
                    .contains(QStringLiteral("- GSAP motion (`lib/motion.ts`, `components/MotionRoot.tsx`)")));
    EXPECT_TRUE(AiProjectReadmeHelper::scaffoldContent("App", "whatever").contains(QStringLiteral("A Flutter app built")));
}

TEST(AiGreenfieldWebPlanHelperTest, ChunksOnlyNewWebsiteBuildsInAlmostEmptyWebProjects)
{
    const struct {
        int files;
        const char *type;
        const char *message;
        bool chunk;
    } cases[] = {
        {6, "web_basic", "Build a website for my bakery", true},
        {7, "web_basic", "Build a website for my bakery", false},
        {0, "web_premium", "please DESIGN a portfolio", true},
        {0, "web_premium", "fix the site header", false},
        {0, "web_premium", "make the landing", true},
        {0, "flutter_app", "build a website", false},
        {0, "web_scroll", "rebuild my website", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(AiGreenfieldWebPlanHelper::shouldChunkPlan(c.files, c.type, c.message), c.chunk);
    }
}

TEST(AiGreenfieldWebPlanHelperTest, PlanFollowsTheVariantOfTheType)
{
    const AiTurnPlan basic = AiGreenfieldWebPlanHelper::phasedPlan("web_basic", "   ");
    EXPECT_EQ(basic.goal, QStringLiteral("Ship a Basic Static Web site"));
    EXPECT_EQ(basic.intent, AiTurnIntent::scaffold);
    EXPECT_TRUE(basic.files.isEmpty());
    EXPECT_TRUE(basic.skills.isEmpty());
    EXPECT_TRUE(basic.designBriefRequired);
    EXPECT_EQ(basic.source, AiTurnPlanSource::deterministicFallback);
    EXPECT_EQ(basic.reason, QStringLiteral("Greenfield Basic Web — light reveals"));
    EXPECT_EQ(basic.todo,
              (QStringList{"Replace the blank canvas with the site the user asked for",
                           "Keep Next.js structure (`app/`, `components/`, `public/`)",
                           "Ship light GSAP reveals only (data-reveal). Do not add pin/hscroll/stack or a scroll-world",
                           "Write root DESIGN.md with this project's Identity DNA so the design stays unique inside "
                           "this type",
                           "Verify — web check", "Confirm site preview is healthy and orvane_verify is clean"}));
    EXPECT_EQ(basic.acceptance,
              (QStringList{"Homepage renders in site preview without errors", "Verify — web check",
                           "Blank canvas marker removed",
                           "Light GSAP reveals only — no pin/hscroll/stack or scroll-world",
                           "Unique signature + anti_clone + Identity DNA; not a template or another project's skin"}));

    const AiTurnPlan scroll = AiGreenfieldWebPlanHelper::phasedPlan("web_scroll", "  Build my hotel site ");
    EXPECT_EQ(scroll.goal, QStringLiteral("Build my hotel site"));
    EXPECT_EQ(scroll.reason, QStringLiteral("Greenfield Cinematic Web — scroll-world type"));
    const AiTurnPlan premium = AiGreenfieldWebPlanHelper::phasedPlan("", "");
    EXPECT_EQ(premium.goal, QStringLiteral("Ship a Premium Static Web site"));
    EXPECT_EQ(premium.acceptance.at(3),
              QStringLiteral("Cinematic GSAP (pin/hscroll/stack + throughline) — not Basic fade-up-only"));
}
