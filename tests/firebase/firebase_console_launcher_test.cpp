/*
 * Checks which address the console button opens and what it answers. The fixture signs in a user,
 * registers a port whose open project the tests choose, and replaces the system browser with a
 * recorder. Each test stores a project and perhaps a link, calls openConsole(), then compares the
 * recorded addresses and the returned flag. These hooks are process-wide, so the destructor takes
 * them down again.
 */
#include "app/core/app_container.h"
#include "app/firebase/tooling/firebase_console_launcher_helper.h"
#include "app/platform/app_settings.h"
#include "app/platform/auth_client.h"
#include "app/platform/url_launcher.h"
#include "app/toolchain/toolchain_ide_port.h"
#include "tests/fixtures/fake_auth_client.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/store_fixture.h"
#include "tests/fixtures/task_runner.h"

#include <QList>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace orvane;

namespace {

// Only the open project matters to the console button.
class OpenProjectIdePort : public ToolchainIdePort {
public:
    // Empty stands for no open project; tests set it through openProject(). The port's other
    // answers are fixed and neutral.
    std::optional<ToolchainOpenProject> open;

    std::optional<ToolchainOpenProject> openProject() override { return open; }
    std::optional<QString> ideProjectRoot() override { return std::nullopt; }
    QStringList unsavedPaths() override { return {}; }
    bool hasPendingDiskSaves() override { return false; }
    void setWrittenFileHook(std::function<void(const QString &)>) override {}
    QCoro::Task<void> stopDebug() override { co_return; }
    QCoro::Task<QList<CodeIssue>> analyzeSource(QString, QString) override { co_return QList<CodeIssue>{}; }
};

class FirebaseConsoleLauncherTest : public ::testing::Test {
protected:
    FirebaseConsoleLauncherTest()
    {
        auth->setUser(AuthUser{"u1", "Ada", "ada@example.com", {}, false, "google.com"});
        AuthClient::install(auth);
        appContainer().registerPort<ToolchainIdePort>(ide);
        // Records the address instead of starting a browser, and answers with browserTakesIt,
        // which openConsole() passes on as its own result.
        UrlLauncher::setOpenerForTest([this](const QUrl &url) {
            opened.append(url);
            return browserTakesIt;
        });
    }
    ~FirebaseConsoleLauncherTest() override
    {
        // The opener captures this fixture, so it must be gone before the fixture is.
        UrlLauncher::setOpenerForTest({});
        appContainer().unregisterPort<ToolchainIdePort>();
        // Drops the console host that a test may have set, which would otherwise change the
        // addresses later tests see.
        AppSettings::clearOverrides();
        AuthClient::install(nullptr);
    }

    void putProject(const QString &uid)
    {
        store.put("Projects/" + uid, {{"ownerUid", "u1"}, {"memberUids", QStringList{"u1"}},
                                      {"memberRoles", QVariantMap{{"u1", "owner"}}}});
    }
    void openProject(const QString &uid) { ide->open = ToolchainOpenProject{uid, "Shop", "/tmp/shop", "flutter"}; }

    test::FakeClock clock;
    test::StoreFixture store;
    std::shared_ptr<test::FakeAuthClient> auth = std::make_shared<test::FakeAuthClient>();
    std::shared_ptr<OpenProjectIdePort> ide = std::make_shared<OpenProjectIdePort>();
    QList<QUrl> opened;
    bool browserTakesIt = true;
};

} // namespace

TEST_F(FirebaseConsoleLauncherTest, TheLinkedProjectsOverviewOpensElseTheConsoleItself)
{
    // The id is trimmed before use: " shop-1 " gives /project/shop-1/overview, while a lone space
    // counts as no project. The store is shared by all rows, so each one with a project uses its
    // own uid and cannot pick up an earlier row's link.
    const struct {
        const char *shape;
        std::optional<QString> openUid;
        std::optional<QVariantMap> link;
        const char *address;
    } cases[] = {
        {"no project open", std::nullopt, std::nullopt, "https://console.firebase.google.com"},
        {"an open project without a link", QString("p2"), std::nullopt, "https://console.firebase.google.com"},
        {"a linked project", QString("p3"), QVariantMap{{"firebaseProjectId", " shop-1 "}},
         "https://console.firebase.google.com/project/shop-1/overview"},
        {"a link naming no project", QString("p4"), QVariantMap{{"firebaseProjectId", " "}},
         "https://console.firebase.google.com"},
        // A broken record still lets the user reach the console.
        {"a link that cannot be read", QString("p5"), QVariantMap{{"firebaseProjectId", 42}},
         "https://console.firebase.google.com"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shape);
        opened.clear();
        ide->open.reset();
        if (c.openUid) {
            putProject(*c.openUid);
            openProject(*c.openUid);
        }
        // A row with a link must also name an open project, because openUid is dereferenced here.
        if (c.link)
            store.put("Projects/" + *c.openUid + "/FirebaseConfig/config", *c.link);
        // Falling back to the plain console still counts as success.
        EXPECT_TRUE(test::runTask(FirebaseConsoleLauncherHelper::openConsole()));
        EXPECT_EQ(opened, QList<QUrl>{QUrl(QString::fromLatin1(c.address))});
    }
}

TEST_F(FirebaseConsoleLauncherTest, TheAnswerIsWhetherTheBrowserTookTheSetConsoleAddress)
{
    // The override replaces just the host; the scheme and the project path stay as before.
    AppSettings::setOverride("firebaseConsoleHost", "console.example.test");
    putProject("p1");
    openProject("p1");
    store.put("Projects/p1/FirebaseConfig/config", {{"firebaseProjectId", "shop-1"}});
    browserTakesIt = false;
    EXPECT_FALSE(test::runTask(FirebaseConsoleLauncherHelper::openConsole()));
    // The address was still handed over once, although the browser refused it and the answer was
    // false.
    EXPECT_EQ(opened, QList<QUrl>{QUrl("https://console.example.test/project/shop-1/overview")});
}
