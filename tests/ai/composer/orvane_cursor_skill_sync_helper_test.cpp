#include "app/ai/composer/orvane_cursor_skill_sync_helper.h"
#include "tests/ai/qstring_printer.h"
#include "tests/fixtures/scoped_env.h"
#include "tests/fixtures/log_capture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

TEST(OrvaneCursorSkillSyncHelperTest, LeakPathsAndTexts)
{
    struct Case {
        const char *path;
        bool leak;
    };
    const Case cases[] = {
        {".cursor/skills/Flutter-App-Skill/SKILL.md", true},
        {".cursor/skills/my-skill/SKILL.md", false},
        {".cursor/skills//ux_ui_app_skill", true},
        {".cursor/rules/orvane.mdc", true},
        {".cursor/rules/team.mdc", false},
        {".cursor\\AGENTS.md", true},
        {"assets/skills", true},
        {"assets/skills/web/x.md", true},
        {"assets/skillset/a.md", false},
        {"AGENTS.md", false},
        {"  ", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(OrvaneCursorSkillSyncHelper::isOrvaneLeakPath(QString::fromUtf8(c.path)), c.leak) << c.path;

    EXPECT_TRUE(OrvaneCursorSkillSyncHelper::_isOrvaneLeakText(
        QStringLiteral("  # Managed by Orvane Vivodur — do not edit by hand\nbody")));
    EXPECT_TRUE(OrvaneCursorSkillSyncHelper::_isOrvaneLeakText(QStringLiteral("Lock family `**product-scroll**`")));
    EXPECT_TRUE(OrvaneCursorSkillSyncHelper::_isOrvaneLeakText(QStringLiteral("run ORVANE_VERIFY after edits")));
    EXPECT_FALSE(OrvaneCursorSkillSyncHelper::_isOrvaneLeakText(QStringLiteral("run orvane_verifyx")));
    EXPECT_FALSE(OrvaneCursorSkillSyncHelper::_isOrvaneLeakText(QStringLiteral("  ")));
    EXPECT_TRUE(OrvaneCursorSkillSyncHelper::shouldHideLeakedSkill(QStringLiteral("brand"),
                                                                   QStringLiteral(".cursor/skills/brand/SKILL.md"),
                                                                   QStringLiteral("data-orvane-blank-canvas")));
    EXPECT_FALSE(OrvaneCursorSkillSyncHelper::shouldHideLeakedSkill(QStringLiteral("brand"),
                                                                    QStringLiteral(".cursor/skills/brand/SKILL.md")));
}

TEST(OrvaneCursorSkillSyncHelperTest, ScrubDeletesProvenLeaksAndMovesTheRestOut)
{
    QTemporaryDir project;
    const QString root = project.path();
    ASSERT_TRUE(writeTestFile(root + "/.cursor/skills/brand-kit/SKILL.md", "# Brand\n<div data-orvane-blank-canvas></div>\n"));
    ASSERT_TRUE(writeTestFile(root + "/.cursor/skills/brand-kit/assets/logo.svg", "<svg/>"));
    ASSERT_TRUE(writeTestFile(root + "/.cursor/skills/ux-ui-checklist/SKILL.md", "# My own checklist\n- contrast\n"));
    ASSERT_TRUE(writeTestFile(root + "/.cursor/skills/my-skill/SKILL.md", "# Mine\nrun orvane_verify\n"));
    ASSERT_TRUE(writeTestFile(root + "/.cursor/skills/team-notes/SKILL.md", "# Team\nplain\n"));
    ASSERT_TRUE(writeTestFile(root + "/AGENTS.md", "# Our agents\nBe kind.\n"));
    ASSERT_TRUE(writeTestFile(root + "/.cursor/AGENTS.md", "x\nManaged by Orvane Vivodur\n"));
    ASSERT_TRUE(writeTestFile(root + "/.cursor/rules/team.mdc", "# Managed by Orvane Vivodur — do not edit by hand\n"));
    ASSERT_TRUE(writeTestFile(root + "/.cursor/rules/orvane-core.mdc", "user text\n"));
    ASSERT_TRUE(writeTestFile(root + "/.cursor/rules/my-orvane-notes.mdc", "nothing managed\n"));
    ASSERT_TRUE(writeTestFile(root + "/.cursor/rules/our-orvane.mdc", "Orvane private standards\n"));

    orvane::test::LogCapture logs;
    const QStringList removed = OrvaneCursorSkillSyncHelper::scrubLegacyProjectArtifacts(root);
    EXPECT_EQ(removed, (QStringList{".cursor/skills/brand-kit", ".cursor/skills/my-skill",
                                    ".cursor/skills/ux-ui-checklist", ".cursor/AGENTS.md",
                                    ".cursor/rules/orvane-core.mdc", ".cursor/rules/our-orvane.mdc"}));

    EXPECT_FALSE(QFileInfo::exists(root + "/.cursor/skills/brand-kit"));
    EXPECT_FALSE(QFileInfo::exists(root + "/.cursor/AGENTS.md"));
    EXPECT_FALSE(QFileInfo::exists(root + "/.cursor/rules/our-orvane.mdc"));
    EXPECT_TRUE(QFileInfo::exists(root + "/AGENTS.md"));
    EXPECT_TRUE(QFileInfo::exists(root + "/.cursor/rules/team.mdc"));
    EXPECT_TRUE(QFileInfo::exists(root + "/.cursor/rules/my-orvane-notes.mdc"));
    EXPECT_TRUE(QFileInfo::exists(root + "/.cursor/skills/team-notes/SKILL.md"));

    // Matched by name alone, or only by the verify tool's name: moved, not lost.
    const QString moved = OrvaneCursorSkillSyncHelper::movedArtifactsFolderFor(root);
    EXPECT_EQ(QFileInfo(moved).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther),
              QFileDevice::Permissions());
    for (const char *path : {"/.cursor/skills/ux-ui-checklist/SKILL.md", "/.cursor/skills/my-skill/SKILL.md",
                             "/.cursor/rules/orvane-core.mdc"}) {
        EXPECT_FALSE(QFileInfo::exists(root + path)) << path;
        EXPECT_TRUE(QFileInfo(moved + path).isFile()) << path;
    }
    EXPECT_EQ(logs.count("OrvaneCursorSkillSyncHelper.scrubLegacyProjectArtifacts: moved "), 3);

    // A second scrub finds nothing.
    EXPECT_TRUE(OrvaneCursorSkillSyncHelper::scrubLegacyProjectArtifacts(root).isEmpty());
    QDir(moved).removeRecursively();
}

TEST(OrvaneCursorSkillSyncHelperTest, ScrubNeverFollowsLinksOutOfTheProject)
{
    QTemporaryDir project;
    QTemporaryDir outside;
    ASSERT_TRUE(writeTestFile(outside.path() + "/orvane/SKILL.md", "# Managed by Orvane Vivodur — do not edit by hand\n"));
    ASSERT_TRUE(writeTestFile(outside.path() + "/rules/orvane.mdc", "# Managed by Orvane Vivodur — do not edit by hand\n"));
    QDir().mkpath(project.path() + "/.cursor");
    ASSERT_TRUE(QFile::link(outside.path(), project.path() + "/.cursor/skills"));
    ASSERT_TRUE(QFile::link(outside.path() + "/rules", project.path() + "/.cursor/rules"));

    EXPECT_TRUE(OrvaneCursorSkillSyncHelper::scrubLegacyProjectArtifacts(project.path()).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(outside.path() + "/orvane/SKILL.md"));
    EXPECT_TRUE(QFileInfo::exists(outside.path() + "/rules/orvane.mdc"));

    // A linked skill folder with a built-in name loses the link, never the target.
    QFile::remove(project.path() + "/.cursor/skills");
    ASSERT_TRUE(writeTestFile(project.path() + "/.cursor/skills/keep/SKILL.md", "mine"));
    ASSERT_TRUE(QFile::link(outside.path() + "/orvane", project.path() + "/.cursor/skills/orvane"));
    EXPECT_EQ(OrvaneCursorSkillSyncHelper::scrubLegacyProjectArtifacts(project.path()),
              QStringList{".cursor/skills/orvane"});
    EXPECT_TRUE(QFileInfo::exists(outside.path() + "/orvane/SKILL.md"));

    EXPECT_TRUE(OrvaneCursorSkillSyncHelper::scrubLegacyProjectArtifacts(QStringLiteral("cloud://p1")).isEmpty());
    EXPECT_TRUE(OrvaneCursorSkillSyncHelper::scrubLegacyProjectArtifacts(QStringLiteral("  ")).isEmpty());
}

TEST(OrvaneCursorSkillSyncHelperTest, PrivateContextIsTheStandingCardWhenTheTurnWritesCode)
{
    EXPECT_TRUE(OrvaneCursorSkillSyncHelper::loadPrivateContext("web_scroll", AiSkillTurnSignals::forMode("ask"), {})
                    .text.isEmpty());
    EXPECT_TRUE(OrvaneCursorSkillSyncHelper::loadPrivateContext("web_scroll", AiSkillTurnSignals::forMode("plan"), {})
                    .text.isEmpty());
    const QString card =
        OrvaneCursorSkillSyncHelper::loadPrivateContext("web_scroll", AiSkillTurnSignals::forMode("agent"), {}).text;
    EXPECT_TRUE(card.startsWith("## Orvane\n- Cinematic Web: Next.js under app/, components/, and public/, as a "
                                "scroll-scrubbed fly-through.\n"));
    EXPECT_TRUE(AiSkillTurnSignals::forMode("auto").writesCode);
    EXPECT_TRUE(AiSkillTurnSignals::forMode("debug").writesCode);

    struct Case {
        const char *type;
        const char *typeLine;
    };
    const Case cases[] = {
        {"flutter_game_3d", "Flutter 3D Game: SceneView plus authored glTF. Never Flame."},
        {"flutter_game", "Flutter 2D Game: an authored playfield, not an app tab shell and not SceneView."},
        {"", "Flutter App: under lib/, only controller/, model/, view/, widgets/, remote/, utils/, and locale/."},
        {"web_basic", "Basic Static Web: Next.js under app/, components/, and public/, with light reveals."},
        {"web_premium", "Premium Static Web: Next.js under app/, components/, and public/, with cinematic motion."},
    };
    for (const Case &c : cases) {
        const QString text = OrvaneCursorSkillSyncHelper::standingCardFor(c.type);
        EXPECT_EQ(text.split('\n').value(1), QStringLiteral("- ") + c.typeLine) << c.type;
        EXPECT_GE(text.size(), 653) << c.type;
        EXPECT_LE(text.size(), 695) << c.type;
    }
    EXPECT_EQ(OrvaneCursorSkillSyncHelper::standingCardFor("web_basic").size(), 653);
    EXPECT_EQ(OrvaneCursorSkillSyncHelper::standingCardFor("flutter_app").size(), 695);
    EXPECT_TRUE(OrvaneCursorSkillSyncHelper::standingCardFor("flutter_app")
                    .contains("- Flutter is at FLUTTER_ROOT. The shell starts in this project.\n"));
}
