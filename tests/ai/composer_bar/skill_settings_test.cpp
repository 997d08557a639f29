/*
 * Follows skill guidance from the chip on the toolbar, through the settings panel and its
 * confirmation dialogs, to the calls that change or import skills. The panel tests feed
 * AiSkillSettingsPanel with inputs from SkillPanelCalls and compare the order of the logged calls,
 * using SkillPanelWindow where a dialog needs a window to open over. The last group runs the same
 * panel as a popup over a real assistant controller set up by SkillSelectorAssistantTest. Dialogs
 * and tasks finish in the event loop, so the tests pump it until a condition holds before they
 * look at a result.
 */
#include "app/ai/composer_bar/ai_composer_pill.h"
#include "app/ai/composer_bar/ai_composer_skill_selector_widget.h"
#include "app/ai/composer_bar/ai_composer_toolbar_widget.h"
#include "app/ai/composer_bar/ai_skill_settings_panel.h"
#include "app/ai/composer_bar/ai_skill_upload_zone.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/core/spawn.h"
#include "app/project/native_file_picker_helper.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_confirm_dialog.h"
#include "app/ui/orvane_ink_well.h"
#include "app/ui/orvane_modal_route.h"
#include "app/ui/orvane_modal_routes.h"
#include "app/ui/orvane_option_chip.h"
#include "app/ui/orvane_scaffold_messenger.h"
#include "tests/ai/qstring_printer.h"
#include "tests/fixtures/assistant_fixture.h"
#include "tests/fixtures/task_runner.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QFuture>
#include <QMimeData>
#include <QPromise>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>

#include <qcoro/qcorofuture.h>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// Wraps a future as a task, so a test decides when an operation ends by finishing the matching
// promise. The future is taken by value because the coroutine may be suspended long after the
// caller's temporary is gone.
QCoro::Task<std::optional<QString>> skillTestAwaitAnswer(QFuture<std::optional<QString>> future)
{
    std::optional<QString> value = co_await future;
    co_return value;
}

// QCoro tasks start running when called, so the entry is in the log before the returned task is
// awaited. The log is held by pointer and must outlive the call.
QCoro::Task<void> skillTestRecord(QStringList *log, QString entry)
{
    log->append(entry);
    co_return;
}

// Every call the panel makes, in order ("standards:true", "custom:a:true",
// "import:<path>", "remove:a", "close").
struct SkillPanelCalls {
    QStringList log;

    AiSkillSettingsPanelInputs inputs(bool standardsOn, QList<AiCustomSkill> skills, QStringList enabled, bool canEdit)
    {
        AiSkillSettingsPanelInputs in;
        in.orvaneSkillEnabled = standardsOn;
        in.customSkills = std::move(skills);
        in.enabledFolderIds = std::move(enabled);
        // This project type is what makes the subtitle read "Flutter standards apply
        // automatically." while standards are on.
        in.projectTypeId = QStringLiteral("flutter_app");
        in.canEdit = canEdit;
        // The callbacks hold a plain pointer to the log, so this object has to outlive the panel
        // that gets them. The tests declare it before the panel or its window.
        QStringList *out = &log;
        // Switching standards and importing hand back a task the panel can wait for, while the
        // other callbacks write to the log directly.
        in.onOrvaneSkillChanged = [out](bool on) {
            return skillTestRecord(out, QStringLiteral("standards:") + (on ? QStringLiteral("true") : QStringLiteral("false")));
        };
        in.onCustomSkillChanged = [out](QString folder, bool on) {
            out->append(QStringLiteral("custom:") + folder + (on ? QStringLiteral(":true") : QStringLiteral(":false")));
        };
        in.onImportSkill = [out](QString path) { return skillTestRecord(out, QStringLiteral("import:") + path); };
        in.onRemoveSkill = [out](QString folder) { out->append(QStringLiteral("remove:") + folder); };
        in.onClose = [out] { out->append(QStringLiteral("close")); };
        return in;
    }
};

// Derives the texts from the folder name: "a" gives the id "user:a" and the name "A pack". Rows,
// chips and remove buttons are looked up by folder name, while the lines for this turn are
// searched by the pack name.
AiCustomSkill skillTestSkill(const QString &folder, AiCustomSkillKind kind)
{
    AiCustomSkill skill;
    skill.folderName = folder;
    skill.id = QStringLiteral("user:") + folder;
    skill.name = folder.toUpper() + QStringLiteral(" pack");
    skill.description = QStringLiteral("Guidance for ") + folder;
    skill.kind = kind;
    return skill;
}

// A window holding the panel, so its dialogs have somewhere to open.
class SkillPanelWindow {
public:
    explicit SkillPanelWindow(AiSkillSettingsPanelInputs inputs)
    {
        window.resize(700, 800);
        auto *layout = new QVBoxLayout(&window);
        panel = new AiSkillSettingsPanel(std::move(inputs), &window);
        layout->addWidget(panel);
        window.show();
        // Clicks and keys in a test depend on which window is active, so the window is made active
        // before waiting for it to be exposed.
        QApplication::setActiveWindow(&window);
        (void)QTest::qWaitForWindowExposed(&window);
    }

    // The confirmation now open over the window, waiting for it to show.
    OrvaneConfirmDialog *confirmation()
    {
        // Set again on every poll, because the top route can change while waiting. A route without
        // a confirmation in it, such as the upload dialog, gives null and the wait goes on. After
        // 3000 without success the result is whatever the last poll found, so callers check it for
        // null.
        OrvaneConfirmDialog *dialog = nullptr;
        pumpUntil(
            [&] {
                OrvaneModalRoute *route = OrvaneModalRoutes::instance().topFor(&window);
                dialog = route ? route->findChild<OrvaneConfirmDialog *>() : nullptr;
                return dialog != nullptr && dialog->isVisible();
            },
            3000);
        return dialog;
    }
    // True only when no route at all lies over the window, so an open upload dialog counts as well
    // as a confirmation.
    bool noDialog() const { return OrvaneModalRoutes::instance().topFor(&window) == nullptr; }
    void answer(bool confirm)
    {
        OrvaneConfirmDialog *dialog = confirmation();
        // A failed ASSERT returns from this helper only, not from the test that called it. It also
        // needs a function returning void, which is why answer gives nothing back.
        ASSERT_NE(dialog, nullptr);
        QTest::mouseClick(confirm ? dialog->confirmButton() : dialog->cancelButton(), Qt::LeftButton);
        // Waits for the route to go away, so that the next click in the test reaches the panel and
        // not a dialog that is still closing.
        ASSERT_TRUE(pumpUntil([&] { return noDialog(); }, 3000));
    }

    QWidget window;
    // Owned by the window through its Qt parent, so it must not be deleted here and is valid only
    // as long as the window.
    AiSkillSettingsPanel *panel = nullptr;
};

QString skillTestWrite(const QString &path, const QByteArray &text)
{
    // Creates missing parent folders first, so a test can write "pack/SKILL.md" into an empty
    // temporary folder in one step.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // EXPECT is used because ASSERT does not compile in a function that returns a value. The file
    // is closed, and its text flushed, when the QFile goes out of scope.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    return path;
}

} // namespace

TEST(SkillSelectorTest, ChipTextIsTheCustomPartOrGuidanceAndTheWholeLabelWhenDisabled)
{
    struct Case {
        const char *label;
        bool enabled;
        const char *chip;
    };
    // For an enabled chip the trimmed part after the dot is shown, so "  Premium Web standards ·
    // Neon  " becomes "Neon". Without a dot, "3 custom" and "Custom only" are already short enough
    // and stay, and the other labels fall back to "Guidance". A disabled chip skips all this and
    // keeps its label whole.
    const Case cases[] = {
        {"App standards", true, "Guidance"},
        {"App standards · Brand pack", true, "Brand pack"},
        {"App standards · 3 custom", true, "3 custom"},
        {"3 custom", true, "3 custom"},
        {"Custom only", true, "Custom only"},
        // Standards off and one skill: its name alone gives no short form.
        {"Brand pack", true, "Guidance"},
        {"No standards", true, "Guidance"},
        {"  Premium Web standards ·  Neon  ", true, "Neon"},
        {"No standards", false, "No standards"},
        {"App standards · Brand pack", false, "App standards · Brand pack"},
    };
    // The separator dot is not ASCII, so the labels have to be read as UTF-8 on both sides of the
    // comparison.
    for (const Case &c : cases)
        EXPECT_EQ(AiComposerSkillSelectorWidget::chipText(QString::fromUtf8(c.label), c.enabled), QString::fromUtf8(c.chip))
            << c.label;
}

TEST(SkillSelectorTest, PillShowsTextFrom20AndTheArrowFrom36WhenTappable)
{
    AiComposerPill pill(QStringLiteral("auto_stories_outlined"));
    int taps = 0;
    pill.setContent(QStringLiteral("Guidance"), QStringLiteral("App standards"), true, [&] { ++taps; });
    struct Case {
        int content;
        bool text;
        bool arrow;
    };
    // The rows sit on both sides of each limit: 19 and 20 for the text, 35 and 36 for the arrow.
    const Case cases[] = {{0, false, false}, {19, false, false}, {20, true, false}, {35, true, false}, {36, true, true}, {200, true, true}};
    for (const Case &c : cases) {
        // The limits apply to the width left inside the padding, so the padding of both sides is
        // added to the content width to get the size of the pill.
        pill.resize(c.content + int(2 * AiComposerPill::horizontalPadding), 24);
        EXPECT_EQ(pill.showsText(), c.text) << c.content;
        EXPECT_EQ(pill.showsArrow(), c.arrow) << c.content;
    }
    pill.show();
    QTest::mouseClick(&pill, Qt::LeftButton);
    EXPECT_EQ(taps, 1);

    // Disabled: no arrow however wide, and taps are ignored.
    pill.setContent(QStringLiteral("No standards"), QStringLiteral("No standards"), false, {});
    // The pill still has the width of the last row, 200, which did show the arrow. Its absence
    // therefore comes from the disabled state and not from a lack of room.
    EXPECT_FALSE(pill.showsArrow());
    EXPECT_TRUE(pill.showsText());
    QTest::mouseClick(&pill, Qt::LeftButton);
    EXPECT_EQ(taps, 1);
}

TEST(SkillSettingsPanelTest, EditRightsDecideTheZoneTheNoteTheChipsAndTheDeleteButtons)
{
    // One log serves all four panels below, so the check at the end covers the whole test: neither
    // building a panel nor clicking a disabled chip may report anything.
    SkillPanelCalls calls;
    {
        AiSkillSettingsPanel panel(calls.inputs(true, {}, {}, false));
        // Without edit rights and without skills the note stands in place of the upload zone. With
        // rights it is the other way round.
        ASSERT_NE(panel.emptyNote(), nullptr);
        EXPECT_EQ(panel.emptyNote()->text(), QStringLiteral("No brand or design pack in this project. Import one to guide "
                                                           "look and feel without changing architecture."));
        EXPECT_EQ(panel.uploadZone(), nullptr);
        EXPECT_FALSE(panel.standardsChips()->onChip()->options().enabled);
    }
    {
        AiSkillSettingsPanel panel(calls.inputs(true, {}, {}, true));
        EXPECT_EQ(panel.emptyNote(), nullptr);
        ASSERT_NE(panel.uploadZone(), nullptr);
        // The zone is large with a second line while there are no skills, and compact with one
        // line once the project has some.
        EXPECT_FALSE(panel.uploadZone()->isCompact());
        ASSERT_NE(panel.uploadZone()->secondLine(), nullptr);
        EXPECT_EQ(panel.uploadZone()->titleText(), QStringLiteral("Import a brand or design pack"));
        EXPECT_EQ(panel.standardsSubtitle()->text(), QStringLiteral("Flutter standards apply automatically."));
    }
    const QList<AiCustomSkill> skills{skillTestSkill(QStringLiteral("a"), AiCustomSkillKind::design),
                                      skillTestSkill(QStringLiteral("b"), AiCustomSkillKind::structure)};
    {
        AiSkillSettingsPanel panel(calls.inputs(false, skills, {}, false));
        EXPECT_EQ(panel.emptyNote(), nullptr);
        EXPECT_EQ(panel.uploadZone(), nullptr);
        // Read-only users still see the row of a skill. Only its controls, the chips and the
        // remove button, are left out.
        ASSERT_NE(panel.skillRow(QStringLiteral("a")), nullptr);
        EXPECT_EQ(panel.skillChips(QStringLiteral("a")), nullptr);
        EXPECT_EQ(panel.removeButton(QStringLiteral("b")), nullptr);
        EXPECT_EQ(panel.standardsSubtitle()->text(),
                  QStringLiteral("Only your custom guidance applies — built-in standards are off."));
        // The label is searched inside the row of b, because a search over the whole panel could
        // return the kind of skill a.
        const QLabel *kind = panel.skillRow(QStringLiteral("b"))->findChild<QLabel *>(QStringLiteral("skill-kind"));
        ASSERT_NE(kind, nullptr);
        EXPECT_EQ(kind->text(), QStringLiteral("Structure — can change Orvane architecture"));
        // Chips without edit rights show the value and do nothing.
        QTest::mouseClick(panel.standardsChips()->onChip()->inkWell(), Qt::LeftButton);
    }
    {
        AiSkillSettingsPanel panel(calls.inputs(true, skills, {QStringLiteral("a")}, true));
        ASSERT_NE(panel.uploadZone(), nullptr);
        EXPECT_TRUE(panel.uploadZone()->isCompact());
        EXPECT_EQ(panel.uploadZone()->secondLine(), nullptr);
        ASSERT_NE(panel.skillChips(QStringLiteral("a")), nullptr);
        // Only a is in the enabled list, so a has its on chip selected and b its off chip.
        EXPECT_TRUE(panel.skillChips(QStringLiteral("a"))->onChip()->options().selected);
        EXPECT_TRUE(panel.skillChips(QStringLiteral("b"))->offChip()->options().selected);
        EXPECT_NE(panel.removeButton(QStringLiteral("a")), nullptr);
    }
    EXPECT_EQ(calls.log, QStringList());
}

TEST(SkillSettingsPanelTest, WebTypesNameTheirStandards)
{
    struct Case {
        std::optional<QString> type;
        const char *subtitle;
    };
    // The three web types listed here have wordings of their own. A game type, an unknown type and
    // no type at all share the Flutter wording, so a type the panel does not know still gets a
    // valid sentence.
    const Case cases[] = {{QStringLiteral("web_basic"), "Basic Web standards apply automatically."},
                          {QStringLiteral("web_scroll"), "Cinematic Web standards apply automatically."},
                          {QStringLiteral("web_premium"), "Premium Web standards apply automatically."},
                          {QStringLiteral("flutter_game_3d"), "Flutter standards apply automatically."},
                          {QStringLiteral("no_such_type"), "Flutter standards apply automatically."},
                          {std::nullopt, "Flutter standards apply automatically."}};
    for (const Case &c : cases)
        EXPECT_EQ(AiSkillSettingsPanel::_enabledSubtitle(c.type), QString::fromUtf8(c.subtitle)) << c.type.value_or(QStringLiteral("none")).toStdString();
}

TEST(SkillSettingsPanelTest, ThisTurnFollowsTheOrderSkillsWereEnabledIn)
{
    SkillPanelCalls calls;
    const QList<AiCustomSkill> skills{skillTestSkill(QStringLiteral("a"), AiCustomSkillKind::design),
                                      skillTestSkill(QStringLiteral("b"), AiCustomSkillKind::design)};
    // The skills are listed a, b but enabled b, a. The two orders differ on purpose, since
    // otherwise the test could not tell which of them the lines follow.
    AiSkillSettingsPanel panel(calls.inputs(true, skills, {QStringLiteral("b"), QStringLiteral("a")}, true));
    const QString lines = panel.thisTurnLines().join(QLatin1Char('\n'));
    const qsizetype b = lines.indexOf(QStringLiteral("B pack"));
    const qsizetype a = lines.indexOf(QStringLiteral("A pack"));
    // indexOf gives -1 for a missing text, and -1 would pass the "less than" check below, so both
    // names must be found before their order means anything.
    ASSERT_GE(b, 0) << lines.toStdString();
    ASSERT_GE(a, 0) << lines.toStdString();
    EXPECT_LT(b, a) << lines.toStdString();
    // The labels on screen must match the computed lines in number, so a line can neither be lost
    // nor drawn twice.
    EXPECT_EQ(panel.findChildren<QLabel *>(QStringLiteral("skill-turn-line")).size(), panel.thisTurnLines().size());
}

TEST(SkillSettingsPanelTest, DropsTakeTheFirstFolderOrMarkdownFile)
{
    struct Case {
        const char *name;
        QList<AiSkillDroppedItem> items;
        std::optional<QString> taken;
    };
    // Items are tried in drop order, and the first that is a folder (true) or ends in .md in any
    // letter case is taken. So "/d/SKILL.md" wins over a folder dropped after it, while "/d/b.mdx"
    // does not count as markdown.
    const Case cases[] = {
        {"text file then folder", {{"/d/notes.txt", false}, {"/d/pack", true}}, QStringLiteral("/d/pack")},
        {"markdown then folder", {{"/d/SKILL.md", false}, {"/d/pack", true}}, QStringLiteral("/d/SKILL.md")},
        {"upper-case ending", {{"/d/GUIDE.MD", false}}, QStringLiteral("/d/GUIDE.MD")},
        {"no markdown", {{"/d/a.txt", false}, {"/d/b.mdx", false}}, std::nullopt},
        {"nothing", {}, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AiSkillUploadZone::pickDroppedPath(c.items), c.taken) << c.name;

    // A real drop: the zone shows the drag look while a drag is over it,
    // clears it on the drop and imports the folder.
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("pack"));
    // The kind is design, so the import goes through without a question. A structure pack would
    // open a confirmation first.
    skillTestWrite(folder + QStringLiteral("/SKILL.md"), "---\nname: Pack\nkind: design\n---\nColours.\n");
    const QString text = skillTestWrite(dir.filePath(QStringLiteral("notes.txt")), "x");
    SkillPanelCalls calls;
    SkillPanelWindow host(calls.inputs(true, {}, {}, true));
    AiSkillUploadZone *zone = host.panel->uploadZone();
    ASSERT_NE(zone, nullptr);
    QMimeData mime;
    // The text file comes first, so the zone has to pass over it to reach the folder.
    mime.setUrls({QUrl::fromLocalFile(text), QUrl::fromLocalFile(folder)});
    const QPoint at = zone->rect().center();
    // The events are built by hand and sent straight to the zone, with no real drag under way.
    // They only point to the mime data, which therefore has to live until both have been handled.
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(zone, &enter);
    EXPECT_TRUE(zone->isDragging());
    EXPECT_EQ(zone->titleText(), QStringLiteral("Drop instruction file or folder here"));
    EXPECT_EQ(zone->iconName(), QStringLiteral("download"));
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(zone, &drop);
    EXPECT_FALSE(zone->isDragging());
    // The import is not necessarily done when the drop event returns, so the loop runs until it is
    // logged.
    ASSERT_TRUE(pumpUntil([&] { return !calls.log.isEmpty(); }, 3000));
    EXPECT_EQ(calls.log, QStringList{QStringLiteral("import:") + folder});
    EXPECT_TRUE(host.noDialog());

    // Only files that are not markdown: nothing at all.
    calls.log.clear();
    QMimeData textOnly;
    textOnly.setUrls({QUrl::fromLocalFile(text)});
    QDropEvent ignored(QPointF(at), Qt::CopyAction, &textOnly, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(zone, &ignored);
    // The condition never holds, so this simply runs the event loop up to the limit of 50 and
    // gives an unwanted import the time to show up in the log.
    pumpUntil([] { return false; }, 50);
    EXPECT_EQ(calls.log, QStringList());
    EXPECT_TRUE(host.noDialog());
}

TEST(SkillSettingsPanelTest, StandardsOffAlwaysAsksAndOnNeverDoes)
{
    SkillPanelCalls calls;
    SkillPanelWindow host(calls.inputs(true, {}, {}, true));
    // On while already on: straight through.
    QTest::mouseClick(host.panel->standardsChips()->onChip()->inkWell(), Qt::LeftButton);
    // The click on the chip that is already on is still reported, and this first entry is the base
    // for the count of 2 at the end.
    ASSERT_TRUE(pumpUntil([&] { return calls.log.size() == 1; }, 3000));
    EXPECT_TRUE(host.noDialog());

    // Off: asked; declining changes nothing, confirming turns them off.
    QTest::mouseClick(host.panel->standardsChips()->offChip()->inkWell(), Qt::LeftButton);
    OrvaneConfirmDialog *dialog = host.confirmation();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->titleLabel()->text(), QStringLiteral("Disable Orvane standards?"));
    // Waits until the dialog is gone, so the second click on the off chip opens a fresh question.
    host.answer(false);
    QTest::mouseClick(host.panel->standardsChips()->offChip()->inkWell(), Qt::LeftButton);
    host.answer(true);
    ASSERT_TRUE(pumpUntil([&] { return calls.log.size() == 2; }, 3000));
    // A declined question that still made a call would appear here as an extra entry, so the exact
    // list also proves that declining did nothing.
    EXPECT_EQ(calls.log, (QStringList{QStringLiteral("standards:true"), QStringLiteral("standards:false")}));
}

TEST(SkillSettingsPanelTest, StructureSkillsAskBeforeTheyAreEnabledAndRemovalAsksFirst)
{
    SkillPanelCalls calls;
    // One skill for each path: d is a design pack and never asks, s is a structure pack that is
    // off and asks, and "on" is a structure pack that is already enabled.
    const QList<AiCustomSkill> skills{skillTestSkill(QStringLiteral("d"), AiCustomSkillKind::design),
                                      skillTestSkill(QStringLiteral("s"), AiCustomSkillKind::structure),
                                      skillTestSkill(QStringLiteral("on"), AiCustomSkillKind::structure)};
    SkillPanelWindow host(calls.inputs(true, skills, {QStringLiteral("on")}, true));
    QTest::mouseClick(host.panel->skillChips(QStringLiteral("d"))->onChip()->inkWell(), Qt::LeftButton);
    // Already enabled: no question.
    QTest::mouseClick(host.panel->skillChips(QStringLiteral("on"))->onChip()->inkWell(), Qt::LeftButton);
    EXPECT_TRUE(host.noDialog());
    QTest::mouseClick(host.panel->skillChips(QStringLiteral("s"))->onChip()->inkWell(), Qt::LeftButton);
    OrvaneConfirmDialog *dialog = host.confirmation();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->titleLabel()->text(), QStringLiteral("Enable structure guidance?"));
    host.answer(true);
    // The three calls are d, "on" and s, where s is logged only after its question has been
    // confirmed.
    ASSERT_TRUE(pumpUntil([&] { return calls.log.size() == 3; }, 3000));
    // Switching a structure skill off needs no question. The panel still has its first inputs
    // here, in which s was not enabled, and reports the click all the same.
    QTest::mouseClick(host.panel->skillChips(QStringLiteral("s"))->offChip()->inkWell(), Qt::LeftButton);
    EXPECT_TRUE(host.noDialog());

    QTest::mouseClick(host.panel->removeButton(QStringLiteral("d")), Qt::LeftButton);
    dialog = host.confirmation();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->titleLabel()->text(), QStringLiteral("Remove custom guidance?"));
    EXPECT_EQ(dialog->confirmButton()->text(), QStringLiteral("Remove"));
    // Declining must leave the log at four entries, so the fifth that is waited for below can only
    // come from the confirmed removal.
    host.answer(false);
    QTest::mouseClick(host.panel->removeButton(QStringLiteral("d")), Qt::LeftButton);
    host.answer(true);
    ASSERT_TRUE(pumpUntil([&] { return calls.log.size() == 5; }, 3000));
    EXPECT_EQ(calls.log, (QStringList{QStringLiteral("custom:d:true"), QStringLiteral("custom:on:true"),
                                      QStringLiteral("custom:s:true"), QStringLiteral("custom:s:false"),
                                      QStringLiteral("remove:d")}));
}

TEST(SkillSettingsPanelTest, AStructurePackPickedInTheDialogIsAskedAboutOnceAfterItClosed)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("arch"));
    skillTestWrite(folder + QStringLiteral("/SKILL.md"), "---\nname: Arch\nkind: structure\n---\nLayers.\n");
    NativeFilePickerHelper::Dialogs dialogs;
    int picks = 0;
    // Stands in for the system folder dialog and answers at once. The captures belong to the
    // lambda object and not to the coroutine, which is fine here because the body never suspends
    // and so does not need them later.
    dialogs.folder = [&picks, folder](QString) -> QCoro::Task<std::optional<QString>> {
        ++picks;
        co_return folder;
    };
    // The dialogs are shared by the whole program, so the previous ones are kept and put back at
    // the end for the tests that run later.
    const NativeFilePickerHelper::Dialogs previous = NativeFilePickerHelper::setDialogs(dialogs);

    // The first pass declines and the second confirms. Each gets its own log and window, so
    // nothing carries over except the count of picks.
    for (const bool confirm : {false, true}) {
        SkillPanelCalls calls;
        SkillPanelWindow host(calls.inputs(true, {}, {}, true));
        QTest::mouseClick(host.panel->uploadZone(), Qt::LeftButton);
        OrvaneModalRoute *upload = nullptr;
        // The route and its folder tile are waited for together, since the route can be on top
        // before its content can be found.
        ASSERT_TRUE(pumpUntil([&] {
            upload = OrvaneModalRoutes::instance().topFor(&host.window);
            return upload && upload->findChild<OrvaneInkWell *>(QStringLiteral("skill-upload-folder"));
        }));
        EXPECT_EQ(upload->routeName(), QStringLiteral("AiSkillUploadDialog"));
        QWidget *tile = upload->findChild<OrvaneInkWell *>(QStringLiteral("skill-upload-folder"));
        // The tile may exist before it is visible, and the click has to wait until it can be seen.
        ASSERT_TRUE(pumpUntil([&] { return tile->isVisible(); }));
        QTest::mouseClick(tile, Qt::LeftButton);
        // The upload dialog may still be the top route at this moment. It holds no confirmation,
        // so the helper keeps polling until the question is there.
        OrvaneConfirmDialog *question = host.confirmation();
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(question->titleLabel()->text(), QStringLiteral("Upload structure guidance?"));
        // The upload dialog is gone by the time the question shows.
        EXPECT_EQ(OrvaneModalRoutes::instance().count(QStringLiteral("AiSkillUploadDialog")), 0);
        host.answer(confirm);
        // A confirmed import is waited for with a long limit. After declining nothing should come,
        // so a short wait is enough to catch a stray call.
        pumpUntil([&] { return !calls.log.isEmpty(); }, confirm ? 3000 : 50);
        EXPECT_EQ(calls.log, confirm ? QStringList{QStringLiteral("import:") + folder} : QStringList()) << confirm;
        EXPECT_TRUE(host.noDialog());
    }
    // One pick per pass: neither answer to the question may open the folder dialog again.
    EXPECT_EQ(picks, 2);
    NativeFilePickerHelper::setDialogs(previous);
}

// ---- The chip on the toolbar, over the assistant ----------------------------------------

namespace {

// Puts a toolbar for an open Flutter project at the bottom of a shown window, with the signed-in
// user as its owner. The world has to be filled in before syncSkillsForProject runs, and that
// before the toolbar is built, so that the chip starts out with the project's values.
class SkillSelectorAssistantTest : public AssistantFixture {
public:
    SkillSelectorAssistantTest()
    {
        world.openProjectId = kProjectId;
        world.openProjectTypeId = QStringLiteral("flutter_app");
        world.ide.root = projectDir.path();
        if (world.signedInUserId.isEmpty())
            world.signedInUserId = kUserId;
        // The signed-in user holds the lock and is the owner, which gives the tests the right to
        // change the workspace. The import test checks that right before it relies on it.
        world.ide.lockMemberId = kUserId;
        world.ide.lockRole = ProjectRole::owner;
        controller.syncSkillsForProject();
        page = new QWidget;
        auto *layout = new QVBoxLayout(page);
        layout->addStretch(1);
        toolbar = new AiComposerToolbarWidget(controller, page);
        layout->addWidget(toolbar);
        messenger = std::make_unique<OrvaneScaffoldMessenger>(page);
        messenger->resize(760, 620);
        messenger->show();
        QApplication::setActiveWindow(messenger.get());
        (void)QTest::qWaitForWindowExposed(messenger.get());
    }

    AiComposerSkillSelectorWidget *selector() const { return toolbar->skillChip(); }
    // Returns only when the panel is there and visible, so callers can use selector()->panel()
    // right away. Pointers to the panel are not to be kept past closePopup.
    void openPopup()
    {
        QTest::mouseClick(selector()->pill(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        ASSERT_TRUE(pumpUntil([&] { return selector()->panel() != nullptr && selector()->panel()->isVisible(); }, 3000));
    }
    void closePopup()
    {
        QTest::mouseClick(selector()->panel()->closeButton(), Qt::LeftButton);
        ASSERT_TRUE(pumpUntil([&] { return !selector()->isPopupOpen(); }, 3000));
    }

    QTemporaryDir projectDir;
    // Made while the members are initialised, before the body of the constructor runs, so the
    // world is still unset at this point and the sync there is what brings the project in.
    ControllerAiAssistant &controller = makeController();
    QWidget *page = nullptr;
    AiComposerToolbarWidget *toolbar = nullptr;
    // Declared last and therefore destroyed first, so the widgets shown in it go while the
    // controller and the project folder still exist.
    std::unique_ptr<OrvaneScaffoldMessenger> messenger;
};

} // namespace

TEST_F(SkillSelectorAssistantTest, TheChipOpensThePopupThatOnlyEscapeOrCloseShuts)
{
    // The label is "App standards" with no custom part, so the chip shortens it to "Guidance" and
    // the tooltip keeps the full text.
    EXPECT_EQ(selector()->pill()->text(), QStringLiteral("Guidance"));
    EXPECT_EQ(selector()->pill()->toolTipText(), QStringLiteral("App standards"));
    openPopup();
    EXPECT_EQ(OrvaneModalRoutes::instance().count(QStringLiteral("AiSkillSettingsPopup")), 1);

    // A click on the dimmed rest of the window leaves it open.
    OrvaneModalRoute *route = OrvaneModalRoutes::instance().topFor(messenger.get());
    ASSERT_NE(route, nullptr);
    // Turns null if the click gets the route deleted, so the checks below never touch a dead
    // pointer.
    const QPointer<OrvaneModalRoute> clicked(route);
    QTest::mouseClick(route, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // A route decides on the press; a closing one says so at once.
    ASSERT_FALSE(clicked.isNull());
    EXPECT_FALSE(clicked->isClosed());
    EXPECT_TRUE(selector()->isPopupOpen());
    // Escape goes to the widget with the focus, as a real key press would, and to the route itself
    // when nothing has the focus.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : route, Qt::Key_Escape);
    ASSERT_TRUE(pumpUntil([&] { return !selector()->isPopupOpen(); }, 3000));

    openPopup();
    closePopup();

    // Without a project the chip is the whole label and opens nothing.
    world.openProjectId.reset();
    // The project has just been taken away in the world. The controller has to read that first and
    // the chip after it, because refresh shows what the controller holds.
    controller.syncSkillsForProject();
    selector()->refresh();
    EXPECT_FALSE(selector()->pill()->isEnabled());
    EXPECT_EQ(selector()->pill()->text(), controller.skillDisplayLabel());
    EXPECT_FALSE(selector()->pill()->hasTapHandler());
}

TEST_F(SkillSelectorAssistantTest, AFailureIsShownWhileThePopupIsOpenAndDroppedAfterItClosed)
{
    // The importer's own answer, through the panel, while the popup is open.
    const QString missing = projectDir.filePath(QStringLiteral("no-such-pack"));
    ASSERT_TRUE(controller.canMutateProjectWorkspace());
    openPopup();
    // Calls the import step directly with a path that does not exist, leaving out the upload
    // dialog, so the error comes from the importer itself.
    spawn(selector()->panel()->_confirmAndImportSkill(missing), QStringLiteral("test.import"));
    ASSERT_TRUE(pumpUntil([&] { return messenger->current().has_value(); }, 5000));
    EXPECT_FALSE(messenger->current()->content.isEmpty());
    // The first message must be gone before the loop starts, because the loop decides by whether
    // any message is showing.
    messenger->hideCurrentSnackBar();
    ASSERT_TRUE(pumpUntil([&] { return !messenger->current().has_value(); }, 5000));

    // Operations that end when the test says: one after the popup closed,
    // one while it is open again.
    for (const bool closeFirst : {true, false}) {
        // The operation stays pending until the promise is finished, which lets the popup be
        // closed in between. The text given as its result is the failure to report.
        auto promise = std::make_shared<QPromise<std::optional<QString>>>();
        promise->start();
        auto reported = observe(AiComposerSkillSelectorWidget::_reportSkillOperation(
            selector(), skillTestAwaitAnswer(promise->future())));
        if (closeFirst)
            closePopup();
        promise->addResult(std::optional<QString>(QStringLiteral("Could not remove the skill folder.")));
        promise->finish();
        ASSERT_TRUE(pumpUntil([&] { return reported->done; }));
        // A dropped failure is not an error of the reporting task: it must end normally whether or
        // not the popup is still open.
        EXPECT_FALSE(reported->error);
        EXPECT_EQ(messenger->current().has_value(), !closeFirst) << closeFirst;
        // The second pass needs the popup open while its operation ends, so it is opened again
        // here.
        if (closeFirst)
            openPopup();
    }
    // Only the second pass may have shown a message, so this text is the one reported while the
    // popup was open.
    EXPECT_EQ(messenger->current()->content, QStringLiteral("Could not remove the skill folder."));
}

TEST_F(SkillSelectorAssistantTest, AWarningAnsweredAfterThePopupClosedChangesNothing)
{
    ASSERT_TRUE(controller.orvaneSkillEnabled());
    openPopup();
    AiSkillSettingsPanel *panel = selector()->panel();
    // The popup's own route is kept so that it can be told apart from the warning, which opens as
    // a second route over the same window.
    OrvaneModalRoute *popup = OrvaneModalRoute::of(panel);
    ASSERT_NE(popup, nullptr);
    QTest::mouseClick(panel->standardsChips()->offChip()->inkWell(), Qt::LeftButton);
    OrvaneConfirmDialog *warning = nullptr;
    ASSERT_TRUE(pumpUntil([&] {
        OrvaneModalRoute *top = OrvaneModalRoutes::instance().topFor(messenger.get());
        warning = top && top != popup ? top->findChild<OrvaneConfirmDialog *>() : nullptr;
        return warning && warning->isVisible();
    }));
    EXPECT_EQ(warning->titleLabel()->text(), QStringLiteral("Disable Orvane standards?"));
    // The warning lies on top, so the popup's close button cannot be reached by a click. Popping
    // its route directly closes the popup while the question is still unanswered.
    popup->pop();
    QTest::mouseClick(warning->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return OrvaneModalRoutes::instance().topFor(messenger.get()) == nullptr; }, 3000));
    // A late change would arrive after the routes have gone, so two more frames run before the
    // value is checked.
    pumpFrames(2);
    EXPECT_TRUE(controller.orvaneSkillEnabled());
}

TEST_F(SkillSelectorAssistantTest, ThePopupAndTheChipFollowTheAssistantsValues)
{
    openPopup();
    // Used after the change only to compare addresses. The popup gets a new panel when the values
    // change, so the old one must not be read any more.
    AiSkillSettingsPanel *before = selector()->panel();
    EXPECT_EQ(before->standardsSubtitle()->text(), QStringLiteral("Flutter standards apply automatically."));
    auto turningOff = observe(controller.setOrvaneSkillEnabled(false));
    // Three things have to come together: the change has finished, a different panel is in place
    // and its subtitle has the new text. Waiting for the task alone could look at the popup before
    // it was rebuilt.
    ASSERT_TRUE(pumpUntil([&] {
        AiSkillSettingsPanel *now = selector()->panel();
        return turningOff->done && now && now != before &&
               now->standardsSubtitle()->text() ==
                   QStringLiteral("Only your custom guidance applies — built-in standards are off.");
    }, 3000));
    EXPECT_FALSE(controller.orvaneSkillEnabled());
    EXPECT_EQ(selector()->pill()->toolTipText(), controller.skillDisplayLabel());
    // The expected text goes through chipText with the controller's current label, so the chip is
    // held to the same shortening rule that the table test checks.
    EXPECT_EQ(selector()->pill()->text(),
              AiComposerSkillSelectorWidget::chipText(controller.skillDisplayLabel(), true));
}
