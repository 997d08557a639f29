/*
 * Checks how the IDE settings order their layout zones, and when their changes are announced and
 * saved. Setters act on the controller in memory; theme changes are announced after the frame and
 * written after a debounce, so the tests drive AfterFrame::pump() and the fake clock separately.
 * The controller writes through a store handle bound to the current user, while the tests read the
 * result through a second, unbound one.
 */
#include "app/core/after_frame.h"
#include "app/ide/controller_ide_settings.h"
#include "app/ide/workbench/ide_user_config_firestore_helper.h"
#include "app/platform/backend/embedded_document_store.h"
#include "app/remote/crud_firestore.h"
#include "tests/fixtures/fake_auth_client.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/task_runner.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace orvane;
using namespace orvane::test;

namespace {

using Zone = IdeLayoutZoneId;
using Zones = QList<IdeLayoutZoneId>;

// Settings over an in-memory store whose saves the test can count.
class IdeSettingsLayoutTest : public ::testing::Test {
protected:
    // Runs after all members are built, the settings included, so the controller is constructed
    // before a user is signed in.
    IdeSettingsLayoutTest() { auth.setUser(test::FakeAuthClient::sampleUser(uid)); }
    QString savedTheme()
    {
        // A save runs as a task of its own, so the event loop has to turn before its result can be
        // read.
        processEvents(10);
        // Gives an empty string both when the user has no document and when the document holds no
        // theme, which is how the tests see that nothing was saved yet.
        const std::optional<QVariantMap> document = runTask(admin.getDocument(QStringLiteral("Users"), uid));
        if (!document)
            return {};
        return document->value("config").toMap().value("ide").toMap().value("codeEditorThemeId").toString();
    }

    FakeClock clock;
    QString uid = QStringLiteral("u1");
    std::shared_ptr<EmbeddedDocumentStore> store = EmbeddedDocumentStore::openInMemory();
    // The caller is worked out from uid inside the lambda, so the handle follows the member and
    // not a copy made here.
    std::shared_ptr<DocumentStore> handle =
        store->boundTo([this] { return std::optional<StoreCaller>(StoreCaller{uid, uid + "@x.dev"}); });
    CRUDFirestore firestore{handle};
    CRUDFirestore admin{store};
    test::FakeAuthClient auth;
    IdeUserConfigFirestoreHelper helper{firestore, &auth};
    ControllerIdeSettings settings{&helper};
};

} // namespace

TEST_F(IdeSettingsLayoutTest, OrdersAreNormalisedAndSwapsCheckTheirSlots)
{
    struct Case {
        const char *name;
        Zones start;
        std::function<void(ControllerIdeSettings &)> change;
        Zones expected;
    };
    // A repeated zone counts once and missing zones are added at the end: {ai, ai, editor} becomes
    // {ai, editor} and then gains explorer. An empty order gives the default one. The valid slots
    // are 0 to 2, so a swap that names 3 or -1 leaves the order alone.
    const Case cases[] = {
        {"duplicate zone", {Zone::explorer, Zone::editor, Zone::ai},
         [](ControllerIdeSettings &s) { s.setLayoutOrder({Zone::ai, Zone::ai, Zone::editor}); },
         {Zone::ai, Zone::editor, Zone::explorer}},
        {"empty order", {Zone::ai, Zone::editor, Zone::explorer},
         [](ControllerIdeSettings &s) { s.setLayoutOrder({}); }, {Zone::explorer, Zone::editor, Zone::ai}},
        {"swap 0 and 2", {Zone::explorer, Zone::editor, Zone::ai},
         [](ControllerIdeSettings &s) { s.swapLayoutSlots(0, 2); }, {Zone::ai, Zone::editor, Zone::explorer}},
        {"swap 1 and 3", {Zone::explorer, Zone::editor, Zone::ai},
         [](ControllerIdeSettings &s) { s.swapLayoutSlots(1, 3); }, {Zone::explorer, Zone::editor, Zone::ai}},
        {"swap -1 and 0", {Zone::explorer, Zone::editor, Zone::ai},
         [](ControllerIdeSettings &s) { s.swapLayoutSlots(-1, 0); }, {Zone::explorer, Zone::editor, Zone::ai}},
    };
    for (const Case &c : cases) {
        settings.setLayoutOrder(c.start);
        c.change(settings);
        EXPECT_EQ(settings.layoutOrder(), c.expected) << c.name;
    }
}

TEST_F(IdeSettingsLayoutTest, SidePanelChoicesLandOnTheAskedSide)
{
    struct Case {
        const char *name;
        Zones start;
        bool ai; // which panel: the AI panel, else the explorer
        bool onLeft;
        Zones expected;
    };
    const Zones standard{Zone::explorer, Zone::editor, Zone::ai};
    // Both panels lie before the editor here, an order that a plain left and right pair can't
    // express.
    const Zones bothLeft{Zone::explorer, Zone::ai, Zone::editor};
    // Asking for a side may move the other panel too. From explorer, ai, editor, putting the
    // explorer on the left sends the AI panel to the right, although the explorer was on the left
    // already; asking for the AI panel on the left changes nothing.
    const Case cases[] = {
        {"ai left", standard, true, true, {Zone::ai, Zone::editor, Zone::explorer}},
        {"explorer right", standard, false, false, {Zone::ai, Zone::editor, Zone::explorer}},
        {"ai right, already", standard, true, false, standard},
        {"both left, ai left", bothLeft, true, true, bothLeft},
        // The two-panel view reads [ai, ai] here; the plain steps would keep
        // the AI panel on the left.
        {"both left, ai right", bothLeft, true, false, {Zone::explorer, Zone::editor, Zone::ai}},
        {"both left, explorer left", bothLeft, false, true, {Zone::explorer, Zone::editor, Zone::ai}},
        {"both left, explorer right", bothLeft, false, false, {Zone::ai, Zone::editor, Zone::explorer}},
        // [explorer, ai] in the two-panel view, though the explorer is right.
        {"editor first, explorer left", {Zone::editor, Zone::explorer, Zone::ai}, false, true,
         {Zone::explorer, Zone::editor, Zone::ai}},
    };
    for (const Case &c : cases) {
        // Each start order names all three zones once, so it is taken as it stands and no case
        // inherits the result of the one before.
        settings.setLayoutOrder(c.start);
        if (c.ai)
            settings.setAiPanelOnLeft(c.onLeft);
        else
            settings.setExplorerOnLeft(c.onLeft);
        EXPECT_EQ(settings.layoutOrder(), c.expected) << c.name;
        EXPECT_EQ(c.ai ? settings.aiPanelOnLeft() : settings.explorerOnLeft(), c.onLeft) << c.name;
    }

    settings.setLayoutOrder(bothLeft);
    // The AI panel fills both places because the pair is derived from the zone order and need not
    // name two different panels.
    EXPECT_EQ(settings.sidePanelOrder(), (QList<IdeSidePanelId>{IdeSidePanelId::ai, IdeSidePanelId::ai}));
}

TEST_F(IdeSettingsLayoutTest, ThemeChangesInOneFrameNotifyOnceAndSaveOnce400MsOn)
{
    QSignalSpy changed(&settings, &ChangeNotifier::changed);
    // Two changes within one frame: the listeners hear of them together, and only the last value,
    // dracula, is written.
    settings.setCodeEditorTheme(CodeEditorThemeId::nord);
    settings.setCodeEditorTheme(CodeEditorThemeId::dracula);
    EXPECT_EQ(changed.count(), 0); // not during the frame that made the change
    AfterFrame::pump();
    EXPECT_EQ(changed.count(), 1);

    // The second change restarted the 400 ms.
    clock.advance(ControllerIdeSettings::persistDebounceMs - 1);
    // At 399 ms of the 400 the store still has no theme; the next millisecond triggers the save.
    EXPECT_EQ(savedTheme(), QString());
    clock.advance(1);
    EXPECT_EQ(savedTheme(), QStringLiteral("dracula"));
    // The display name is separate from the stored id: "dracula" is saved, "Orchid" is shown.
    EXPECT_STREQ(settings.codeEditorPalette().displayName, "Orchid");

    // The theme already chosen changes nothing.
    settings.setCodeEditorTheme(CodeEditorThemeId::dracula);
    AfterFrame::pump();
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(IdeSettingsLayoutTest, AutoSaveSwitchSavesAtOnceAndTellsTheSession)
{
    QList<bool> told;
    QObject::connect(&settings, &ControllerIdeSettings::cloudAutoSaveSwitched, &settings,
                     [&](bool enabled) { told.append(enabled); });
    QSignalSpy changed(&settings, &ChangeNotifier::changed);
    // The repeated false is no change, so three calls give two signals. Unlike a theme change,
    // this one is announced without a pump of the frame queue.
    settings.setCloudAutoSaveEnabled(false);
    settings.setCloudAutoSaveEnabled(false);
    settings.setCloudAutoSaveEnabled(true);
    EXPECT_EQ(told, (QList<bool>{false, true}));
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(IdeSettingsLayoutTest, DisposeWritesAPendingThemeAndDropsListeners)
{
    QSignalSpy changed(&settings, &ChangeNotifier::changed);
    settings.setCodeEditorTheme(CodeEditorThemeId::monokai);
    // Only 100 ms of the debounce have passed, so the theme is still waiting when dispose() is
    // called; dispose() has to write it rather than drop it.
    clock.advance(100);
    AfterFrame::pump();
    const int heard = int(changed.count());
    settings.dispose();
    EXPECT_EQ(savedTheme(), QStringLiteral("monokai"));
    // After dispose() a setter may still be called, but even a pumped frame brings no further
    // notification.
    settings.setLayoutOrder({Zone::ai, Zone::editor, Zone::explorer});
    AfterFrame::pump();
    EXPECT_EQ(changed.count(), heard);
}
