#include "app/firebase/connect/firebase_project_setup_helper.h"
#include "app/firebase/tooling/firebase_cli_helper.h"
#include "app/firebase/tooling/firebase_cloud_connect_files_helper.h"
#include "app/firebase/tooling/firebase_workspace_text_helper.h"
#include "app/platform/auth_client.h"
#include "app/platform/backend/timestamp.h"
#include "app/platform/project_files.h"
#include "tests/fixtures/fake_auth_client.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/fake_tools.h"
#include "tests/fixtures/port_fakes.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/scoped_env.h"
#include "tests/fixtures/store_fixture.h"
#include "tests/fixtures/task_runner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace orvane {
namespace {

using Cli = FirebaseCliHelper;
using Setup = FirebaseProjectSetupHelper;

// A file that cannot be opened yields a null QString, which compares equal to an empty one, so
// comparing against non-empty text also proves that the file exists.
QString readLinkTestFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Package and bundle flags depend on the platform list, while the web and Windows app ids are
// passed whenever they are non-blank. The fixed flags come first, then the package or bundle id,
// then the app ids, and the lists are compared in that order.
TEST(FirebaseFlutterfireTest, TheArgumentsFollowThePlatforms)
{
    EXPECT_EQ(Cli::flutterfireArguments("com.shop.app", "shop-1", "  ", {"android", "web"}, std::nullopt, std::nullopt),
              (QStringList{"configure", "--project=shop-1", "--platforms=android,web", "--yes",
                           "--android-package-name=com.shop.app"}));
    EXPECT_EQ(Cli::flutterfireArguments("com.shop.app", "shop-1", "", {"android", "web"}, QString("1:web"), QString(" ")),
              (QStringList{"configure", "--project=shop-1", "--platforms=android,web", "--yes",
                           "--android-package-name=com.shop.app", "--web-app-id=1:web"}));
    // The Android package name is dropped because android is not listed, and macos alone is enough
    // to bring in --ios-bundle-id. The Windows app id still appears although windows is not among
    // the platforms.
    EXPECT_EQ(Cli::flutterfireArguments("com.shop.app", "shop-1", "com.shop.mac", {"macos"}, std::nullopt, QString("1:win")),
              (QStringList{"configure", "--project=shop-1", "--platforms=macos", "--yes", "--ios-bundle-id=com.shop.mac",
                           "--windows-app-id=1:win"}));
}

TEST(FirebaseFlutterfireTest, LinuxPlaceholdersAreFilledFromTheOtherPlatforms)
{
    // Each Linux placeholder has a different source: apiKey is in both other blocks,
    // messagingSenderId only in android, storageBucket in neither, and measurementId nowhere at
    // all.
    const QString source = "  static const FirebaseOptions web = FirebaseOptions(\n"
                           "    apiKey: 'AIza-web',\n    appId: '1:web',\n    projectId: 'shop-1',\n  );\n"
                           "  static const FirebaseOptions android = FirebaseOptions(\n"
                           "    apiKey: 'AIza-android',\n    messagingSenderId: '42',\n  );\n"
                           "  static const FirebaseOptions linux = FirebaseOptions(\n"
                           "    apiKey: 'YOUR_API_KEY',\n    messagingSenderId: 'YOUR_SENDER',\n"
                           "    storageBucket: 'YOUR_BUCKET',\n    measurementId: 'YOUR_MEASUREMENT',\n  );\n";
    const QString patched = Cli::patchLinuxFirebaseOptionsSource(source);
    // The web key wins over the android one, 42 comes from android, and the bucket is derived from
    // projectId, so shop-1 becomes shop-1.appspot.com. With no value to take or derive,
    // measurementId keeps its placeholder.
    const QString expectedLinux = "  static const FirebaseOptions linux = FirebaseOptions(\n"
                                  "    apiKey: 'AIza-web',\n    messagingSenderId: '42',\n"
                                  "    storageBucket: 'shop-1.appspot.com',\n    measurementId: 'YOUR_MEASUREMENT',\n  );\n";
    // Everything before the Linux block must come through unchanged, including the web and android
    // values that were copied from.
    EXPECT_EQ(patched, source.left(source.indexOf("  static const FirebaseOptions linux")) + expectedLinux);
    // Patching is idempotent even though one placeholder is still left in the text.
    EXPECT_EQ(Cli::patchLinuxFirebaseOptionsSource(patched), patched);
    EXPECT_EQ(Cli::patchLinuxFirebaseOptionsSource("no linux block"), "no linux block");

    QTemporaryDir root;
    // The result tells whether the file was rewritten, so it is false for a missing file here and
    // again at the end, when the file is already patched.
    EXPECT_FALSE(Cli::patchLinuxFirebaseOptionsFile(root.path()));
    ASSERT_TRUE(test::writeTestFile(root.path() + "/lib/firebase_options.dart", source.toUtf8()));
    test::LogCapture logs;
    EXPECT_TRUE(Cli::patchLinuxFirebaseOptionsFile(root.path()));
    EXPECT_TRUE(logs.contains("FirebaseCliHelper: Linux firebase_options placeholders filled"));
    EXPECT_EQ(readLinkTestFile(root.path() + "/lib/firebase_options.dart"), patched);
    EXPECT_FALSE(Cli::patchLinuxFirebaseOptionsFile(root.path()));
}

// Text that is not a JSON object is replaced by a fresh binding. A valid object keeps its other
// keys and their order, and only projects.default is set, in place if present and appended if not.
TEST(FirebaseFlutterfireTest, TheBindingFileKeepsEverythingButItsDefault)
{
    const QString fresh = "{\n  \"projects\": {\n    \"default\": \"shop-1\"\n  }\n}\n";
    EXPECT_EQ(FirebaseWorkspaceTextHelper::mergeFirebaserc(std::nullopt, " shop-1 "), fresh);
    EXPECT_EQ(FirebaseWorkspaceTextHelper::mergeFirebaserc(QString("not json"), "shop-1"), fresh);
    EXPECT_EQ(FirebaseWorkspaceTextHelper::mergeFirebaserc(QString("[1, 2]"), "shop-1"), fresh);
    // The old default sits between staging and etag, so this case shows that overwriting it moves
    // neither neighbour and that targets and staging survive.
    EXPECT_EQ(FirebaseWorkspaceTextHelper::mergeFirebaserc(
                  QString(R"({"targets":{"a":1},"projects":{"staging":"s-1","default":"old"},"etag":"x"})"), "shop-1"),
              "{\n  \"targets\": {\n    \"a\": 1\n  },\n  \"projects\": {\n    \"staging\": \"s-1\",\n"
              "    \"default\": \"shop-1\"\n  },\n  \"etag\": \"x\"\n}\n");
    EXPECT_EQ(FirebaseWorkspaceTextHelper::mergeFirebaserc(QString(R"({"projects":{"staging":"s-1"}})"), "shop-1"),
              "{\n  \"projects\": {\n    \"staging\": \"s-1\",\n    \"default\": \"shop-1\"\n  }\n}\n");

    QTemporaryDir root;
    const QString path = root.path() + "/.firebaserc";
    test::runTask(FirebaseWorkspaceTextHelper::syncFirebaserc("shop-1", root.path()));
    EXPECT_EQ(readLinkTestFile(path), fresh);
    // Already in step: not written again.
    const QDateTime old = QDateTime::fromSecsSinceEpoch(1000000000);
    {
        // ReadWrite opens the file without truncating it, and the enclosing scope closes it before
        // the next sync. With the modification time set far in the past, any rewrite would show as
        // a newer time.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(old, QFileDevice::FileModificationTime));
    }
    test::runTask(FirebaseWorkspaceTextHelper::syncFirebaserc("shop-1", root.path()));
    EXPECT_EQ(QFileInfo(path).lastModified(), old);
    // The trailing backslash has to be stripped from the root. On a disk where a backslash is an
    // ordinary character, the file would otherwise land in another folder and this path would keep
    // shop-1.
    test::runTask(FirebaseWorkspaceTextHelper::syncFirebaserc("shop-2", root.path() + "\\"));
    EXPECT_TRUE(readLinkTestFile(path).contains("\"default\": \"shop-2\""));

    // A leading slash on the relative path still resolves inside the root, and a missing file
    // gives nullopt rather than empty text.
    EXPECT_EQ(FirebaseWorkspaceTextHelper::readTextSync(root.path(), "/.firebaserc"), readLinkTestFile(path));
    EXPECT_EQ(FirebaseWorkspaceTextHelper::readTextSync(root.path(), "missing"), std::nullopt);
    EXPECT_TRUE(FirebaseWorkspaceTextHelper::pathExistsSync(root.path(), ".firebaserc"));
    // A blank root finds nothing, even though the same relative path exists under the real one.
    EXPECT_FALSE(FirebaseWorkspaceTextHelper::pathExistsSync(" ", ".firebaserc"));
}

TEST(FirebaseFlutterfireTest, ACloudRootWithoutItsProjectIdRunsNothing)
{
    const FirebaseCliResult result = test::runTask(
        FirebaseCloudConnectFilesHelper::configureFlutterfire("com.a", "shop-1", "", {"web"}, "cloud://"));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.stderrText, "Cloud workspace project id missing.");
    EXPECT_TRUE(QDir(QDir::tempPath()).entryList({"orvane_flutterfire_*"}, QDir::Dirs).isEmpty());
}

// A cloud workspace that holds only pubspec.yaml and records what is
// written back; local folders are the disk's.
class CloudWorkspaceFiles : public ProjectFiles {
public:
    // The synchronous lookups find nothing for any root, local ones included. Only the two
    // coroutines below tell local and cloud roots apart.
    std::optional<QString> readFileSync(const QString &, const QString &) override { return std::nullopt; }
    // Local folders (the run's own) are read and written on disk.
    QCoro::Task<std::optional<QString>> readFile(QString root, QString relativePath) override
    {
        // The port also serves the run's staging folder, so local reads and writes must reach the
        // disk for the external tool to see them. They are left out of the records, which
        // therefore hold cloud traffic alone.
        if (!root.startsWith("cloud://")) {
            QFile file(root + "/" + relativePath);
            if (!file.open(QIODevice::ReadOnly))
                co_return std::nullopt;
            co_return QString::fromUtf8(file.readAll());
        }
        // Recorded before the answer is chosen, so reads that find nothing count too. The test
        // relies on this when it compares the number of reads with the staged list.
        reads.append(root + "|" + relativePath);
        if (relativePath == "pubspec.yaml")
            co_return QStringLiteral("name: shop\n");
        co_return std::nullopt;
    }
    QCoro::Task<bool> writeFile(QString content, QString root, QString relativePath, bool allowCreate) override
    {
        if (!root.startsWith("cloud://"))
            co_return test::writeTestFile(root + "/" + relativePath, content.toUtf8());
        // A write that may not create its file gets a |no-create suffix. The plain entries
        // expected later thus also prove that creation was allowed.
        writes.append(root + "|" + relativePath + (allowCreate ? "" : "|no-create"));
        written.insert(relativePath, content);
        co_return true;
    }
    QCoro::Task<bool> deletePath(QString, QString) override { co_return false; }
    bool fileExists(const QString &, const QString &) override { return false; }
    std::optional<QString> resolveProjectRelativePath(const QString &, const std::optional<QString> &,
                                                      const QStringList &) override
    {
        return std::nullopt;
    }
    QStringList cloudFilePaths() override { return {}; }
    std::optional<QString> cloudProjectId() override { return std::nullopt; }
    QCoro::Task<QStringList> listCloudFiles(QString) override { co_return QStringList(); }
    bool cloudPathExists(const QString &) override { return false; }

    // Both lists keep call order, which the write comparison depends on. The map holds the last
    // content written for each relative path.
    QStringList reads;
    QStringList writes;
    QMap<QString, QString> written;
};

TEST(FirebaseFlutterfireTest, ACloudRunStagesItsInputsAndPushesBackOnlyTheResults)
{
    QTemporaryDir home;
    // Both variables point into a temporary folder, so configuration looked up through them is not
    // the real user's.
    test::ScopedEnv homeVar{"HOME", QFile::encodeName(home.path())};
    test::ScopedEnv configVar{"XDG_CONFIG_HOME", QFile::encodeName(home.path() + "/.config")};
    test::FakeTools tools;
    test::ScopedEnv path{"PATH", QFile::encodeName(tools.binPath())};
    const QString seen = tools.folder("seen");
    test::FakeTools::Behaviour flutterfire;
    // The script copies its inputs out to the seen folder because the staging folder is gone once
    // the run returns. It then leaves two results behind, one in lib and one at the root.
    flutterfire.script = test::FakeTools::utility("cp").toUtf8() + " lib/main.dart pubspec.yaml .firebaserc '" +
                         seen.toUtf8() + "/'\nprintf 'options' > lib/firebase_options.dart\nprintf '{}' > firebase.json\n";
    tools.add("flutterfire", flutterfire);
    test::ScopedPort<ProjectFiles, CloudWorkspaceFiles> files;

    const FirebaseCliResult result = test::runTask(FirebaseCloudConnectFilesHelper::configureFlutterfire(
        "com.shop.app", "shop-1", "", {"android", "web"}, "cloud://proj-9"));
    EXPECT_EQ(result.exitCode, 0) << result.combinedOutput().toStdString();
    ASSERT_EQ(tools.calls("flutterfire").size(), 1);
    const test::FakeTools::Call call = tools.calls("flutterfire")[0];
    EXPECT_EQ(call.arguments, (QStringList{"configure", "--project=shop-1", "--platforms=android,web", "--yes",
                                           "--android-package-name=com.shop.app"}));
    // The tool ran inside a folder with the staging prefix, and that folder has been removed by
    // the time the result is available.
    EXPECT_TRUE(QFileInfo(call.folder).fileName().startsWith("orvane_flutterfire_"));
    EXPECT_FALSE(QFileInfo::exists(call.folder));
    // FlutterFire saw the staged file, the placeholder main file and the binding.
    EXPECT_EQ(readLinkTestFile(seen + "/pubspec.yaml"), "name: shop\n");
    EXPECT_EQ(readLinkTestFile(seen + "/main.dart"), "void main() {}\n");
    EXPECT_TRUE(readLinkTestFile(seen + "/.firebaserc").contains("\"default\": \"shop-1\""));
    // Each staged file is asked for once, though only pubspec.yaml exists. The binding is not
    // fetched from the cloud but made locally from the project id, as the next check shows.
    EXPECT_EQ(files->reads.size(), FirebaseCloudConnectFilesHelper::stagedFiles().size());
    EXPECT_FALSE(files->reads.contains("cloud://proj-9|.firebaserc"));
    // Only what FlutterFire wrote goes back: never the placeholder main file.
    EXPECT_EQ(files->writes, (QStringList{"cloud://proj-9|lib/firebase_options.dart", "cloud://proj-9|.firebaserc",
                                          "cloud://proj-9|firebase.json"}));
    // This is the text the script printed, so the content really travelled from the staging folder
    // back to the cloud root.
    EXPECT_EQ(files->written.value("lib/firebase_options.dart"), "options");
}

// The link document in the embedded store, read as the project's owner.
class FirebaseLinkRecordTest : public ::testing::Test {
protected:
    // The signed-in user and the project's owner must be the same id, u1, for the reads below to
    // be made as the owner. The client is installed before the first document is stored.
    FirebaseLinkRecordTest()
    {
        auth->setUser(AuthUser{"u1", "Ada", "ada@example.com", {}, false, "google.com"});
        AuthClient::install(auth);
        store.put("Projects/p1", {{"ownerUid", "u1"}, {"memberUids", QStringList{"u1"}},
                                  {"memberRoles", QVariantMap{{"u1", "owner"}}}});
    }
    // The installed client is shared beyond this fixture, so it is cleared here, before the
    // members are destroyed.
    ~FirebaseLinkRecordTest() override { AuthClient::install(nullptr); }

    // Members are built in this order and destroyed in reverse, so the clock exists before the
    // store and outlives it.
    test::FakeClock clock;
    test::StoreFixture store;
    std::shared_ptr<test::FakeAuthClient> auth = std::make_shared<test::FakeAuthClient>();
};

// An absent document gives no config and absent fields get defaults, but a field of the wrong type
// throws instead of being replaced by its default.
TEST_F(FirebaseLinkRecordTest, TheRecordReadsWithItsDefaultsAndFailsOnWrongTypes)
{
    EXPECT_EQ(test::runTask(Setup::loadConfig("p1")).has_value(), false);
    store.put("Projects/p1/FirebaseConfig/config", {{"firebaseProjectId", " shop-1 "}, {"firebaseProjectName", " "}});
    const std::optional<FirebaseConfigModel> config = test::runTask(Setup::loadConfig("p1"));
    ASSERT_TRUE(config);
    EXPECT_EQ(config->uid, "config");
    EXPECT_FALSE(config->isConnected);
    EXPECT_FALSE(config->remoteConfigSeeded);
    EXPECT_TRUE(config->appIds.isEmpty());
    // A missing updatedAt reads as the current time. Exact equality works only because the clock
    // is a fake one that stands still.
    EXPECT_EQ(config->updatedAt, clock.now().toLocalTime());
    EXPECT_FALSE(Setup::isConfigConnected(config));
    EXPECT_FALSE(test::runTask(Setup::isFirebaseConnected("p1")));
    // A disconnected link still names its project.
    EXPECT_EQ(Setup::linkedProjectFromConfig(config), (FirebaseLinkedProjectInfo{"shop-1", std::nullopt}));

    store.put("Projects/p1/FirebaseConfig/config",
              {{"firebaseProjectId", "shop-1"}, {"firebaseProjectName", "Shop"}, {"isConnected", true},
               {"updatedAt", QVariant::fromValue(Timestamp::fromMillisecondsSinceEpoch(1000))}});
    EXPECT_TRUE(test::runTask(Setup::isFirebaseConnected("p1")));
    const FirebaseConfigModel connected = *test::runTask(Setup::loadConfig("p1"));
    EXPECT_EQ(connected.updatedAt.toMSecsSinceEpoch(), 1000);
    // Comparing maps on both sides checks that nothing is lost or altered on the way through
    // fromMap. The key count below has to change whenever a stored field is added or removed.
    EXPECT_EQ(FirebaseConfigModel::fromMap(connected.toMap()).toMap(), connected.toMap());
    EXPECT_EQ(connected.toMap().keys().size(), 8);
    // The flag alone is not enough: a blank project id makes the link count as not connected.
    EXPECT_FALSE(Setup::isConfigConnected(FirebaseConfigModel::fromMap({{"isConnected", true}, {"firebaseProjectId", " "}})));

    // Each map has a single wrong field, so firstKey names the failing case. Neither the text
    // "yes" nor the number 7 is converted to the expected type.
    for (const QVariantMap &wrong : {QVariantMap{{"isConnected", "yes"}}, QVariantMap{{"firebaseProjectId", 7}},
                                     QVariantMap{{"appIds", "x"}}, QVariantMap{{"updatedAt", "today"}}}) {
        store.put("Projects/p1/FirebaseConfig/config", wrong);
        EXPECT_THROW(test::runTask(Setup::loadConfig("p1")), std::exception) << wrong.firstKey().toStdString();
    }
    // Summaries are equal when their ids are, whatever their names say.
    EXPECT_EQ((FirebaseProjectSummary{"a", "One"}), (FirebaseProjectSummary{"a", "Two"}));
    EXPECT_EQ((FirebaseProjectSummary{"a", "One"}).toString(), "One (a)");
    // A blank display name falls back to the trimmed id.
    EXPECT_EQ(FirebaseAppSummary::make(" 1:app ", " ").displayName, "1:app");
}

// Files are added from the weakest source to the strongest: firebase_options.dart, then
// google-services.json, then .firebaserc. Each valid newcomer must displace the answer before it.
TEST_F(FirebaseLinkRecordTest, WithoutADocumentTheProjectFilesNameTheProjectInTurn)
{
    QTemporaryDir root;
    const auto resolve = [&](bool readFiles) {
        return test::runTask(Setup::resolveLinkedFirebaseProject(root.path(), "p1", readFiles));
    };
    EXPECT_EQ(resolve(true), std::nullopt);
    ASSERT_TRUE(test::writeTestFile(root.path() + "/lib/firebase_options.dart", "projectId: \"from-options\","));
    EXPECT_EQ(resolve(true), (FirebaseLinkedProjectInfo{"from-options", std::nullopt}));
    // With file reading off, the options file that just answered is ignored.
    EXPECT_EQ(resolve(false), std::nullopt);
    ASSERT_TRUE(test::writeTestFile(root.path() + "/android/app/google-services.json",
                                    R"({"project_info":{"project_id":" from-services "}})"));
    EXPECT_EQ(resolve(true)->projectId, "from-services");
    test::LogCapture logs;
    // A .firebaserc with a blank default or broken JSON does not end the search; the next file
    // still answers. Only the broken one is checked for a log line.
    ASSERT_TRUE(test::writeTestFile(root.path() + "/.firebaserc", R"({"projects":{"default":"  "}})"));
    EXPECT_EQ(resolve(true)->projectId, "from-services");
    ASSERT_TRUE(test::writeTestFile(root.path() + "/.firebaserc", "{broken"));
    EXPECT_EQ(resolve(true)->projectId, "from-services");
    EXPECT_TRUE(logs.contains("FirebaseProjectSetupHelper: invalid .firebaserc — "));
    ASSERT_TRUE(test::writeTestFile(root.path() + "/.firebaserc", R"({"projects":{"default":"from-rc"}})"));
    EXPECT_EQ(resolve(true)->projectId, "from-rc");

    // File reading is off, so this answer can only come from the document. It also carries a
    // display name, which the file sources left empty.
    store.put("Projects/p1/FirebaseConfig/config", {{"firebaseProjectId", "from-doc"}, {"firebaseProjectName", "Doc"}});
    EXPECT_EQ(resolve(false), (FirebaseLinkedProjectInfo{"from-doc", QString("Doc")}));
}

} // namespace
} // namespace orvane
