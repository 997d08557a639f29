/*
 * Tests the parts behind the settings dialog in two groups. The first types queries into a dialog
 * without a project and calls the search helper directly, to pin down which words lead to which
 * section. The second puts the theme grid, the auto-save chips and the layout board over one
 * settings controller, acts on them with clicks and drops, and follows each change into the
 * controller and on to the saved document. Saving runs on the fake clock, so a test must advance
 * it before a debounced value can be read back.
 */
#include "app/core/after_frame.h"
#include "app/core/app_container.h"
#include "app/ide/controller_ide_settings.h"
#include "app/ide/ide_layout_monitor_body.h"
#include "app/ide/ide_layout_settings_board.h"
#include "app/ide/ide_layout_slot.h"
#include "app/ide/ide_settings_auto_save_card.h"
#include "app/ide/ide_settings_dialog.h"
#include "app/ide/ide_settings_search_helper.h"
#include "app/ide/ide_settings_theme_grid.h"
#include "app/ide/ide_settings_theme_tile.h"
#include "app/ide/workbench/ide_user_config_firestore_helper.h"
#include "app/platform/backend/embedded_document_store.h"
#include "app/remote/crud_firestore.h"
#include "app/firebase/integrations/controller_integration.h"
#include "app/firebase/integrations/integrations_catalog_widget.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_scaffold_messenger.h"

#include <QLabel>

#include "tests/fixtures/fake_auth_client.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/store_fixture.h"
#include "tests/fixtures/task_runner.h"

#include <QDropEvent>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace orvane {
namespace {

using Section = IdeSettingsSection;
using Sections = QList<IdeSettingsSection>;
using Zone = IdeLayoutZoneId;
using Zones = QList<IdeLayoutZoneId>;

// The dialog without a project, searched as a user types.
class IdeSettingsSearchTest : public ::testing::Test {
protected:
    IdeSettingsSearchTest() { appContainer().resetForTest(); }
    ~IdeSettingsSearchTest() override
    {
        // Delayed work left by the dialogs runs now, while the clock and store still exist and
        // before the container is reset.
        clock.advance(10000);
        test::processEvents();
        appContainer().resetForTest();
    }

    test::FakeClock clock;
    test::StoreFixture store;
};

TEST_F(IdeSettingsSearchTest, QueriesWithoutAProjectFindTheirSections)
{
    IdeSettingsDialog dialog(std::nullopt, std::nullopt);
    // The full list without a project; a blank query has to bring back exactly this list.
    const Sections six{Section::editorTheme,       Section::autoSave,     Section::sidePanels,
                       Section::keyboardShortcuts, Section::integrations, Section::account};
    EXPECT_EQ(dialog.visibleSections(), six);

    struct Case {
        const char *query;
        Sections expected;
    };
    // Every word of a query must be found in the same section: "profile logout" finds the account
    // and "open firebase console" the integrations, but "logout firebase" has its words in
    // different sections and finds none. Case and repeated spaces make no difference.
    const Case cases[] = {
        {"ctrl enter", {Section::keyboardShortcuts}},
        {"  CTRL    Enter ", {Section::keyboardShortcuts}},
        {"midnight", {Section::editorTheme}},
        {"55%", {Section::sidePanels}},
        {"logout firebase", {}},
        {"profile logout", {Section::account}},
        {"open firebase console", {Section::integrations}},
        {"   ", six},
    };
    for (const Case &c : cases) {
        // One dialog serves all the cases, so each query must replace the one before it rather
        // than narrow its result further.
        dialog.setQuery(QString::fromUtf8(c.query));
        EXPECT_EQ(dialog.visibleSections(), c.expected) << c.query;
    }

    // Two letters anywhere in a corpus: "On" of auto-save, "connect" of the integrations.
    dialog.setQuery(QStringLiteral("on"));
    // So short a query can match more sections than these two, hence containment instead of an
    // exact list.
    const Sections on = dialog.visibleSections();
    EXPECT_TRUE(on.contains(Section::autoSave));
    EXPECT_TRUE(on.contains(Section::integrations));
}

TEST_F(IdeSettingsSearchTest, LiveValuesBelongToTheirSections)
{
    IdeSettingsSearchContext context;
    // The context is captured by reference, so each value set below counts from the next search
    // on. Sections are collected in catalogue order, which is the order the expected lists use.
    const auto find = [&](const QString &query) {
        Sections found;
        for (const IdeSettingsSectionInfo &info : ideSettingsSections()) {
            if (IdeSettingsSearchHelper::matches(context, info.description, info.group, info.label, query,
                                                 info.section))
                found << info.section;
        }
        return found;
    };
    // Searched first with an empty context, to show that the later match comes from the team
    // phrases and not from the section's fixed texts.
    EXPECT_EQ(find(QStringLiteral("ann@team.dev")), Sections{});
    context.teamPhrases = {QStringLiteral("Ann"), QStringLiteral("ann@team.dev")};
    EXPECT_EQ(find(QStringLiteral("ann@team.dev")), Sections{Section::teamAccess});

    // The spaces around the name must not get in the way of a match.
    context.userDisplayName = QStringLiteral("  Bea Quill ");
    context.userEmail = QStringLiteral("bea@quill.dev");
    EXPECT_EQ(find(QStringLiteral("bea quill")), Sections{Section::account});
    context.integrationPhrases = {QStringLiteral("my-fire-1")};
    EXPECT_EQ(find(QStringLiteral("MY-FIRE-1")), Sections{Section::integrations});

    ProjectModel project;
    project.uid = QStringLiteral("p1");
    project.name = QStringLiteral("Zebrashop");
    // A project's name leads to two sections, and the machine section is not one of them.
    context.project = project;
    EXPECT_EQ(find(QStringLiteral("zebrashop")), (Sections{Section::teamAccess, Section::integrations}));
}

TEST_F(IdeSettingsSearchTest, ANarrowedQuerySelectsTheFirstSectionLeftAndClearingKeepsIt)
{
    IdeSettingsDialog dialog(std::nullopt, std::nullopt);
    EXPECT_EQ(dialog.selectedSection(), Section::editorTheme);
    // The theme section, selected so far, doesn't match this query, so the selection moves to the
    // first section that does.
    dialog.setQuery(QStringLiteral("ctrl enter"));
    test::processEvents();
    EXPECT_EQ(dialog.selectedSection(), Section::keyboardShortcuts);
    EXPECT_EQ(dialog.breadcrumb()->text(), QStringLiteral("Environment › Keyboard shortcuts"));
    // Clearing the query brings the other sections back but doesn't restore the earlier selection.
    dialog.setQuery(QString());
    EXPECT_EQ(dialog.selectedSection(), Section::keyboardShortcuts);
}

TEST_F(IdeSettingsSearchTest, TheIntegrationsListStartsNotConnectedAndItsAccountsAreSearchable)
{
    QWidget window;
    auto *host = new QWidget;
    auto *messenger = new OrvaneScaffoldMessenger(host, &window);
    window.resize(800, 600);
    messenger->resize(800, 600);
    auto *catalog = new IntegrationsCatalogWidget(std::nullopt, host);
    window.show();
    EXPECT_EQ(catalog->statusLabel(QStringLiteral("google"))->text(), QStringLiteral("Not connected"));
    EXPECT_EQ(catalog->statusLabel(QStringLiteral("figma"))->text(), QStringLiteral("Not connected"));

    // The label is stored with spaces around it and must come out trimmed as a search phrase.
    appContainer().read<ControllerIntegration>().setIdentities({{.accountLabel = QStringLiteral(" ann@gmail.com ")}}, {});
    EXPECT_EQ(appContainer().read<ControllerIntegration>().searchPhrases(), QStringList{QStringLiteral("ann@gmail.com")});
}

// Settings over an in-memory store whose saved record the test reads.
class IdeSettingsSectionsTest : public ::testing::Test {
protected:
    // The signed-in user gets the same uid that the store handle reports as its caller and that
    // savedIde() reads, so all three mean one document.
    IdeSettingsSectionsTest() { auth.setUser(test::FakeAuthClient::sampleUser(uid)); }
    // Gives the saved "ide" map from the user's document, after letting queued work run. The
    // result is empty only when the document itself is absent; a document without that map gives
    // an empty map, so has_value() alone proves just that something was written.
    std::optional<QVariantMap> savedIde()
    {
        test::processEvents(10);
        const std::optional<QVariantMap> document = test::runTask(admin.getDocument(QStringLiteral("Users"), uid));
        if (!document)
            return std::nullopt;
        return document->value("config").toMap().value("ide").toMap();
    }

    test::FakeClock clock;
    QString uid = QStringLiteral("u1");
    std::shared_ptr<EmbeddedDocumentStore> store = EmbeddedDocumentStore::openInMemory();
    // The caller is worked out by a lambda that reads uid from the fixture. The members below
    // build on each other in turn (handle, firestore, helper, settings), so their order of
    // declaration matters.
    std::shared_ptr<DocumentStore> handle =
        store->boundTo([this] { return std::optional<StoreCaller>(StoreCaller{uid, uid + "@x.dev"}); });
    CRUDFirestore firestore{handle};
    // Works on the store without a bound caller, so reading the result back doesn't depend on the
    // handle under test.
    CRUDFirestore admin{store};
    test::FakeAuthClient auth;
    IdeUserConfigFirestoreHelper helper{firestore, &auth};
    ControllerIdeSettings settings{&helper};
};

TEST_F(IdeSettingsSectionsTest, ThemeGridColumnsFollowTheWidthAndATapChecksTheTileAtOnce)
{
    IdeSettingsThemeGrid grid(settings);
    grid.show();
    // 370 is enough for two columns and 369 is not, while 1000 still gives three: extra width
    // doesn't add a fourth.
    const std::pair<int, int> widths[] = {{560, 3}, {370, 2}, {369, 1}, {1000, 3}};
    for (const auto &[width, columns] : widths) {
        grid.resize(width, grid.heightForWidth(width));
        EXPECT_EQ(grid.columns(), columns) << width;
    }
    // Two columns: the second tile sits beside the first, 10 apart.
    grid.resize(370, grid.heightForWidth(370));
    IdeSettingsThemeTile *first = grid.tileFor(CodeEditorThemeId::orvane);
    IdeSettingsThemeTile *second = grid.tileFor(CodeEditorThemeId::oneDarkPro);
    // QRect::right() is the last pixel inside the rectangle, hence the extra 1: a tile covering 0
    // to 179 with the next one at 190 gives 190 - 179 - 1 = 10.
    EXPECT_EQ(second->geometry().left() - first->geometry().right() - 1, IdeSettingsThemeGrid::tileGap);
    EXPECT_EQ(second->geometry().top(), first->geometry().top());

    EXPECT_TRUE(first->isSelected());
    IdeSettingsThemeTile *nord = grid.tileFor(CodeEditorThemeId::nord);
    QTest::mouseClick(nord, Qt::LeftButton);
    // Checked before the clock moves: the tiles and the controller change with the click, and only
    // saving waits.
    EXPECT_TRUE(nord->isSelected());
    EXPECT_FALSE(first->isSelected());
    EXPECT_EQ(settings.codeEditorThemeId(), CodeEditorThemeId::nord);
    // Runs the work put off until after the frame before any time passes, so that it is done when
    // the debounce is measured.
    AfterFrame::pump();
    // One millisecond short of the debounce there is no document yet; the next millisecond writes
    // it.
    clock.advance(ControllerIdeSettings::persistDebounceMs - 1);
    EXPECT_FALSE(savedIde().has_value());
    clock.advance(1);
    ASSERT_TRUE(savedIde().has_value());
    EXPECT_EQ(savedIde()->value("codeEditorThemeId").toString(), QStringLiteral("nord"));
}

TEST_F(IdeSettingsSectionsTest, AutoSaveChipsShowAndSetTheSwitch)
{
    IdeSettingsAutoSaveCard card(settings);
    card.show();
    // A fresh controller has auto-save switched on, so the off chip is the one that causes a
    // change.
    EXPECT_TRUE(card.onChip()->isChecked());
    EXPECT_FALSE(card.offChip()->isChecked());
    QTest::mouseClick(card.offChip(), Qt::LeftButton);
    EXPECT_FALSE(settings.cloudAutoSaveEnabled());
    EXPECT_TRUE(card.offChip()->isChecked());
    EXPECT_FALSE(card.onChip()->isChecked());
    // A second tap on the selected chip keeps it selected.
    QTest::mouseClick(card.offChip(), Qt::LeftButton);
    EXPECT_TRUE(card.offChip()->isChecked());
    // Saved at once, with no debounce.
    ASSERT_TRUE(savedIde().has_value());
    // The clock was not advanced in this test, unlike for the theme, so a debounced save would not
    // have arrived.
    EXPECT_EQ(savedIde()->value("cloudAutoSaveEnabled"), QVariant(false));
}

// Sends a slot's drag to another slot as the drag-and-drop machinery would.
bool dropOnto(IdeLayoutSlot *target, int draggedIndex)
{
    // The events only point to this data, so it has to live until both have been delivered.
    std::unique_ptr<QMimeData> mime(IdeLayoutSlot::mimeFor(draggedIndex));
    const QPointF at = QRectF(target->rect()).center();
    QDragEnterEvent enter(at.toPoint(), Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    // Read between the two events, because the drop takes the highlight away again. The function
    // returns true only if the enter and the drop were both accepted and the slot lit up in
    // between.
    const bool highlighted = target->body()->isHighlighted();
    QDropEvent drop(at, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    EXPECT_FALSE(target->body()->isHighlighted());
    return enter.isAccepted() && drop.isAccepted() && highlighted;
}

TEST_F(IdeSettingsSectionsTest, DroppingTheFirstSlotOnTheThirdSwapsAndSavesTheOrder)
{
    IdeLayoutSettingsBoard board(settings);
    board.resize(620, 200);
    board.show();
    test::processEvents();
    EXPECT_EQ(board.shownOrder(), (Zones{Zone::explorer, Zone::editor, Zone::ai}));
    // The index written into the drag data must be read back unchanged; the temporary owner lives
    // until the whole expression is done.
    EXPECT_EQ(IdeLayoutSlot::draggedIndex(std::unique_ptr<QMimeData>(IdeLayoutSlot::mimeFor(2)).get()), 2);

    // Slot 0 and slot 2 trade places and the middle one stays, so explorer, editor, ai becomes ai,
    // editor, explorer. The controller has the new order at once; the board is read after events
    // have run.
    ASSERT_TRUE(dropOnto(board.slotAt(2), 0));
    EXPECT_EQ(settings.layoutOrder(), (Zones{Zone::ai, Zone::editor, Zone::explorer}));
    test::processEvents();
    EXPECT_EQ(board.shownOrder(), (Zones{Zone::ai, Zone::editor, Zone::explorer}));
    EXPECT_EQ(board.slotAt(0)->zone(), Zone::ai);
    // 25 : 55 : 20 of the row, give or take the layout's rounding.
    const double total = board.slotAt(0)->width() + board.slotAt(1)->width() + board.slotAt(2)->width();
    // The total adds up the slots alone, so the gaps between them don't distort the shares.
    EXPECT_NEAR(board.slotAt(0)->width() / total, 0.25, 0.01);
    EXPECT_NEAR(board.slotAt(1)->width() / total, 0.55, 0.01);
    EXPECT_NEAR(board.slotAt(2)->width() / total, 0.20, 0.01);
    EXPECT_EQ(board.slotAt(1)->height(), IdeLayoutSlot::slotHeight);
    EXPECT_EQ(board.slotAt(1)->geometry().left() - board.slotAt(0)->geometry().right() - 1,
              IdeLayoutSettingsBoard::slotGap);

    // The new order is saved through the same debounce as the theme, as a list of zone names.
    clock.advance(ControllerIdeSettings::persistDebounceMs);
    ASSERT_TRUE(savedIde().has_value());
    EXPECT_EQ(savedIde()->value("layoutOrder").toStringList(),
              (QStringList{QStringLiteral("ai"), QStringLiteral("editor"), QStringLiteral("explorer")}));
}

TEST_F(IdeSettingsSectionsTest, ASlotDroppedOnItselfIsRefusedAndNothingIsSaved)
{
    IdeLayoutSettingsBoard board(settings);
    board.resize(620, 200);
    board.show();
    // A false result means at least one of the three signs of an accepted drag was missing.
    EXPECT_FALSE(dropOnto(board.slotAt(1), 1));
    // Neither is a drag that carries no slot.
    QMimeData text;
    // The text reads like a slot index, but plain text is not the form mimeFor() produces, so the
    // slot must turn it down on entry.
    text.setText(QStringLiteral("0"));
    QDragEnterEvent enter(QPoint(5, 5), Qt::MoveAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(board.slotAt(2), &enter);
    EXPECT_FALSE(enter.isAccepted());
    // Time passes before the store is read, to give a delayed save the chance to show up; no
    // document at all means nothing was written.
    clock.advance(5000);
    EXPECT_EQ(settings.layoutOrder(), (Zones{Zone::explorer, Zone::editor, Zone::ai}));
    EXPECT_FALSE(savedIde().has_value());
}

} // namespace
} // namespace orvane
