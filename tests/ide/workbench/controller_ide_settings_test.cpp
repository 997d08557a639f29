/*
 * Checks how the IDE settings travel between the controller and the user's document, above all
 * when the signed-in user changes midway. Setters collect into one delayed merge, and
 * hydrateFromServer() reads the document back and applies what differs. The member uid decides who
 * the store handle acts for and the auth client who is signed in, so both have to change together.
 * Results are read through an unbound handle, whoever is signed in.
 */
#include "app/ide/controller_ide_settings.h"
#include "app/ide/workbench/ide_user_config_firestore_helper.h"
#include "app/platform/backend/embedded_document_store.h"
#include "app/remote/crud_firestore.h"
#include "tests/fixtures/fake_auth_client.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/task_runner.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

using namespace orvane;
using namespace orvane::test;

namespace {

// Reads that take 10 ms of the fake clock, so that a sign-in can come
// between the start and the end of a hydration.
class SlowUserConfigHelper final : public IdeUserConfigFirestoreHelper {
public:
    using IdeUserConfigFirestoreHelper::IdeUserConfigFirestoreHelper;
    QCoro::Task<std::optional<IdeUserConfigModel>> loadForUser(QString uid) override
    {
        // The wait comes before the read, which leaves a gap of 10 ms in which a test can sign in
        // someone else; the load then still asks for the uid it was given.
        QCoro::Task<void> wait = Clock::delay(10);
        co_await std::move(wait);
        // The qualified name is needed: a plain loadForUser() would be dispatched back to this
        // override and never end.
        QCoro::Task<std::optional<IdeUserConfigModel>> load = IdeUserConfigFirestoreHelper::loadForUser(uid);
        std::optional<IdeUserConfigModel> model = co_await std::move(load);
        co_return model;
    }
};

// The embedded store with a signed-in user the test can switch, and the
// settings over it.
class ControllerIdeSettingsTest : public ::testing::Test {
protected:
    ControllerIdeSettingsTest() { auth.setUser(FakeAuthClient::sampleUser(uid)); }
    QVariantMap ideOf(const QString &user)
    {
        // A missing document and a document without config.ide both come out as an empty map.
        const std::optional<QVariantMap> document =
            runTask(adminFirestore.getDocument(QStringLiteral("Users"), user));
        if (!document)
            return {};
        return document->value("config").toMap().value("ide").toMap();
    }
    // The store's caller and the signed-in user move together.
    void signIn(const QString &user)
    {
        uid = user;
        auth.setUser(FakeAuthClient::sampleUser(user));
    }
    void storeIde(const QString &user, const QVariantMap &ide)
    {
        // Borrows the given user's identity for one write through the bound handle, then puts the
        // former one back. The auth client isn't touched, so the settings see no sign-in.
        const QString before = uid;
        uid = user;
        runTask(firestore.setDocument(QStringLiteral("Users"), {{"config", QVariantMap{{"ide", ide}}}}, user, true));
        uid = before;
    }
    // Lets the spawned save reach the store.
    void settle() { processEvents(10); }

    FakeClock clock;
    QString uid = QStringLiteral("u1");
    std::shared_ptr<EmbeddedDocumentStore> store = EmbeddedDocumentStore::openInMemory();
    std::shared_ptr<DocumentStore> handle =
        store->boundTo([this] { return std::optional<StoreCaller>(StoreCaller{uid, uid + "@x.dev"}); });
    CRUDFirestore firestore{handle};
    CRUDFirestore adminFirestore{store};
    FakeAuthClient auth;
    // The declaration order matters here: each helper takes the handle and the auth client
    // declared above it, and the settings take the helper.
    IdeUserConfigFirestoreHelper helper{firestore, &auth};
    ControllerIdeSettings settings{&helper};
    SlowUserConfigHelper slowHelper{firestore, &auth};
};

} // namespace

TEST_F(ControllerIdeSettingsTest, ThreeSettersInsideTheWindowMakeOneMergeOfAllSevenKeys)
{
    storeIde("u1", {{"codeEditorThemeId", "nord"}});
    {
        // Other entries of the user's document stay.
        uid = "u1";
        // Written as a merge, so config.ide from the line before stays next to the new entry.
        runTask(firestore.setDocument(QStringLiteral("Users"), {{"config", QVariantMap{{"other", 1}}}}, "u1", true));
    }
    // Each change restarts the 400 ms window. The changes fall at 0, 100 and 200 ms, so the save
    // is due at 600: at 599 the store still says nord, although the first change is older than 400
    // ms.
    settings.setCodeEditorThemeId(CodeEditorThemeId::dracula);
    clock.advance(100);
    settings.setLayoutOrder({IdeLayoutZoneId::ai, IdeLayoutZoneId::editor, IdeLayoutZoneId::explorer});
    clock.advance(100);
    settings.setWorkbenchSurface(WorkbenchSurface::dev);
    settings.setFormatOnSaveEnabled(true);
    clock.advance(ControllerIdeSettings::persistDebounceMs - 1);
    settle();
    EXPECT_EQ(ideOf("u1").value("codeEditorThemeId").toString(), "nord");
    clock.advance(1);
    settle();
    const QVariantMap ide = ideOf("u1");
    // QVariantMap keeps its keys sorted, so the list can be compared directly. All seven are
    // written even though only some were set; the format-on-save choice isn't one of them.
    EXPECT_EQ(ide.keys(), (QStringList{"bottomPanelHeight", "cloudAutoSaveEnabled", "codeEditorThemeId", "layoutOrder",
                                       "previewConsoleHeight", "sidePanelOrder", "workbenchSurface"}));
    EXPECT_EQ(ide.value("codeEditorThemeId").toString(), "dracula");
    EXPECT_EQ(ide.value("layoutOrder").toStringList(), (QStringList{"ai", "editor", "explorer"}));
    // Derived from the layout order: ai, editor, explorer without the editor.
    EXPECT_EQ(ide.value("sidePanelOrder").toStringList(), (QStringList{"ai", "explorer"}));
    EXPECT_EQ(ide.value("workbenchSurface").toString(), "dev");
    const std::optional<QVariantMap> document = runTask(adminFirestore.getDocument(QStringLiteral("Users"), "u1"));
    ASSERT_TRUE(document);
    EXPECT_EQ(document->value("config").toMap().value("other").toInt(), 1);
}

TEST_F(ControllerIdeSettingsTest, HydrationAppliesWhatDiffersButNotTheSurface)
{
    // The height arrives as text and still counts as a number. No layoutOrder is stored, so the
    // zones are worked out from the side panels: ai and explorer become ai, editor, explorer. The
    // surface is stored as dev but hydration leaves it at design.
    storeIde("u1", {{"codeEditorThemeId", "monokai"},
                    {"bottomPanelHeight", "200.4"},
                    {"previewConsoleHeight", 260},
                    {"sidePanelOrder", QVariantList{"ai", "explorer"}},
                    {"workbenchSurface", "dev"}});
    QSignalSpy changed(&settings, &ChangeNotifier::changed);
    runTask(settings.hydrateFromServer());
    // Several values change, yet the listeners are told once for the whole hydration.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(settings.codeEditorThemeId(), CodeEditorThemeId::monokai);
    EXPECT_EQ(settings.bottomPanelHeight(), 200); // less than 0.5 away
    EXPECT_EQ(settings.previewConsoleHeight(), 260);
    EXPECT_EQ(settings.layoutOrder(), (QList<IdeLayoutZoneId>{IdeLayoutZoneId::ai, IdeLayoutZoneId::editor,
                                                              IdeLayoutZoneId::explorer}));
    EXPECT_EQ(settings.workbenchSurface(), WorkbenchSurface::design);

    runTask(settings.hydrateFromServer());
    EXPECT_EQ(changed.count(), 1); // nothing differed
}

TEST_F(ControllerIdeSettingsTest, AnotherUserStartsFromTheDefaultsAndGetsNoneOfThePreviousValues)
{
    runTask(settings.hydrateFromServer());
    settings.setCodeEditorThemeId(CodeEditorThemeId::githubLight);
    // The next user signs in before the save of the first one's change.
    signIn("u2");
    // Hydrating for a different user first returns to the defaults, and the pending githubLight
    // save must go with the old values. Once the debounce has run out neither document holds it:
    // u2 would otherwise inherit it, and u1 is no longer signed in.
    runTask(settings.hydrateFromServer());
    EXPECT_EQ(settings.codeEditorThemeId(), CodeEditorThemeId::orvane);
    clock.advance(ControllerIdeSettings::persistDebounceMs);
    settle();
    EXPECT_TRUE(ideOf("u2").isEmpty());
    EXPECT_TRUE(ideOf("u1").isEmpty());

}

TEST_F(ControllerIdeSettingsTest, AHydrationForAnEarlierUserThatEndsLateAppliesNothing)
{
    ControllerIdeSettings slow(&slowHelper);
    storeIde("u2", {{"codeEditorThemeId", "nord"}});
    signIn("u2");
    // This load is now waiting for u2, and it has to be unfinished when u3 signs in or the test
    // would not cover the overlap.
    auto late = observe(slow.hydrateFromServer());
    ASSERT_FALSE(late->done);
    signIn("u3");
    auto current = observe(slow.hydrateFromServer());
    // Ends both waits together. u3 has nothing stored, so the default theme is right; nord would
    // mean that u2's late result had been applied.
    clock.advance(10);
    ASSERT_TRUE(pumpUntil([&] { return late->done && current->done; }, 10000));
    EXPECT_EQ(slow.codeEditorThemeId(), CodeEditorThemeId::orvane);

    // u3's own change goes to u3 only, at once for cloud auto-save.
    slow.setCloudAutoSave(false);
    settle();
    EXPECT_EQ(ideOf("u3").value("cloudAutoSaveEnabled"), QVariant(false));
    EXPECT_EQ(ideOf("u2").value("codeEditorThemeId").toString(), "nord");
}
