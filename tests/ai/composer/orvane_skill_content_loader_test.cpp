/*
 * Runs the skill content loader against an in-memory cloud and a fake clock, so failed loads
 * finish without real waiting. A load is started with observe, gets to run in processEvents, and
 * reaches its final failure when the clock is advanced. Environment variables decide whether
 * publishing mode is on and where the home folder lies, and they are set before the loader is
 * built. The last test covers the project loader, whose loaded project is static state that
 * outlives a single test.
 */
#include "app/ai/composer/orvane_skill_content_loader.h"
#include "app/core/errors.h"
#include "tests/ai/qstring_printer.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/scoped_env.h"
#include "tests/fixtures/task_runner.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// Stands in for the cloud. A path is noted in asked before the lookup, so misses count as requests
// too. The callable from function() holds a pointer to this object, which must outlive the loader;
// the tests declare it first so that it is destroyed after the loader.
struct CountingDownload {
    QHash<QString, QByteArray> objects;
    QStringList asked;
    OrvaneSkillContentLoader::Download function()
    {
        return [this](QString path) -> QCoro::Task<std::optional<QByteArray>> {
            asked << path;
            if (!objects.contains(path))
                co_return std::nullopt;
            co_return objects.value(path);
        };
    }
};

// The pointer must not be null, because rethrowing a null exception_ptr is undefined. A foreign
// exception turns into "other", which shows up as a failed comparison instead of escaping the
// test.
QString loaderFailure(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const OrvaneError &e) {
        return e.message();
    } catch (...) {
        return QStringLiteral("other");
    }
}

} // namespace

TEST(OrvaneSkillContentLoaderTest, PathMapping)
{
    EXPECT_EQ(OrvaneSkillCloudPaths::normalizeAssetPath(" assets\\skills\\web\\SKILL.md "), "assets/skills/web/SKILL.md");
    EXPECT_EQ(OrvaneSkillCloudPaths::storagePathForAsset("assets/skills/web/SKILL.md"), "Skills/web/SKILL.md");
    EXPECT_EQ(OrvaneSkillCloudPaths::localRelativeForAsset("assets\\skills\\web\\SKILL.md "), "web/SKILL.md");
    EXPECT_TRUE(OrvaneSkillCloudPaths::isSkillAssetPath("assets/skills/x"));
    // The prefix has to end at a folder boundary: this path shares the text "assets/skills" but
    // names a different folder.
    EXPECT_FALSE(OrvaneSkillCloudPaths::isSkillAssetPath("assets/skillsx"));
    EXPECT_THROW(OrvaneSkillCloudPaths::localRelativeForAsset("lib/a.md"), OrvaneError);
}

TEST(OrvaneSkillContentLoaderTest, WithoutPublishingModeNothingIsFetched)
{
    FakeClock clock;
    LogCapture logs;
    // "yes" does not switch publishing on, while "1" does in the tests below. The cloud holds the
    // object, so an empty asked list shows that the mode blocked the request.
    ScopedEnv mode("ORVANE_PUBLISH_TEMPLATES", "yes");
    CountingDownload cloud;
    cloud.objects.insert("Skills/web/SKILL.md", "cloud text");
    OrvaneSkillContentLoader loader(cloud.function());

    auto load = observe(loader.loadString("assets/skills/web/SKILL.md"));
    processEvents();
    // 749 + 1 = 750, so the two steps pin the exact moment at which the load gives up.
    clock.advance(749);
    EXPECT_FALSE(load->done);
    clock.advance(1);
    ASSERT_TRUE(load->done);
    ASSERT_TRUE(load->error);
    EXPECT_EQ(loaderFailure(load->error),
              "Orvane skill asset unavailable (not in RAM, cloud, or ~/Documents/Skills): assets/skills/web/SKILL.md");
    EXPECT_TRUE(cloud.asked.isEmpty());
    EXPECT_TRUE(logs.lines().isEmpty());
}

TEST(OrvaneSkillContentLoaderTest, PublishingModeCachesACloudOnlyAsset)
{
    FakeClock clock;
    QTemporaryDir home;
    ScopedEnv mode("ORVANE_PUBLISH_TEMPLATES", "1");
    // Moves ~/Documents/Skills into the temporary folder, so the developer's own files cannot
    // affect the result.
    ScopedEnv homeVar("HOME", home.path().toUtf8());
    CountingDownload cloud;
    cloud.objects.insert("Skills/test_only/cloud_doc.md", "cloud text");
    OrvaneSkillContentLoader loader(cloud.function());

    // Backslashes and the trailing space normalise to the path used by the second load, so both
    // share one cache entry and the cloud is asked once.
    auto first = observe(loader.loadString("assets\\skills\\test_only\\cloud_doc.md "));
    processEvents();
    ASSERT_TRUE(first->done);
    EXPECT_EQ(first->value, "cloud text");
    auto second = observe(loader.loadString("assets/skills/test_only/cloud_doc.md"));
    processEvents();
    EXPECT_EQ(second->value, "cloud text");
    EXPECT_EQ(cloud.asked, QStringList{"Skills/test_only/cloud_doc.md"});

    // The Documents mirror comes before the cloud; an empty file counts as missing.
    QDir().mkpath(home.path() + "/Documents/Skills/test_only");
    QFile mirror(home.path() + "/Documents/Skills/test_only/mirror.md");
    ASSERT_TRUE(mirror.open(QIODevice::WriteOnly));
    mirror.write("mirror text");
    mirror.close();
    auto mirrored = observe(loader.loadString("assets/skills/test_only/mirror.md"));
    processEvents();
    EXPECT_EQ(mirrored->value, "mirror text");

    QFile empty(home.path() + "/Documents/Skills/test_only/empty.md");
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    // Neither the mirror nor the cloud has content here, so the load runs through its full 750
    // delay. The failure must not leave a cache entry behind.
    auto none = observe(loader.loadString("assets/skills/test_only/empty.md"));
    processEvents();
    clock.advance(750);
    ASSERT_TRUE(none->done);
    EXPECT_TRUE(none->error);
    EXPECT_FALSE(loader.isCached("assets/skills/test_only/empty.md"));

    loader.clearCache();
    auto again = observe(loader.loadString("assets/skills/test_only/cloud_doc.md"));
    processEvents();
    EXPECT_EQ(again->value, "cloud text");
    // One request came before clearCache and one after it.
    EXPECT_EQ(cloud.asked.count("Skills/test_only/cloud_doc.md"), 2);
}

TEST(OrvaneSkillContentLoaderTest, APathOutsideTheSkillsFolderGivesUpOnce)
{
    FakeClock clock;
    LogCapture logs;
    ScopedEnv mode("ORVANE_PUBLISH_TEMPLATES", "1");
    OrvaneSkillContentLoader loader([](QString) -> QCoro::Task<std::optional<QByteArray>> { co_return std::nullopt; });

    auto load = observe(loader.loadString("lib/secret.md"));
    processEvents();
    clock.advance(750);
    ASSERT_TRUE(load->done);
    EXPECT_EQ(loaderFailure(load->error),
              "Orvane skill asset unavailable (not in RAM, cloud, or ~/Documents/Skills): lib/secret.md");
    // Three attempts are logged but only one final message, so a caller sees a single "giving up"
    // line per load.
    EXPECT_EQ(logs.count("OrvaneSkillContentLoader: attempt "), 3);
    EXPECT_EQ(logs.count("OrvaneSkillContentLoader: giving up on lib/secret.md — "), 1);
    EXPECT_TRUE(logs.contains("OrvaneSkillContentLoader: attempt 1/3 failed for lib/secret.md — "));
}

TEST(OrvaneSkillContentLoaderTest, EditorOpenMarksTheProjectLoaded)
{
    FakeClock clock;
    // Cleared at both ends because the loaded project id is static and would otherwise leak
    // between tests.
    OrvaneSkillProjectLoader::clearForClosedProject();
    EXPECT_EQ(OrvaneSkillProjectLoader::_skillIdsForProjectType("flutter_app"),
              (QStringList{"flutter_skill", "ux_ui_app_skill"}));
    auto opened = observe(OrvaneSkillProjectLoader::waitForEditorOpen(" p1 ", "flutter_app"));
    processEvents();
    EXPECT_EQ(opened->value, true);
    EXPECT_EQ(OrvaneSkillProjectLoader::loadedProjectId(), "p1");
    auto blank = observe(OrvaneSkillProjectLoader::waitForEditorOpen("  ", "flutter_app"));
    processEvents();
    EXPECT_EQ(blank->value, false);
    OrvaneSkillProjectLoader::clearForClosedProject();
    EXPECT_EQ(OrvaneSkillProjectLoader::loadedProjectId(), std::nullopt);
}
