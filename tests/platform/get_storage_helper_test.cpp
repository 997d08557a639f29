/*
 * Checks the helper that keeps general settings and the signed-in user in two stores on disk. The
 * tests follow its life: calls before init, values read back by type, a second helper reading the
 * same folder, and starts that meet a bad folder or a damaged file. Reads before init throw, while
 * writes report their error through the log and a shared handler.
 */
#include "app/core/errors.h"
#include "app/platform/get_storage_helper.h"
#include "app/platform/local_store_errors.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/task_runner.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

class GetStorageHelperTest : public ::testing::Test {
protected:
    // The handler outlives a single test, and the one set below holds references to that test's
    // local variables. Without the reset, a later error would call into variables that no longer
    // exist.
    void TearDown() override { LocalStoreErrors::resetHandler(); }

    // The fixture is built anew for each test, so each one starts with an empty folder.
    QTemporaryDir m_dir;
};

TEST_F(GetStorageHelperTest, BeforeInitReadsFailAndWritesAreLoggedAndReported)
{
    GetStorageHelper helper;
    std::vector<QString> reported;
    LocalStoreErrors::setHandler([&](std::exception_ptr error) { reported.push_back(errorText(error)); });
    LogCapture logs;

    EXPECT_FALSE(helper.isReady());
    EXPECT_THROW(helper.getByKey(QStringLiteral("k")), OrvaneError);
    EXPECT_THROW(helper.getUserModel(), OrvaneError);
    // The three writes must return normally, because a setting that cannot be saved should not
    // stop the caller; each one still logs a line and calls the handler.
    helper.setByKey(QStringLiteral("k"), 1);
    helper.setUserModel({{"uid", "u1"}});
    helper.clearUserModel();

    EXPECT_EQ(logs.lines(), QStringList({
                                "GetStorageHelper.setByKey failed: Bad state: GetStorageHelper is not initialised",
                                "GetStorageHelper.setUserModel failed: Bad state: GetStorageHelper is not initialised",
                                "GetStorageHelper.clearUserModel failed: Bad state: GetStorageHelper is not "
                                "initialised",
                            }));
    EXPECT_EQ(reported.size(), 3u);
}

TEST_F(GetStorageHelperTest, KeysReadBackTypedAndUserModelClearsToNull)
{
    GetStorageHelper helper;
    runTask(helper.initAt(m_dir.path()));
    ASSERT_TRUE(helper.isReady());

    helper.setByKey(QStringLiteral("ai_selected_model_id"), QStringLiteral("grok-4.7"));
    helper.setByKey(QStringLiteral("ai_fast_mode"), true);
    helper.setByKey(QStringLiteral("count"), 7);
    EXPECT_EQ(helper.getByKey<QString>(QStringLiteral("ai_selected_model_id")), QStringLiteral("grok-4.7"));
    EXPECT_EQ(helper.getByKey<bool>(QStringLiteral("ai_fast_mode")), true);
    EXPECT_EQ(helper.getByKey<int>(QStringLiteral("count")), 7);
    // Missing keys and values of another type read as none.
    EXPECT_EQ(helper.getByKey<QString>(QStringLiteral("missing")), std::nullopt);
    EXPECT_FALSE(helper.getByKey(QStringLiteral("missing")).isValid());
    // The key exists but holds the number 7. It is not converted to the text "7", so asking for
    // the wrong type looks the same as a missing key.
    EXPECT_EQ(helper.getByKey<QString>(QStringLiteral("count")), std::nullopt);

    EXPECT_EQ(helper.getUserModel(), std::nullopt);
    const QVariantMap user{{"uid", "u1"}, {"tokenBalance", 12}};
    helper.setUserModel(user);
    EXPECT_EQ(helper.getUserModel(), user);
    helper.clearUserModel();
    // Clearing stores a null under the key and does not remove it, so hasData() stays true while
    // getUserModel() reads as none.
    EXPECT_TRUE(helper.getUserStorage().hasData(GetStorageHelper::userModelKey));
    EXPECT_EQ(helper.getUserStorage().read(GetStorageHelper::userModelKey).typeId(), QMetaType::Nullptr);
    EXPECT_EQ(helper.getUserModel(), std::nullopt);

    // The two boxes are separate files in the folder.
    EXPECT_TRUE(runTask(helper.flush()));
    GetStorageHelper again;
    // The second helper sees only what is on disk, so the flush above has to finish before it
    // opens the folder.
    runTask(again.initAt(m_dir.path()));
    EXPECT_EQ(again.getByKey<QString>(QStringLiteral("ai_selected_model_id")), QStringLiteral("grok-4.7"));
    // The user key must not turn up in the general store, even though the user was written through
    // the same helper.
    EXPECT_FALSE(again.getStorage().hasData(GetStorageHelper::userModelKey));
    EXPECT_TRUE(QFile::exists(m_dir.filePath(QStringLiteral("localStorage.gs"))));
    EXPECT_TRUE(QFile::exists(m_dir.filePath(QStringLiteral("userStorage.gs"))));
}

TEST_F(GetStorageHelperTest, InitUsesThePrivateApplicationDataFolder)
{
    GetStorageHelper helper;
    runTask(helper.init());
    ASSERT_TRUE(helper.isReady());
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    EXPECT_EQ(helper.getStorage().filePath(), folder + QStringLiteral("/localStorage.gs"));
    EXPECT_EQ(helper.getUserStorage().filePath(), folder + QStringLiteral("/userStorage.gs"));
}

TEST_F(GetStorageHelperTest, UnavailableFolderLeavesHelperNotReadyWithoutRaising)
{
    // An ordinary file stands where a parent folder is needed, so creating the data folder under
    // it fails whatever rights the user has.
    QFile blocker(m_dir.filePath(QStringLiteral("not-a-folder")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QByteArray previous = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(blocker.fileName() + QStringLiteral("/data")));

    GetStorageHelper helper;
    LogCapture logs;
    runTask(helper.init());
    // The variable belongs to the whole process, so it is put back before the checks; an assertion
    // that ends the test early then cannot leave it changed for later tests.
    qputenv("XDG_DATA_HOME", previous);

    EXPECT_FALSE(helper.isReady());
    // first() needs a non-empty list, so the count is asserted and not just expected.
    ASSERT_EQ(logs.lines().size(), 1);
    EXPECT_TRUE(logs.lines().first().startsWith(QStringLiteral("FileSystemException: Cannot create folder")))
        << logs.lines().first().toStdString();
    EXPECT_THROW(helper.getStorage(), OrvaneError);
}

TEST_F(GetStorageHelperTest, OneDamagedBoxDoesNotKeepTheStoreFromStarting)
{
    QFile damaged(m_dir.filePath(QStringLiteral("userStorage.gs")));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // The text stops in the middle of an object, like a file whose writing was cut short.
    damaged.write("{\"user_model\": {\"uid\": ");
    damaged.close();

    GetStorageHelper helper;
    runTask(helper.initAt(m_dir.path()));
    ASSERT_TRUE(helper.isReady());
    EXPECT_EQ(helper.getUserModel(), std::nullopt);
    // The damaged store must start out empty and still accept a new user, which is also flushed
    // without failure.
    helper.setUserModel({{"uid", "u2"}});
    EXPECT_EQ(helper.getUserModel(), (QVariantMap{{"uid", "u2"}}));
    EXPECT_TRUE(runTask(helper.flush()));
}
