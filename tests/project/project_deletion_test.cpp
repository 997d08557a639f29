/*
 * Exercises project deletion: the local storage keys, the remote deleteProjectRemote function, the
 * owner's fallback that deletes documents directly, and the purge of leftover local folders. The
 * fixture wires a test store, a signed-in user u1, a fake clock and temporary folders into the
 * program's global installation points. A deletion can return before the back end has answered, so
 * the tests call finishBackground before they look at the documents, the notices or the number of
 * calls.
 */
#include "app/platform/auth_client.h"
#include "app/platform/backend/backend_app.h"
#include "app/platform/backend/embedded_document_store.h"
#include "app/platform/backend/store_fault_hook.h"
#include "app/platform/get_storage_helper.h"
#include "app/project/project_deletion_helper.h"
#include "app/project/project_export_helper.h"
#include "app/project/project_model.h"
#include "app/project/project_orphan_local_cleanup_helper.h"
#include "app/remote/embedded_functions.h"
#include "app/remote/orvane_callable_exception.h"

#include "tests/fixtures/fake_auth_client.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/scoped_env.h"
#include "tests/fixtures/store_fixture.h"
#include "tests/fixtures/task_runner.h"

#include <QDir>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

namespace orvane {
namespace {

// The map comes from ProjectModel::toMap, so its shape follows the model. The owner alone gets a
// role entry. The model's uid stays "x" whatever document path a test stores the map under.
QVariantMap ownedBy(const QString &owner, const QStringList &members)
{
    ProjectModel project;
    project.uid = QStringLiteral("x");
    project.name = QStringLiteral("shop");
    project.ownerUid = owner;
    project.memberUids = members;
    project.memberRoles = {{owner, QStringLiteral("owner")}};
    return project.toMap();
}

class ProjectDeletionTest : public ::testing::Test {
protected:
    // Application data (workspaces, managed folders) stays in a temp folder.
    QTemporaryDir dataHome;
    // Members are initialised in declaration order, so dataHome already exists when its path is
    // read here. Destruction runs the other way round, so this object goes before the folder is
    // deleted.
    test::ScopedEnv dataHomeEnv{"XDG_DATA_HOME", dataHome.path().toUtf8()};
    // The data members declared further down are already built when this body runs, which is why
    // it can use store, auth and storageDir.
    ProjectDeletionTest()
    {
        // Roots remembered from an earlier test would point at that test's data folder; dropping
        // them makes the managed root follow the temporary XDG_DATA_HOME.
        ProjectExportHelper::clearCachedRoots();
        // The program's own wiring: the deletion's writes pass the store's
        // rules as the signed-in owner.
        BackendApp::installDocumentStore(store.shared()->boundTo(&BackendApp::signedInCaller), store.shared());
        // u1 is the signed-in user throughout this fixture; the tests vary ownership by changing
        // the project document instead.
        auth->setUser(test::FakeAuthClient::sampleUser(QStringLiteral("u1")));
        AuthClient::install(auth);
        test::runTask(GetStorageHelper::instance().initAt(storageDir.path()));
        // The handler captures this, so it must not stay installed after the fixture is gone. The
        // previous one is kept for the destructor to put back.
        previousNotice = ProjectDeletionHelper::setFailureNotice([this](const QString &m) { notices.append(m); });
    }
    // The notice handler and the registered back-end function both point into this object, so both
    // are taken out of the global places before the members are destroyed.
    ~ProjectDeletionTest() override
    {
        ProjectDeletionHelper::setFailureNotice(previousNotice);
        EmbeddedFunctions::clear();
        AuthClient::install(nullptr);
    }

    // The back-end function answers after `delayMs`, with `reply` or by
    // throwing `code`.
    void backendAnswers(std::optional<QVariantMap> reply, QString code = QString(), qint64 delayMs = 0)
    {
        // Captures of a coroutine lambda live in the closure, not in the coroutine frame, so the
        // closure being run must stay alive while a call waits in Clock::delay. Let a running call
        // finish before registering a new answer.
        EmbeddedFunctions::registerFunction(
            QStringLiteral("deleteProjectRemote"),
            [this, reply, code, delayMs](QVariantMap, QString) -> QCoro::Task<QVariantMap> {
                // Counted on entry, before the delay, so a call that is still waiting is already
                // included.
                ++calls;
                if (delayMs > 0)
                    co_await Clock::delay(delayMs);
                if (!code.isEmpty())
                    throw OrvaneCallableException(code, QStringLiteral("refused"));
                // With neither a code nor a reply the function answers with an empty map.
                co_return reply.value_or(QVariantMap());
            });
    }

    // Jumps the fake clock to the next due timer on each round until the project's deletion is no
    // longer in flight, so a reply delayed by 1000 ms costs no real waiting. A negative nextDueIn
    // means that there is nothing to advance to.
    void finishBackground(const QString &projectId)
    {
        ASSERT_TRUE(test::pumpUntil([&] {
            if (clock.nextDueIn() >= 0)
                clock.advance(clock.nextDueIn());
            return !ProjectDeletionHelper::isRemoteDeleteInFlight(projectId);
        }));
    }

    test::FakeClock clock;
    test::StoreFixture store;
    QTemporaryDir storageDir;
    std::shared_ptr<test::FakeAuthClient> auth = std::make_shared<test::FakeAuthClient>();
    ProjectDeletionHelper::Notice previousNotice;
    QStringList notices;
    int calls = 0;
};

TEST_F(ProjectDeletionTest, ClearsLocalTracesAndRunsOneRemoteDeletion)
{
    // A blank id must give no keys at all. " p1 " is trimmed first, as the key ending in plain p1
    // shows.
    EXPECT_TRUE(ProjectDeletionLocalCacheKeys::forProject(QStringLiteral("  ")).isEmpty());
    const QStringList nine = ProjectDeletionLocalCacheKeys::forProject(QStringLiteral(" p1 "));
    ASSERT_EQ(nine.size(), 9);
    EXPECT_EQ(nine.at(5), QStringLiteral("ControllerAiAssistant._storageFirstEntryDefaultChatPrefixp1"));
    GetStorageHelper &storage = GetStorageHelper::instance();
    QStringList keys = nine;
    // These keys end in a user id. Those of u2 must vanish as well, so the cleanup goes by project
    // and not by the signed-in user.
    keys << QStringLiteral("project_member_disk_p1_u1") << QStringLiteral("project_member_disk_p1_u2")
         << QStringLiteral("project_last_opened_p1_u1") << QStringLiteral("project_last_opened_p1_u2");
    for (const QString &key : keys)
        storage.setByKey(key, true);
    // "p10" begins with "p1". A prefix match that left out the underscore after the id would
    // remove this key too.
    storage.setByKey(QStringLiteral("project_last_opened_p10_u1"), true);

    store.put(QStringLiteral("Projects/p1"), ownedBy(QStringLiteral("u1"), {QStringLiteral("u1")}));
    // The delay keeps the remote call open, so the checks below can show that deleteRemoteProject
    // reports success and progress 1.0 while the deletion is still in flight.
    backendAnswers(QVariantMap{{QStringLiteral("ok"), true}}, QString(), 1000);
    QList<double> progress;
    const bool answered = test::runTask(ProjectDeletionHelper::deleteRemoteProject(
        QStringLiteral("p1"), [&progress](double f, const QString &) { progress.append(f); }));
    EXPECT_TRUE(answered);
    EXPECT_EQ(progress, (QList<double>{0.1, 0.35, 1.0}));
    for (const QString &key : keys)
        EXPECT_FALSE(storage.getByKey(key).isValid()) << key.toStdString();
    EXPECT_TRUE(storage.getByKey(QStringLiteral("project_last_opened_p10_u1")).isValid());
    EXPECT_TRUE(ProjectDeletionHelper::isRemoteDeleteInFlight(QStringLiteral("p1")));

    // Asking again while the first deletion runs also answers true but starts no second remote
    // call, so the count stays at 1.
    EXPECT_TRUE(test::runTask(ProjectDeletionHelper::deleteRemoteProject(QStringLiteral("p1"))));
    finishBackground(QStringLiteral("p1"));
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(notices.isEmpty());
}

TEST_F(ProjectDeletionTest, FallsBackOnlyForTheOwner)
{
    // A non-empty code makes the back end throw; otherwise it returns the reply. documentDeleted
    // tells whether the fallback removed the document, and a failure notice is expected in exactly
    // the other cases.
    struct Case {
        const char *name;
        QString owner;
        std::optional<QVariantMap> reply;
        QString code;
        bool documentDeleted;
    };
    // A refused reply lets the owner delete the document directly, but permission-denied stops
    // even the owner. A user who is not the owner gets no fallback for either kind of failure.
    const Case cases[] = {
        {"refused reply, owner", QStringLiteral("u1"), QVariantMap{{QStringLiteral("ok"), false}}, QString(), true},
        {"permission denied, owner", QStringLiteral("u1"), std::nullopt, QStringLiteral("permission-denied"), false},
        {"refused reply, not the owner", QStringLiteral("u2"), QVariantMap{{QStringLiteral("ok"), false}}, QString(),
         false},
        {"failure, not the owner", QStringLiteral("u2"), std::nullopt, QStringLiteral("internal"), false},
    };
    // The cases share the id p2. Each must end with finishBackground, because a request made while
    // a deletion is in flight would not reach the next case's answer.
    for (const Case &c : cases) {
        notices.clear();
        // u1 is a member in every case, so what separates the cases is ownership and the back
        // end's answer, not membership.
        store.put(QStringLiteral("Projects/p2"), ownedBy(c.owner, {c.owner, QStringLiteral("u1")}));
        backendAnswers(c.reply, c.code);
        test::runTask(ProjectDeletionHelper::deleteRemoteProject(QStringLiteral("p2")));
        finishBackground(QStringLiteral("p2"));
        EXPECT_EQ(!store.read(QStringLiteral("Projects/p2")).has_value(), c.documentDeleted) << c.name;
        EXPECT_EQ(notices.size(), c.documentDeleted ? 0 : 1) << c.name;
        // QList::first needs a non-empty list, and the successful case leaves none.
        if (!notices.isEmpty()) {
            EXPECT_EQ(notices.first(), QStringLiteral("Could not delete the project from the cloud. Try again."));
        }
    }
}

TEST_F(ProjectDeletionTest, TheOwnersFallbackClearsEverythingOfTheProjectUnderTheStoresRules)
{
    const QString p3 = QStringLiteral("Projects/p3");
    store.put(p3, ownedBy(QStringLiteral("u1"), {QStringLiteral("u1"), QStringLiteral("u2")}));
    // The paths include a nested collection, the messages below a chat, and a presence entry of
    // the other member u2. The owner's fallback has to reach all of them.
    const QStringList ofTheProject{p3 + "/Chats/c1", p3 + "/Chats/c1/Messages/m1", p3 + "/GitRefs/main",
                                   p3 + "/FirebaseConfig/web", p3 + "/EditorPresence/u2"};
    for (const QString &path : ofTheProject)
        store.put(path, {{QStringLiteral("t"), 1}});
    store.put(QStringLiteral("Notifications/invite"), {{QStringLiteral("type"), QStringLiteral("invitation")},
                                                       {QStringLiteral("projectId"), QStringLiteral("p3")},
                                                       {QStringLiteral("inviterUid"), QStringLiteral("u1")}});
    // This entry has neither type nor inviter, unlike the invitation above. Both must go, so the
    // project id is enough to select a notification.
    store.put(QStringLiteral("Notifications/notice"), {{QStringLiteral("projectId"), QStringLiteral("p3")}});
    store.put(QStringLiteral("Marketplace/mine"), {{QStringLiteral("projectId"), QStringLiteral("p3")}});
    // Belongs to another project and must survive, which shows that the collection is filtered by
    // projectId and not emptied.
    store.put(QStringLiteral("Marketplace/other"), {{QStringLiteral("projectId"), QStringLiteral("p9")}});

    // Unlike permission-denied, "internal" lets the owner fall back to deleting the documents
    // directly.
    backendAnswers(std::nullopt, QStringLiteral("internal"));
    test::runTask(ProjectDeletionHelper::deleteRemoteProject(QStringLiteral("p3")));
    finishBackground(QStringLiteral("p3"));

    for (const QString &path : ofTheProject + QStringList{p3, QStringLiteral("Notifications/invite"),
                                                          QStringLiteral("Notifications/notice"),
                                                          QStringLiteral("Marketplace/mine")})
        EXPECT_FALSE(store.read(path).has_value()) << path.toStdString();
    EXPECT_TRUE(store.read(QStringLiteral("Marketplace/other")).has_value());
    EXPECT_TRUE(notices.isEmpty());
}

TEST_F(ProjectDeletionTest, OrphanPurgeRemovesOnlyConfirmedUnreachableCopies)
{
    const QString root = test::runTask(ProjectExportHelper::managedProjectsRoot());
    const auto uuid = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); };
    // "gone" has no document, "kept" is passed in as a known id, "mine" has a proper document and
    // "odd" a malformed one. The folder "notes" is not named like a project id at all.
    const QString gone = uuid(), kept = uuid(), mine = uuid(), odd = uuid();
    for (const QString &name : {gone, kept, mine, odd, QStringLiteral("notes")})
        ASSERT_TRUE(QDir().mkpath(QDir(root).filePath(name)));
    store.put(QStringLiteral("Projects/") + mine, ownedBy(QStringLiteral("u1"), {QStringLiteral("u1")}));
    // Unreadable as a project, but it still lists the user.
    store.put(QStringLiteral("Projects/") + odd,
              {{QStringLiteral("memberUids"), QStringList{QStringLiteral("u1")}}, {QStringLiteral("name"), 7}});
    const auto exists = [&](const QString &name) { return QFileInfo::exists(QDir(root).filePath(name)); };

    // With false as the first argument nothing is purged, although "gone" has no project document.
    test::runTask(ProjectOrphanLocalCleanupHelper::cleanupUnreachableProjects(false, QStringLiteral("u1"), {kept}));
    EXPECT_TRUE(exists(gone));

    // One failed read leaves it unproven that a project is unreachable, so this run must keep the
    // folder. The call after it has the same arguments and differs only in that the store answers.
    store.store().faults().failNext(StoreOperation::Get, QStringLiteral("Projects"), StoreCode::Unavailable);
    test::runTask(ProjectOrphanLocalCleanupHelper::cleanupUnreachableProjects(true, QStringLiteral("u1"), {kept}));
    EXPECT_TRUE(exists(gone));

    test::runTask(ProjectOrphanLocalCleanupHelper::cleanupUnreachableProjects(true, QStringLiteral("u1"), {kept}));
    EXPECT_FALSE(exists(gone));
    EXPECT_TRUE(exists(kept));
    EXPECT_TRUE(exists(mine));
    EXPECT_TRUE(exists(odd));
    EXPECT_TRUE(exists(QStringLiteral("notes")));
    // "gone" was removed by the purge, so just the four survivors are cleared away here.
    for (const QString &name : {kept, mine, odd, QStringLiteral("notes")})
        QDir(QDir(root).filePath(name)).removeRecursively();
}

TEST(ProjectOrphanLocalCleanupHelper, FindsIdsOfThisUserOnly)
{
    // Two keys belong to u1 under the two known prefixes. The others carry another user, a blank
    // project id and an unknown prefix, so a and b are all that may come out.
    const QStringList keys{QStringLiteral("project_member_disk_a_u1"), QStringLiteral("project_last_opened_b_u1"),
                           QStringLiteral("project_last_opened_c_u2"), QStringLiteral("project_last_opened_ _u1"),
                           QStringLiteral("unrelated_d_u1")};
    EXPECT_EQ(ProjectOrphanLocalCleanupHelper::projectIdsFromStorageKeys(QStringLiteral("u1"), keys),
              (QSet<QString>{QStringLiteral("a"), QStringLiteral("b")}));
    const QString id = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
    // An upper-case UUID is accepted as a folder name and returned in its own spelling; "notes" is
    // no UUID and is dropped.
    EXPECT_EQ(ProjectOrphanLocalCleanupHelper::collectLocalProjectIds({id.toUpper(), QStringLiteral("notes")},
                                                                      QStringLiteral("u1"), {}),
              QSet<QString>{id.toUpper()});
    // Set subtraction: {a, b, c} without the ids in the second and third arguments leaves {a}.
    EXPECT_EQ(ProjectOrphanLocalCleanupHelper::unreachableProjectIds({QStringLiteral("a"), QStringLiteral("b"),
                                                                      QStringLiteral("c")},
                                                                     {QStringLiteral("b")}, {QStringLiteral("c")}),
              QSet<QString>{QStringLiteral("a")});
}

} // namespace
} // namespace orvane
