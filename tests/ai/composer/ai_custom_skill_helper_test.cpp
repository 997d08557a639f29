/*
 * Tests project skills from their files on disk up to the labels and the warning shown in the
 * interface. Each file test builds a temporary project, fills its skills folder or a download
 * folder, and then discovers, imports or deletes by path. What discovery accepts also decides
 * whether an import succeeds, so the two sets of rules must stay in step. The later tests feed
 * ready-made skills to the label code and click through the real dialog.
 */
#include "app/ai/composer/ai_custom_skill_helper.h"
#include "app/ai/composer/ai_skill_auto_info.h"
#include "app/ai/composer/ai_skill_structure_warning_dialog.h"
#include "app/core/errors.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_confirm_dialog.h"
#include "app/ui/orvane_modal_route.h"
#include "app/ui/orvane_modal_routes.h"
#include "app/ui/orvane_paragraph.h"
#include "tests/ai/qstring_printer.h"
#include "tests/fixtures/render_if_asked.h"
#include "tests/fixtures/scoped_env.h"
#include "tests/fixtures/task_runner.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {


// Runs the delete task and hands back its answer, where true means that no such skill is left in
// the project.
bool skillDeleted(const QString &folder, const QString &root)
{
    return runTask(AiCustomSkillHelper::deleteSkill(folder, root));
}

} // namespace

// The project holds nine skill folders, of which four load. The rest each break one rule, so a
// change that lets one through shows up in the list of names.
TEST(AiCustomSkillHelperTest, DiscoversAndClassifiesSkills)
{
    QTemporaryDir project;
    const QString skills = project.path() + "/.cursor/skills";
    // The explicit kind in the front matter decides here: UI is read as design.
    ASSERT_TRUE(writeTestFile(skills + "/brand/SKILL.md", "---\nname: Brand voice\nkind: UI\n---\nSpeak warmly.\n"));
    // Without front matter the name is made from the folder, brand-voice-2 becoming Brand Voice 2,
    // and a stock description is filled in.
    ASSERT_TRUE(writeTestFile(skills + "/brand-voice-2/SKILL.md", "Write short sentences.\n"));
    // No kind is given, so the description's mention of folder structure classifies this one as
    // structure.
    ASSERT_TRUE(writeTestFile(skills + "/layout/SKILL.md",
               "---\nname: Layout rules\ndescription: Our folder structure for screens\n---\nPut screens in lib/.\n"));
    // This description speaks of both folder structure and a design system; design wins.
    ASSERT_TRUE(writeTestFile(skills + "/visual/SKILL.md",
               "---\nname: Visual\ndescription: folder structure of our design system\n---\nColours.\n"));
    // Front matter alone is not a skill, since there would be no instructions to pass on.
    ASSERT_TRUE(writeTestFile(skills + "/empty-body/SKILL.md", "---\nname: Nothing\n---\n"));
    // Folder names with capitals or underscores are skipped, though their bodies are as good as
    // the others.
    ASSERT_TRUE(writeTestFile(skills + "/Upper/SKILL.md", "Body\n"));
    ASSERT_TRUE(writeTestFile(skills + "/under_score/SKILL.md", "Body\n"));
    // The folder name belongs to the built-in skill, so a project folder cannot take its place.
    ASSERT_TRUE(writeTestFile(skills + "/orvane/SKILL.md", "Body\n"));
    // Here the name is acceptable and the content is the reason: a body with this marker line is
    // not treated as the user's own skill.
    ASSERT_TRUE(writeTestFile(skills + "/leaky/SKILL.md", "Managed by Orvane Vivodur\nBody\n"));

    const QList<AiCustomSkill> found = AiCustomSkillHelper::discover(project.path());
    QStringList names;
    for (const auto &skill : found)
        names << skill.name;
    // The order is checked as well, and the indexes used below depend on it.
    EXPECT_EQ(names, (QStringList{"Brand voice", "Brand Voice 2", "Layout rules", "Visual"}));
    EXPECT_EQ(found[0].kind, AiCustomSkillKind::design);
    EXPECT_EQ(found[1], (AiCustomSkill{"brand-voice-2", "user:brand-voice-2", "Brand Voice 2", "Custom project skill",
                                       AiCustomSkillKind::design}));
    EXPECT_EQ(found[2].kind, AiCustomSkillKind::structure);
    EXPECT_EQ(found[3].kind, AiCustomSkillKind::design);
    EXPECT_TRUE(AiCustomSkillHelper::hasEnabledStructureSkill(found, {"layout"}));
    // Skills are enabled by folder name. One that matches no skill, such as gone, is ignored and
    // does not count as structure.
    EXPECT_FALSE(AiCustomSkillHelper::hasEnabledStructureSkill(found, {"brand", "gone"}));
    EXPECT_TRUE(AiCustomSkillHelper::discover("  ").isEmpty());
    // A cloud project has no local folder to scan, so its path yields an empty list, just as a
    // blank one does.
    EXPECT_TRUE(AiCustomSkillHelper::discover("cloud://p1").isEmpty());
    EXPECT_EQ(AiCustomSkillHelper::storageKeyForProject("p1"), "ai_project_skill_settings_p1");
}

TEST(AiCustomSkillHelperTest, SlugsAndFrontMatter)
{
    // Runs of spaces, underscores and hyphens collapse into one hyphen, and hyphens at either end
    // are removed. Letters outside ASCII are dropped, not converted, so "Ünïcode" leaves "ncode".
    // A name with nothing usable falls back to custom-skill.
    const std::pair<const char *, const char *> slugs[] = {
        {"  My Skill  ", "my-skill"},   {"!!!", "custom-skill"},     {"a__b  c--d", "a-b-c-d"},
        {"-Lead and trail-", "lead-and-trail"}, {"Ünïcode name", "ncode-name"},
    };
    for (const auto &[name, slug] : slugs)
        EXPECT_EQ(AiCustomSkillHelper::slugFromName(name), slug) << name;
    // Sixty characters are cut to 48, which keeps folder names bounded.
    EXPECT_EQ(AiCustomSkillHelper::slugFromName(QString(60, 'a')).size(), 48);

    // Blank space before the opening marker is tolerated. The lines ":skip" and "notes" have no
    // usable key and are passed over, quotes around a value are kept, and of the two lines that
    // can set the kind, category ends up deciding.
    const auto parsed = AiCustomSkillHelper::_parseSkillMarkdown(
        "\n  ---\nname: \"Quoted\"\n:skip\nnotes\ntype: structure\ncategory: style\n---\nBody line\n");
    EXPECT_EQ(parsed.name, "\"Quoted\"");
    EXPECT_EQ(parsed.kind, "style");
    EXPECT_EQ(parsed.body, "Body line\n");
    // If the front matter is never closed, the whole text becomes the body, so nothing the user
    // wrote is lost.
    EXPECT_EQ(AiCustomSkillHelper::_parseSkillMarkdown("---\nname: open\nno close").body, "---\nname: open\nno close");
}

TEST(AiCustomSkillHelperTest, ImportsNeverReplaceAndCopyOnlyASkillsOwnFiles)
{
    QTemporaryDir project;
    QTemporaryDir downloads;
    const QString root = project.path();
    ASSERT_TRUE(writeTestFile(downloads.path() + "/My Skill/SKILL.md", "Use short names.\n"));
    ASSERT_TRUE(writeTestFile(downloads.path() + "/My Skill/example.txt", "example"));
    ASSERT_TRUE(writeTestFile(downloads.path() + "/My Skill/.hidden", "x"));
    // The front matter name gives the slug of the built-in skill, which sets up the prefix check
    // below.
    ASSERT_TRUE(writeTestFile(downloads.path() + "/notes.md", "---\nname: Orvane\n---\nMy notes.\n"));
    // An unrelated file next to the loose skill files; it must not end up in the project.
    ASSERT_TRUE(writeTestFile(downloads.path() + "/tax-return.pdf", "private"));
    ASSERT_TRUE(writeTestFile(downloads.path() + "/front-only.md", "---\nname: X\n---\n"));
    ASSERT_TRUE(writeTestFile(downloads.path() + "/leaked.md", "---\nname: Brand kit\n---\ndata-orvane-blank-canvas\n"));
    // A folder of the same name that does not load as a skill.
    ASSERT_TRUE(writeTestFile(root + "/.cursor/skills/my-skill/keep.txt", "user data"));

    // The file has no front matter, so the name comes from its folder. That slug is taken by a
    // folder holding keep.txt, which is no skill but still the user's data, so the import moves on
    // to my-skill-2.
    auto result = AiCustomSkillHelper::importFromSource(root, downloads.path() + "/My Skill/SKILL.md");
    ASSERT_TRUE(result.isSuccess()) << result.error.value_or("").toStdString();
    EXPECT_EQ(result.folderName, "my-skill-2");
    EXPECT_TRUE(QFile::exists(root + "/.cursor/skills/my-skill/keep.txt"));
    // A file named SKILL.md stands for its whole folder, so the example beside it is copied too,
    // but the hidden file is not.
    EXPECT_TRUE(QFile::exists(root + "/.cursor/skills/my-skill-2/example.txt"));
    EXPECT_FALSE(QFile::exists(root + "/.cursor/skills/my-skill-2/.hidden"));
    // Importing the same source again does not update the earlier copy; the next free number is
    // used.
    EXPECT_EQ(AiCustomSkillHelper::importFromFile(root, downloads.path() + "/My Skill/SKILL.md").folderName,
              "my-skill-3");

    // A loose file: its neighbours stay where they are; a built-in name is prefixed.
    result = AiCustomSkillHelper::importFromFile(root, downloads.path() + "/notes.md");
    EXPECT_EQ(result.folderName, "custom-orvane");
    EXPECT_EQ(QDir(root + "/.cursor/skills/custom-orvane").entryList(QDir::Files), QStringList{"SKILL.md"});

    // Problems with the chosen source come back as messages in the result rather than as
    // exceptions, so the caller can show them directly.
    EXPECT_EQ(AiCustomSkillHelper::importFromFile(root, downloads.path() + "/front-only.md").error,
              "The skill file has no instructions after the frontmatter.");
    EXPECT_EQ(AiCustomSkillHelper::importFromFile(root, downloads.path() + "/gone.md").error,
              "The selected skill file no longer exists.");
    EXPECT_EQ(AiCustomSkillHelper::importFromSource(root, downloads.path() + "/gone").error,
              "Could not read the selected skill path.");
    // The folder does contain Markdown files, and even a skill one level down, but only a SKILL.md
    // directly inside it counts.
    EXPECT_EQ(AiCustomSkillHelper::importFromFolder(root, downloads.path()).error,
              "Skill folder must contain SKILL.md at its root.");
    // The text is well formed, yet its body has a marker that keeps it from loading, so the import
    // reports failure instead of leaving a skill nobody can see.
    EXPECT_EQ(AiCustomSkillHelper::importFromFile(root, downloads.path() + "/leaked.md").error,
              "Imported skill could not be loaded. Check SKILL.md format.");

    result = AiCustomSkillHelper::importFromFolder(root, downloads.path() + "/My Skill");
    EXPECT_EQ(result.folderName, "my-skill-4");
    EXPECT_TRUE(QFile::exists(root + "/.cursor/skills/my-skill-4/example.txt"));
    EXPECT_EQ(AiCustomSkillHelper::peekKindFromSource(downloads.path() + "/My Skill"), AiCustomSkillKind::design);
    // Peeking never reports an error: a missing source gives the same answer as a skill without a
    // kind, which is design.
    EXPECT_EQ(AiCustomSkillHelper::peekKindFromSource(downloads.path() + "/missing"), AiCustomSkillKind::design);
}

TEST(AiCustomSkillHelperTest, DeleteNeverFollowsLinks)
{
    QTemporaryDir project;
    QTemporaryDir outside;
    const QString root = project.path();
    ASSERT_TRUE(writeTestFile(root + "/.cursor/skills/brand/SKILL.md", "Body"));
    ASSERT_TRUE(writeTestFile(outside.path() + "/target/SKILL.md", "Outside"));
    // The skill is a link whose target lies outside the project.
    ASSERT_TRUE(QFile::link(outside.path() + "/target", root + "/.cursor/skills/linked"));

    // Deleting succeeds for the project, but the files behind the link have to survive, which a
    // recursive delete through it would break.
    EXPECT_TRUE(skillDeleted("linked", root));
    EXPECT_TRUE(QFile::exists(outside.path() + "/target/SKILL.md"));
    EXPECT_TRUE(skillDeleted("brand", root));
    EXPECT_FALSE(QFileInfo::exists(root + "/.cursor/skills/brand"));
    // A skill that does not exist counts as deleted, so repeating a delete is harmless. A name
    // that leads out of the folder is refused instead.
    EXPECT_TRUE(skillDeleted("never-there", root));
    EXPECT_FALSE(skillDeleted("../x", root));

    // Skills folder itself a link out of the project: nothing is touched.
    QTemporaryDir other;
    QDir().mkpath(other.path() + "/.cursor");
    ASSERT_TRUE(QFile::link(outside.path(), other.path() + "/.cursor/skills"));
    // Here the name itself is fine and target really exists behind the link. The refusal comes
    // from the skills folder leading out of the project.
    EXPECT_FALSE(skillDeleted("target", other.path()));
    EXPECT_TRUE(QFile::exists(outside.path() + "/target/SKILL.md"));
    // Importing through such a folder throws, unlike the source problems above, which are returned
    // as messages.
    EXPECT_THROW(AiCustomSkillHelper::importFromFile(other.path(), outside.path() + "/target/SKILL.md"), OrvaneError);
}

TEST(AiSkillAutoInfoTest, LabelsAndStatusLines)
{
    const QList<AiCustomSkill> skills{
        {"brand", "user:brand", "Brand voice", "d", AiCustomSkillKind::design},
        {"layout", "user:layout", "Layout rules", "d", AiCustomSkillKind::structure},
        {"tone", "user:tone", "Tone", "d", AiCustomSkillKind::design},
    };
    // One row feeds both functions, so the short label and the longer status lines are checked
    // against the same settings.
    struct Case {
        QStringList enabled;
        bool standards;
        QString type;
        QString label;
        QStringList lines;
    };
    // One custom skill is shown by name, while three are counted as "3 custom". An enabled folder
    // without a matching skill is listed under its folder name as design, and an empty project
    // type falls back to App standards. With standards off and nothing enabled, both functions
    // still say so instead of returning nothing.
    const std::vector<Case> cases{
        {{}, true, "flutter_app", "App standards", {"App standards — architecture, UX, and design rules."}},
        {{"brand"},
         true,
         "web_scroll",
         "Cinematic Web standards · Brand voice",
         {"Cinematic Web standards — architecture, UX, and design rules.", "Custom design: Brand voice"}},
        {{"brand", "layout", "tone"},
         true,
         "flutter_game",
         "2D Game standards · 3 custom",
         {"2D Game standards — architecture, UX, and design rules.", "Custom design: Brand voice",
          "Custom structure: Layout rules", "Custom design: Tone"}},
        {{"brand"},
         false,
         "web_basic",
         "Brand voice",
         {"Built-in Orvane standards are off for this project.", "Custom design: Brand voice"}},
        {{},
         false,
         "web_premium",
         "No standards",
         {"Built-in Orvane standards are off for this project.",
          "Only general assistant behavior — no project standards."}},
        {{"deleted"},
         true,
         QString(),
         "App standards",
         {"App standards — architecture, UX, and design rules.", "Custom design: deleted"}},
        {{}, true, "flutter_game_3d", "3D Game standards", {"3D Game standards — architecture, UX, and design rules."}},
        {{}, true, "web_premium", "Premium Web standards", {"Premium Web standards — architecture, UX, and design rules."}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(AiSkillAutoInfo::composerLabel(skills, c.enabled, c.standards, c.type), c.label);
        EXPECT_EQ(AiSkillAutoInfo::guidanceStatusLines(skills, c.enabled, c.standards, c.type), c.lines);
    }
}

TEST(AiSkillStructureWarningDialogTest, AnswersTrueOnlyOnConfirm)
{
    // Each answer gets a new window, so the route looked up below belongs to this round and not to
    // a dialog from the previous one.
    for (const bool confirm : {true, false}) {
        QWidget window;
        window.resize(800, 600);
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
        // The task is started and watched but not waited for, because it finishes only after a
        // button is clicked further down.
        auto answer = observe(showAiSkillStructureWarningDialog(&window, "Enable structure guidance?"));
        OrvaneModalRoute *route = OrvaneModalRoutes::instance().topFor(&window);
        // ASSERT is needed since the next line uses the pointer; the same holds for the dialog.
        ASSERT_NE(route, nullptr);
        auto *dialog = route->findChild<OrvaneConfirmDialog *>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->titleLabel()->text(), "Enable structure guidance?");
        EXPECT_TRUE(dialog->message()->text().startsWith("Turning Orvane standards off, or adding structure guidance"));
        EXPECT_EQ(dialog->confirmButton()->text(), "I understand");
        EXPECT_EQ(dialog->cancelButton()->text(), "Cancel");
        EXPECT_NE(dialog->callout(), nullptr);
        // The picture has to be taken before the click, which closes the dialog.
        renderIfAsked(&window, "skill_structure_warning");
        QTest::mouseClick(confirm ? dialog->confirmButton() : dialog->cancelButton(), Qt::LeftButton);
        // The answer arrives through the event loop, so events are processed for up to three
        // seconds, and the value is read only once the task is done.
        ASSERT_TRUE(pumpUntil([&] { return answer->done; }, 3000));
        // Cancelling must give a real false, not leave the caller waiting.
        EXPECT_EQ(answer->value, confirm);
    }
}
