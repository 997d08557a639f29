#include "app/platform/get_secure_storage_helper.h"
#include "app/platform/keychain_secure_store.h"
#include "app/platform/memory_secure_store.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/task_runner.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// Write, read, overwrite and remove, as every store must do them.
void exerciseSecureStore(SecureStore &store, const QString &prefix)
{
    const QString key = prefix + QStringLiteral("token");
    EXPECT_EQ(runTask(store.read(key)), std::nullopt);
    runTask(store.write(key, QStringLiteral("s3cret")));
    EXPECT_EQ(runTask(store.read(key)), QStringLiteral("s3cret"));
    runTask(store.write(key, QString()));
    EXPECT_EQ(runTask(store.read(key)), QString());
    runTask(store.remove(key));
    EXPECT_EQ(runTask(store.read(key)), std::nullopt);
    runTask(store.remove(key)); // removing a missing key succeeds
}

} // namespace

TEST(SecureStoreTest, MemoryStoreKeepsValuesUnderTheirKeys)
{
    MemorySecureStore store;
    exerciseSecureStore(store, QString());
    EXPECT_EQ(store.size(), 0);
}

TEST(SecureStoreTest, KeychainStoreWorksWithOrWithoutAKeychainService)
{
    // A service name of its own, so a real keychain on a developer machine
    // is not touched beyond this test's entry.
    KeychainSecureStore store(QStringLiteral("Orvane Vivodur test %1").arg(QCoreApplication::applicationPid()));
    LogCapture logs;
    exerciseSecureStore(store, QStringLiteral("keychain-test-"));
    // Without a service the store says so once and keeps the secrets in
    // memory; the secret itself never reaches a log line.
    EXPECT_EQ(logs.count(QStringLiteral("SecureStore: no keychain service reachable")),
              store.usesMemoryFallback() ? 1 : 0);
    EXPECT_EQ(logs.count(QStringLiteral("s3cret")), 0);
}

TEST(SecureStoreTest, VerificationValuesUseTheirFixedKeys)
{
    auto store = std::make_shared<MemorySecureStore>();
    SecureStore::install(store);
    auto &helper = GetSecureStorageHelper::instance();

    runTask(helper.setEmailVerificationCode(QStringLiteral("482913")));
    runTask(helper.setEmailVerificationCodeReceivedAt(QStringLiteral("2026-01-01T10:00:00.000Z")));
    runTask(helper.setEmailVerificationCodeCount(QStringLiteral("2")));
    EXPECT_EQ(store->readNow(QStringLiteral("email_verification_code")), QStringLiteral("482913"));
    EXPECT_EQ(store->readNow(QStringLiteral("email_verification_code_recived_at")),
              QStringLiteral("2026-01-01T10:00:00.000Z"));
    EXPECT_EQ(runTask(helper.getEmailVerificationCodeCount()), QStringLiteral("2"));
    EXPECT_EQ(runTask(helper.getEmailVerificationCodeReceivedAt()), QStringLiteral("2026-01-01T10:00:00.000Z"));

    runTask(helper.removeEmailVerificationCode());
    EXPECT_EQ(runTask(helper.getEmailVerificationCode()), std::nullopt);
    EXPECT_EQ(store->size(), 2);
    SecureStore::install(nullptr);
}
