/*
 * Drives the project's skill settings through loading, discovery, import, removal and switching,
 * and compares the enabled list in memory, the stored settings, the effective ids, the files on
 * disk and the counters in the fixture's world. One temporary folder acts as the open project and
 * a second supplies the skills to import. Most tests write files and stored settings first and
 * then call openProject(), since that is where both are picked up. Later steps run through
 * runTask, and the refusal and failure tests compare against snapshots taken beforehand. The tree
 * remover in FileJobs is shared by all tests, so the fixture resets it before and after each one.
 */
#include "app/ai/composer/ai_custom_skill_helper.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_skills.h"
#include "app/ai/controller/ai_assistant_tools_core.h"
#include "app/ai/model/ai_skill_catalog.h"
#include "app/core/file_jobs.h"
#include "app/platform/get_storage_helper.h"
#include "tests/ai/qstring_printer.h"
#include "tests/fixtures/assistant_fixture.h"
#include "tests/fixtures/task_runner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace orvane;
using namespace orvane::test;

namespace {

const QString kSkillsViewOnly = QStringLiteral("You are in view-only mode. Request edit access from the banner above.");
// Ends in the fixture's project id, so a value written under this key is the one openProject()
// loads.
const QString kSkillsKey = QStringLiteral("ai_project_skill_settings_") + AssistantFixture::kProjectId;

bool writeSkillsTestFile(const QString &path, const QByteArray &bytes)
{
    // QFile does not create missing parent folders, so they are made first. A failed mkpath, a
    // failed open and a short write all return false, which callers turn into a test failure.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The project type's built-in skills, as the catalogue lists them.
QStringList skillsStandardIds(const QString &typeId)
{
    // The order is part of the expectation, because callers compare whole lists with ==: the
    // primary skill comes first, then the add-ons in catalogue order. An empty primary id is left
    // out so that it does not show up as a blank entry.
    QStringList ids;
    const QString primary = AiSkillCatalog::primarySkillIdForProject(typeId);
    if (!primary.isEmpty())
        ids << primary;
    return ids + AiSkillCatalog::defaultAddonSkillIdsForProject(typeId);
}

// Project P open on a local folder; a second folder holds skills to import.
class ProjectSkillsTest : public AssistantFixture {
public:
    ProjectSkillsTest()
    {
        world.ide.root = project.path();
        FileJobs::setTreeRemover({});
    }
    // Runs even when a failed assertion ends a test early. The remover installed by the failed
    // removal test captures a local list by reference, so it must not stay installed for the next
    // test.
    ~ProjectSkillsTest() override { FileJobs::setTreeRemover({}); }

    AiAssistantSkills &skills() { return assistant().skills(); }

    // A skill already in the project's ".cursor/skills".
    void putProjectSkill(const QString &folder, const QByteArray &text)
    {
        // ASSERT_TRUE needs a function returning void, and on failure it leaves only this helper;
        // the calling test carries on.
        ASSERT_TRUE(writeSkillsTestFile(skillsDir() + QLatin1Char('/') + folder + QStringLiteral("/SKILL.md"), text));
    }
    QString skillsDir() const { return project.path() + QStringLiteral("/.cursor/skills"); }

    // Loads P's stored settings, waits until its skills are discovered and
    // refreshes the effective skills, as the next agent start would.
    void openProject()
    {
        // The order matters. Syncing loads the enabled ids, discovery then drops those that have
        // no folder, and the refresh builds the effective ids from what remains. Without the last
        // step the effective ids would still be the earlier ones.
        skills().syncSkillsForProject();
        runTask(skills()._rediscoverCustomSkills(false));
        skills().refreshEffectiveSkill(false);
    }

    // Reads back from storage instead of asking the skills object, so a test can tell a saved
    // change from one held only in memory. The two can differ: discovery prunes the list in memory
    // and leaves the stored one alone.
    AiProjectSkillSettings storedSettings() const
    {
        return AiProjectSkillSettings::fromStorage(localStorage.getByKey(kSkillsKey));
    }

    QStringList enabledFolders() { return skills().enabledCustomSkillFolderIdList(); }

    // Both folders are deleted along with the fixture, and each test gets its own, so no skill
    // carries over from one test to the next.
    QTemporaryDir project;
    QTemporaryDir downloads;
};

// ---- Stored settings ------------------------------------------------------------------------

struct StoredSkillSettingsCase {
    // Becomes the last part of the generated test's name, so it has to be unique within the table
    // and made of letters, digits or underscores.
    const char *name;
    // An invalid QVariant means that nothing is written under the key, which is a different case
    // from storing a value of the wrong shape.
    QVariant stored;
    bool standardsOn;
    QStringList enabled;
};

class StoredSkillSettingsTest : public ProjectSkillsTest,
                                public ::testing::WithParamInterface<StoredSkillSettingsCase> {};

TEST_P(StoredSkillSettingsTest, LoadsAsStoredOrAsTheDefaults)
{
    const StoredSkillSettingsCase &c = GetParam();
    // The folder and the name in the header differ on purpose: the id expected below is
    // "user:brand", which follows the folder and not "Brand voice".
    putProjectSkill(QStringLiteral("brand"), "---\nname: Brand voice\n---\nSpeak warmly.\n");
    if (c.stored.isValid())
        localStorage.setByKey(kSkillsKey, c.stored);

    openProject();

    EXPECT_EQ(skills().orvaneSkillEnabled(), c.standardsOn);
    EXPECT_EQ(enabledFolders(), c.enabled);
    // Standards come first and the custom skill after them. With the standards off and "brand"
    // enabled the whole list is just "user:brand"; with nothing stored it is the web_basic ids
    // alone.
    QStringList effective = c.standardsOn ? skillsStandardIds(QStringLiteral("web_basic")) : QStringList();
    if (c.enabled.contains(QStringLiteral("brand")))
        effective << QStringLiteral("user:brand");
    EXPECT_EQ(assistant().effectiveSkillIds(), effective);
}

// In the last row four stored entries shrink to one: " brand " is trimmed and matches the folder
// on disk, the empty string and the number 7 are dropped, and "gone" has no folder, which leaves
// "brand". A plain string in place of a list enables nothing, even though it names an existing
// folder.
INSTANTIATE_TEST_SUITE_P(
    Shapes, StoredSkillSettingsTest,
    ::testing::Values(
        StoredSkillSettingsCase{"Nothing", QVariant(), true, {}},
        StoredSkillSettingsCase{"NotAMap", QVariant(QStringLiteral("off")), true, {}},
        StoredSkillSettingsCase{"StandardsOff",
                                QVariantMap{{QStringLiteral("orvaneSkillEnabled"), false},
                                            {QStringLiteral("enabledCustomSkillIds"), QStringList{"brand"}}},
                                false,
                                {QStringLiteral("brand")}},
        // Only the boolean false turns the standards off.
        StoredSkillSettingsCase{"OffAsText", QVariantMap{{QStringLiteral("orvaneSkillEnabled"), QStringLiteral("false")}},
                                true,
                                {}},
        StoredSkillSettingsCase{"IdsNotAList",
                                QVariantMap{{QStringLiteral("enabledCustomSkillIds"), QStringLiteral("brand")}}, true,
                                {}},
        // Blank ids and other values go; a folder deleted outside the app
        // drops out at discovery.
        StoredSkillSettingsCase{"IdsTrimmedAndPruned",
                                QVariantMap{{QStringLiteral("enabledCustomSkillIds"),
                                             QVariantList{QStringLiteral(" brand "), QString(), 7, QStringLiteral("gone")}}},
                                true,
                                {QStringLiteral("brand")}}),
    [](const ::testing::TestParamInfo<StoredSkillSettingsCase> &info) { return std::string(info.param.name); });

TEST_F(ProjectSkillsTest, LeavingForNoProjectResetsToTheStandards)
{
    putProjectSkill(QStringLiteral("brand"), "Speak warmly.\n");
    // Both values differ from the defaults, so the reset checked below is visible in the switch as
    // well as in the list.
    localStorage.setByKey(kSkillsKey, QVariantMap{{QStringLiteral("orvaneSkillEnabled"), false},
                                                  {QStringLiteral("enabledCustomSkillIds"), QStringList{"brand"}}});
    openProject();
    ASSERT_EQ(assistant().effectiveSkillIds(), QStringList{QStringLiteral("user:brand")});

    world.openProjectId.reset();
    // Only the sync runs here, with no discovery or refresh after it, so the sync alone has to
    // clear the discovered skills and the effective ids.
    skills().syncSkillsForProject();

    EXPECT_TRUE(skills().orvaneSkillEnabled());
    EXPECT_TRUE(enabledFolders().isEmpty());
    EXPECT_TRUE(assistant().discoveredCustomSkills().isEmpty());
    // Without a project the standards do not apply.
    EXPECT_TRUE(assistant().effectiveSkillIds().isEmpty());
    EXPECT_FALSE(assistant().canOpenSkillMenu());
    EXPECT_EQ(assistant().skillDisplayLabel(), QStringLiteral("No standards"));
}

TEST_F(ProjectSkillsTest, AFolderDeletedOutsideTheAppLeavesAtTheNextDiscoveryAndRefresh)
{
    putProjectSkill(QStringLiteral("brand"), "Speak warmly.\n");
    localStorage.setByKey(kSkillsKey, QVariantMap{{QStringLiteral("enabledCustomSkillIds"), QStringList{"brand"}}});
    openProject();
    ASSERT_TRUE(assistant().effectiveSkillIds().contains(QStringLiteral("user:brand")));

    ASSERT_TRUE(QDir(skillsDir() + QStringLiteral("/brand")).removeRecursively());
    // Discovery runs without a refresh, so the next checks see the state in between: the enabled
    // list is already pruned while the effective ids are not.
    runTask(skills()._rediscoverCustomSkills(false));
    EXPECT_TRUE(enabledFolders().isEmpty());
    // Readers between refreshes keep a stable set.
    EXPECT_TRUE(assistant().effectiveSkillIds().contains(QStringLiteral("user:brand")));
    // The stored settings keep the folder until the next write.
    EXPECT_EQ(storedSettings().enabledCustomSkillIds, QStringList{QStringLiteral("brand")});

    skills().refreshEffectiveSkill(false);
    EXPECT_EQ(assistant().effectiveSkillIds(), skillsStandardIds(QStringLiteral("web_basic")));
}

// ---- Import and removal -----------------------------------------------------------------------

TEST_F(ProjectSkillsTest, ImportAddsTheSkillUnderTheProjectAndRemovalTakesItAway)
{
    openProject();
    // The source folder is called "tone", but the skill lands in "brand-voice", which is derived
    // from the name in the header.
    ASSERT_TRUE(writeSkillsTestFile(downloads.path() + QStringLiteral("/tone/SKILL.md"),
                                    "---\nname: Brand voice\n---\nSpeak warmly.\n"));
    ASSERT_TRUE(writeSkillsTestFile(downloads.path() + QStringLiteral("/tone/examples.md"), "Hello there.\n"));

    // Enabled before it exists: the import does not add it a second time.
    runTask(assistant().setCustomSkillEnabled(true, QStringLiteral("brand-voice")));

    // An empty optional means success; a failure returns the message text instead.
    EXPECT_EQ(runTask(assistant().importCustomSkill(downloads.path() + QStringLiteral("/tone"))), std::nullopt);

    const QString folder = QStringLiteral("brand-voice");
    EXPECT_TRUE(QFile::exists(skillsDir() + QStringLiteral("/brand-voice/SKILL.md")));
    EXPECT_TRUE(QFile::exists(skillsDir() + QStringLiteral("/brand-voice/examples.md")));
    EXPECT_EQ(enabledFolders(), QStringList{folder});
    // The extra parentheses keep the preprocessor from splitting the braced value at its comma
    // into two macro arguments.
    EXPECT_EQ(storedSettings(), (AiProjectSkillSettings{true, QStringList{folder}}));
    EXPECT_EQ(assistant().effectiveSkillIds(),
              skillsStandardIds(QStringLiteral("web_basic")) + QStringList{QStringLiteral("user:brand-voice")});
    EXPECT_TRUE(assistant().skillDisplayLabel().endsWith(QStringLiteral(" · Brand voice")))
        << assistant().skillDisplayLabel().toStdString();
    // The import copies two files but records one write, the path of SKILL.md relative to the
    // project root.
    EXPECT_EQ(world.ide.localWrites, QStringList{QStringLiteral(".cursor/skills/brand-voice/SKILL.md")});
    EXPECT_EQ(world.localEditNotes, 1);
    // A design skill with the standards on is no change of the project's skills.
    EXPECT_EQ(world.skillChangedMarks, 0);

    // Removal takes the plain folder id, without the "user:" prefix that the effective ids carry.
    EXPECT_EQ(runTask(assistant().removeCustomSkill(folder)), std::nullopt);

    EXPECT_FALSE(QFileInfo::exists(skillsDir() + QStringLiteral("/brand-voice")));
    EXPECT_TRUE(enabledFolders().isEmpty());
    EXPECT_TRUE(assistant().discoveredCustomSkills().isEmpty());
    EXPECT_EQ(storedSettings(), (AiProjectSkillSettings{true, QStringList()}));
    EXPECT_EQ(assistant().effectiveSkillIds(), skillsStandardIds(QStringLiteral("web_basic")));
    // Removal records the same SKILL.md path again, so the list holds two equal entries, one for
    // the import and one for the removal.
    EXPECT_EQ(world.ide.localWrites, (QStringList{QStringLiteral(".cursor/skills/brand-voice/SKILL.md"),
                                                  QStringLiteral(".cursor/skills/brand-voice/SKILL.md")}));
    EXPECT_EQ(world.localEditNotes, 2);
}

TEST_F(ProjectSkillsTest, AMarkdownFileImportsAsItsOwnSkillAndABadPathChangesNothing)
{
    openProject();
    ASSERT_TRUE(writeSkillsTestFile(downloads.path() + QStringLiteral("/Layout.md"),
                                    "---\nname: Layout rules\ntype: structure\n---\nPut screens in lib/.\n"));

    EXPECT_EQ(runTask(assistant().importCustomSkill(downloads.path() + QStringLiteral("/Layout.md"))),
              std::nullopt);
    EXPECT_EQ(enabledFolders(), QStringList{QStringLiteral("layout-rules")});
    // An enabled structure skill changes how the project is built.
    EXPECT_EQ(world.skillChangedMarks, 1);

    // Taken after a successful import, so the failing import is compared with a list that has
    // something to lose.
    const QStringList before = enabledFolders();
    const AiProjectSkillSettings storedBefore = storedSettings();
    EXPECT_EQ(runTask(assistant().importCustomSkill(downloads.path() + QStringLiteral("/missing.md"))),
              QStringLiteral("Could not read the selected skill path."));
    EXPECT_EQ(enabledFolders(), before);
    EXPECT_EQ(storedSettings(), storedBefore);
    EXPECT_EQ(world.ide.localWrites.size(), 1);
}

TEST_F(ProjectSkillsTest, AFailedRemovalRestoresTheEnabledListAndTheStoredSettings)
{
    putProjectSkill(QStringLiteral("brand"), "Speak warmly.\n");
    putProjectSkill(QStringLiteral("layout"), "---\nname: Layout\n---\nScreens in lib/.\n");
    // The stored order is deliberately not alphabetical, and the skill to be removed comes first.
    // Putting it back by appending or by sorting would give "brand", "layout" and fail the
    // comparison below.
    localStorage.setByKey(kSkillsKey,
                          QVariantMap{{QStringLiteral("enabledCustomSkillIds"), QStringList{"layout", "brand"}}});
    openProject();
    const QStringList before = enabledFolders();
    ASSERT_EQ(before, (QStringList{QStringLiteral("layout"), QStringLiteral("brand")}));
    const AiProjectSkillSettings storedBefore = storedSettings();
    QStringList removing;
    // Stands in for a failing delete: it notes the folder's name, touches nothing on disk and
    // reports failure.
    FileJobs::setTreeRemover([&removing](const QString &path) {
        removing << QFileInfo(path).fileName();
        return false;
    });

    EXPECT_EQ(runTask(assistant().removeCustomSkill(QStringLiteral("layout"))),
              QStringLiteral("Could not remove the skill folder."));

    // Shows that the removal got as far as the delete, and tried it once, instead of being refused
    // earlier.
    EXPECT_EQ(removing, QStringList{QStringLiteral("layout")});
    EXPECT_TRUE(QFile::exists(skillsDir() + QStringLiteral("/layout/SKILL.md")));
    EXPECT_EQ(enabledFolders(), before);
    EXPECT_EQ(storedSettings(), storedBefore);
    EXPECT_EQ(assistant().discoveredCustomSkills().size(), 2);
    EXPECT_TRUE(assistant().effectiveSkillIds().contains(QStringLiteral("user:layout")));
    EXPECT_TRUE(world.ide.localWrites.isEmpty());
    EXPECT_EQ(world.localEditNotes, 0);
}

// ---- Refusals ---------------------------------------------------------------------------------

struct SkillRefusalCase {
    const char *name;
    // Runs after the project is open and the snapshots are taken, so the skill is loaded normally
    // and only then is the right or the folder withdrawn.
    std::function<void(ProjectSkillsTest &)> setup;
    QString importAnswer;
    QString removeAnswer;
    // The switches need the edit right, not the folder.
    bool switchesRefused;
};

class SkillRefusalTest : public ProjectSkillsTest, public ::testing::WithParamInterface<SkillRefusalCase> {};

TEST_P(SkillRefusalTest, ChangesNothing)
{
    putProjectSkill(QStringLiteral("brand"), "Speak warmly.\n");
    localStorage.setByKey(kSkillsKey, QVariantMap{{QStringLiteral("enabledCustomSkillIds"), QStringList{"brand"}}});
    openProject();
    // The source is a valid skill, so a refused import cannot be put down to an unreadable path.
    ASSERT_TRUE(writeSkillsTestFile(downloads.path() + QStringLiteral("/tone/SKILL.md"), "Speak warmly.\n"));
    const AiProjectSkillSettings storedBefore = storedSettings();
    const QStringList effectiveBefore = assistant().effectiveSkillIds();
    GetParam().setup(*this);

    EXPECT_EQ(runTask(assistant().importCustomSkill(downloads.path() + QStringLiteral("/tone"))),
              GetParam().importAnswer);
    EXPECT_EQ(runTask(assistant().removeCustomSkill(QStringLiteral("brand"))), GetParam().removeAnswer);
    // With only the folder missing the switches still work, and calling them would alter the very
    // settings that are compared below.
    if (GetParam().switchesRefused) {
        runTask(assistant().setCustomSkillEnabled(false, QStringLiteral("brand")));
        runTask(assistant().setOrvaneSkillEnabled(false));
    }

    // skillsDir() is built from the temporary folder and not from world.ide.root, so this check
    // also works in the case that resets the root. Finding "brand" alone shows that nothing was
    // imported and nothing removed.
    EXPECT_EQ(QDir(skillsDir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{QStringLiteral("brand")});
    EXPECT_EQ(enabledFolders(), QStringList{QStringLiteral("brand")});
    EXPECT_TRUE(skills().orvaneSkillEnabled());
    EXPECT_EQ(storedSettings(), storedBefore);
    EXPECT_EQ(assistant().effectiveSkillIds(), effectiveBefore);
    EXPECT_TRUE(world.ide.localWrites.isEmpty());
    EXPECT_EQ(world.skillChangedMarks, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SkillRefusalTest,
    ::testing::Values(
        SkillRefusalCase{"ViewOnly", [](ProjectSkillsTest &t) { t.world.ide.lockRole = ProjectRole::view; },
                         kSkillsViewOnly, kSkillsViewOnly, true},
        SkillRefusalCase{"NoLock", [](ProjectSkillsTest &t) { t.world.ide.lockMemberId.reset(); }, kSkillsViewOnly,
                         kSkillsViewOnly, true},
        // The folder check comes first: the edit right is still there, the
        // folder is not.
        SkillRefusalCase{"NoProjectFolder", [](ProjectSkillsTest &t) { t.world.ide.root.reset(); },
                         QStringLiteral("Open a project folder before uploading skills."),
                         QStringLiteral("Open a project folder before removing skills."), false}),
    [](const ::testing::TestParamInfo<SkillRefusalCase> &info) { return std::string(info.param.name); });

// ---- Switches ---------------------------------------------------------------------------------

TEST_F(ProjectSkillsTest, TurningTheStandardsOffMarksTheProjectOnceAndOnAgainKeepsTheMark)
{
    putProjectSkill(QStringLiteral("brand"), "Speak warmly.\n");
    openProject();
    ASSERT_EQ(world.skillChangedMarks, 0);

    runTask(assistant().setOrvaneSkillEnabled(false));
    EXPECT_FALSE(assistant().orvaneSkillEnabled());
    EXPECT_TRUE(assistant().effectiveSkillIds().isEmpty());
    EXPECT_TRUE(assistant().toolsCore()._skillIdsForProjectContext().isEmpty());
    // Switching the standards off counts as one change of the project's skills. Switching them
    // back on leaves the flag set.
    EXPECT_EQ(world.skillChangedMarks, 1);
    EXPECT_TRUE(world.openProjectSkillChanged);

    runTask(assistant().setOrvaneSkillEnabled(true));
    EXPECT_EQ(assistant().effectiveSkillIds(), skillsStandardIds(QStringLiteral("web_basic")));
    EXPECT_TRUE(world.openProjectSkillChanged);
    EXPECT_EQ(storedSettings(), (AiProjectSkillSettings{true, QStringList()}));

    // An enabled skill is appended once, in the order of enabling.
    runTask(assistant().setCustomSkillEnabled(true, QStringLiteral("brand")));
    runTask(assistant().setCustomSkillEnabled(true, QStringLiteral("brand")));
    EXPECT_EQ(enabledFolders(), QStringList{QStringLiteral("brand")});
    EXPECT_EQ(assistant().effectiveAddonSkillIds().count(QStringLiteral("user:brand")), 1);
    // The usage report counts the enabled skills that exist.
    runTask(assistant().setCustomSkillEnabled(true, QStringLiteral("gone")));
    // "gone" was enabled above but has no folder, so it is absent from this list while "brand" is
    // present.
    EXPECT_EQ(assistant().toolsCore()._skillIdsForProjectContext(),
              skillsStandardIds(QStringLiteral("web_basic")) + QStringList{QStringLiteral("user:brand")});
    // A skill without a folder can still be switched off, and it must be here for the enabled list
    // to end up empty.
    runTask(assistant().setCustomSkillEnabled(false, QStringLiteral("gone")));
    runTask(assistant().setCustomSkillEnabled(false, QStringLiteral("brand")));
    EXPECT_TRUE(enabledFolders().isEmpty());
    EXPECT_FALSE(assistant().effectiveSkillIds().contains(QStringLiteral("user:brand")));
    // Still the single mark from switching the standards off; enabling and disabling the two
    // custom skills added none.
    EXPECT_EQ(world.skillChangedMarks, 1);
}

TEST_F(ProjectSkillsTest, AnUnchangedRefreshDoesNotNotify)
{
    openProject();
    // Lets notifications left over from opening the project go out before the counter is
    // connected, so they are not counted.
    pumpFrames();
    int notified = 0;
    QObject listener;
    QObject::connect(&assistant(), &ChangeNotifier::changed, &listener, [&notified] { ++notified; });

    skills().refreshEffectiveSkill(true);
    assistant().reconcileSkillForAccount();
    // Frames are pumped before checking for zero, because a notification that was merely waiting
    // for a later frame would otherwise be missed.
    pumpFrames();
    EXPECT_EQ(notified, 0);

    // The project type decides the standard ids, so this is a real change, and it must produce
    // exactly one notification.
    world.openProjectTypeId = QStringLiteral("flutter_app");
    assistant().reconcileSkillForAccount();
    pumpFrames();
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(assistant().effectiveSkillIds(), skillsStandardIds(QStringLiteral("flutter_app")));
}

} // namespace
