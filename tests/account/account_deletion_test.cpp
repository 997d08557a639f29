#include "app/account/delete_account_dialog.h"
#include "app/core/errors.h"
#include "app/platform/controller_navigator.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_modal_route.h"
#include "app/ui/orvane_modal_routes.h"
#include "app/ui/task_progress.h"
#include "tests/account/account_fixture.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/port_fakes.h"

#include <QApplication>
#include <QTest>

using namespace orvane;
using namespace orvane::test;

namespace {

UserModel deletingUser(UserRole role)
{
    UserModel user;
    user.userProvider = UserProvider{"u1", "Ada", QString("ada@example.com"), true, false, std::nullopt};
    user.provider = "google";
    user.userRole = role;
    return user;
}

const QList<AccountProjectRef> kProjects{
    {"p1", "Shop", QString("/home/ada/shop")},
    {"p2", "Blog", std::nullopt},
};

// The progress dialog's run, in order among the other steps.
class StepTaskProgress : public TaskProgress {
public:
    QCoro::Task<void> run(Task task, QString title, std::function<QString()> successText,
                          std::function<QString(std::exception_ptr)> failureText, QString, QString) override
    {
        *steps << "progress " + title;
        std::exception_ptr failure;
        try {
            QCoro::Task<void> running = task();
            co_await std::move(running);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            *steps << failureText(failure);
            std::rethrow_exception(failure);
        }
        *steps << successText();
    }
    void update(QString, double, std::optional<QString>) override {}
    void updateMessage(QString) override {}
    void updateFromLog(QString) override {}

    QStringList *steps = nullptr;
};

class AccountDeletionTest : public AccountEnvironment {
protected:
    std::shared_ptr<FakeAuthClient> auth = std::make_shared<FakeAuthClient>();
    QStringList steps;
    ScopedPort<TaskProgress, StepTaskProgress> progress;
    QWidget window;

    void SetUp() override
    {
        AccountEnvironment::SetUp();
        AuthClient::install(auth);
        auth->setUser(AuthUser{"u1", "Ada", "ada@example.com", {}, false, "google.com"});
        store->put("Users/u1", deletingUser(UserRole::member).toMap(false));
        store->put("Billing/commerce/TransactionHistory/t1", {{"userUid", "u1"}, {"amount", 5}});
        store->put("Billing/commerce/TransactionHistory/t2", {{"userUid", "u2"}, {"amount", 7}});
        AccountHooks &hooks = AccountHooks::installed();
        hooks.loadedProjects = [] { return kProjects; };
        hooks.cancelUserStreams = [this]() -> QCoro::Task<void> {
            steps << "cancel streams";
            co_return;
        };
        hooks.cancelDashboardSearch = [this] { steps << "cancel search"; };
        progress->steps = &steps;
        window.resize(900, 800);
        window.show();
        QApplication::setActiveWindow(&window);
        processEvents();
    }

    OrvaneModalRoute *dialogRoute() { return OrvaneModalRoutes::instance().topFor(&window); }
    DeleteAccountDialog *dialog() { return dialogRoute() ? dialogRoute()->findChild<DeleteAccountDialog *>() : nullptr; }
};

} // namespace

TEST_F(AccountDeletionTest, TheButtonCountsDownFiveSecondsBeforeItUnlocks)
{
    FakeClock clock;
    account().setUser(deletingUser(UserRole::member));
    auto answer = observe(deleteAccountPopup(&window));
    ASSERT_TRUE(pumpUntil([&] { return dialog() != nullptr; }));
    QStringList labels;
    for (int second = 0; second < 5; ++second) {
        labels << dialog()->deleteButton()->text();
        EXPECT_FALSE(dialog()->deleteButton()->isEnabled());
        clock.advance(1000);
    }
    EXPECT_EQ(labels, (QStringList{"Delete account (5s)", "Delete account (4s)", "Delete account (3s)",
                                   "Delete account (2s)", "Delete account (1s)"}));
    EXPECT_EQ(dialog()->deleteButton()->text(), "Delete account");
    ASSERT_TRUE(dialog()->deleteButton()->isEnabled());
    EXPECT_EQ(dialog()->bannerText(),
              "Your account and all 2 projects will be permanently removed from Orvane Vivodur. This cannot be undone.");

    // A member is never asked about local folders: every folder goes.
    EXPECT_FALSE(dialog()->asksDeleteLocalFiles());
    dialog()->deleteButton()->click();
    clock.advance(1000);
    ASSERT_TRUE(pumpUntil([&] { return answer->done; }));
    ASSERT_TRUE(answer->value->has_value());
    const QList<DeleteAccountProjectCleanup> expected{{"p1", true, false, std::nullopt}, {"p2", true, false, std::nullopt}};
    EXPECT_EQ((*answer->value)->cleanups, expected);
}

TEST_F(AccountDeletionTest, ADeveloperChoosesPerProjectAndEscapeDeletesNothing)
{
    // The link of p2 is stored with the project; p1 has none.
    for (const char *id : {"p1", "p2"})
        store->put(QStringLiteral("Projects/") + id, {{"ownerUid", "u1"}, {"memberUids", QStringList{"u1"}},
                                                     {"memberRoles", QVariantMap{{"u1", "owner"}}}});
    store->put("Projects/p2/FirebaseConfig/config",
               {{"firebaseProjectId", "blog-prod"}, {"firebaseProjectName", "Blog production"}, {"isConnected", true}});
    account().setUser(deletingUser(UserRole::dev));
    auto answer = observe(deleteAccountPopup(&window));
    ASSERT_TRUE(pumpUntil([&] { return dialog() != nullptr && !dialog()->isLoading(); }));
    EXPECT_TRUE(dialog()->asksDeleteLocalFiles());
    EXPECT_EQ(dialog()->explanationText(),
              "Each project is removed from the cloud. Choose whether to also delete local files or linked cloud projects.");
    dialog()->toggleOption(1, true);
    const DeleteAccountDialogResult result = dialog()->buildResult();
    const QList<DeleteAccountProjectCleanup> expected{{"p1", false, false, std::nullopt},
                                                      {"p2", false, true, QString("blog-prod")}};
    EXPECT_EQ(result.cleanups, expected);

    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : dialogRoute();
    QTest::keyClick(target, Qt::Key_Escape);
    ASSERT_TRUE(pumpUntil([&] { return answer->done; }));
    EXPECT_FALSE(answer->value->has_value());
    EXPECT_TRUE(store->read("Users/u1").has_value());
}

TEST_F(AccountDeletionTest, TheSequenceRunsInOrderAndRemovesTheUsersDocuments)
{
    account().setUser(deletingUser(UserRole::member));
    QMap<QString, DeleteAccountProjectCleanup> deleted;
    AccountHooks::installed().deleteAllUserProjects =
        [&](QMap<QString, DeleteAccountProjectCleanup> choices) -> QCoro::Task<void> {
        steps << "delete projects";
        deleted = choices;
        co_return;
    };
    const QList<DeleteAccountProjectCleanup> cleanups{{"p1", true, false, std::nullopt}, {"p2", true, true, QString("x")}};
    runTask(account().deleteAccount(screen(), cleanups));
    EXPECT_EQ(steps, (QStringList{"cancel streams", "progress Deleting projects…", "delete projects", "Projects deleted",
                                  "cancel search"}));
    EXPECT_EQ(deleted.value("p2"), cleanups[1]);
    EXPECT_EQ(appContainer().read<ControllerNavigator>().currentRoute(), "/SignInView");
    EXPECT_FALSE(store->read("Users/u1").has_value());
    EXPECT_FALSE(store->read("Billing/commerce/TransactionHistory/t1").has_value());
    EXPECT_TRUE(store->read("Billing/commerce/TransactionHistory/t2").has_value());
    EXPECT_FALSE(auth->currentUser().has_value());
    EXPECT_FALSE(account().user().has_value());
}

TEST_F(AccountDeletionTest, AFailedProjectDeletionStillSignsOutAndKeepsTheDocument)
{
    account().setUser(deletingUser(UserRole::member));
    GetStorageHelper::instance().setUserModel(deletingUser(UserRole::member).toMap(true));
    AccountHooks::installed().deleteAllUserProjects = [](QMap<QString, DeleteAccountProjectCleanup>) -> QCoro::Task<void> {
        throw OrvaneError(QStringLiteral("workspace_http_500"));
        co_return;
    };
    EXPECT_THROW(runTask(account().deleteAccount(screen(), {})), OrvaneError);
    EXPECT_TRUE(steps.contains("Could not delete all projects"));
    EXPECT_TRUE(store->read("Users/u1").has_value());
    EXPECT_TRUE(store->read("Billing/commerce/TransactionHistory/t1").has_value());
    EXPECT_FALSE(auth->currentUser().has_value());
    EXPECT_FALSE(account().user().has_value());
    EXPECT_FALSE(GetStorageHelper::instance().getUserModel().has_value());
    EXPECT_EQ(appContainer().read<ControllerNavigator>().currentRoute(), "/SignInView");
}
