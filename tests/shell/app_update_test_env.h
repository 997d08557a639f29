#pragma once

#include "app/core/after_frame.h"
#include "app/core/app_container.h"
#include "app/platform/controller_config.h"
#include "app/platform/get_storage_helper.h"
#include "app/platform/remote_config_client.h"
#include "app/shell/app_self_update_helper.h"

#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/fake_remote_config_client.h"
#include "tests/fixtures/fake_self_update_helper.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/task_runner.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace orvane::test {

// What the version and update tests share: a fresh controller registry, a
// scripted configuration server, an open local store without a kept
// required version, a self-updater driven by the test and installed
// version 1.0.0.
class AppUpdateTestBase : public ::testing::Test {
protected:
    static inline const QString keptVersionKey = QStringLiteral("last_remote_app_version_windows");
    static inline const QString installerUrl = QStringLiteral("https://dl.example.com/OrvaneSetup-2.0.0.exe");

    static GetStorageHelper &localStore()
    {
        static QTemporaryDir dir;
        auto &storage = GetStorageHelper::instance();
        if (!storage.isReady())
            runTask(storage.initAt(dir.path()));
        return storage;
    }

    static QVariantMap serverRequiring(const QString &version, const QString &url = installerUrl)
    {
        return {{"appVersionWindows", version}, {"appDownloadUrlWindows", url}};
    }

    void SetUp() override
    {
        appContainer().resetForTest();
        RemoteConfigClient::install(client);
        AppSelfUpdateHelper::install(updater);
        localStore().getStorage().remove(keptVersionKey);
        QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0"));
    }

    void TearDown() override
    {
        // A download the test left open ends here, while its flow can still
        // take the failure, instead of staying suspended for good.
        updater->failDownload(std::make_exception_ptr(std::runtime_error("test ended")));
        AfterFrame::pump();
        appContainer().resetForTest();
        RemoteConfigClient::install(nullptr);
        AppSelfUpdateHelper::install(nullptr);
        localStore().getStorage().remove(keptVersionKey);
        runTask(localStore().flush());
        QCoreApplication::setApplicationVersion(QString());
    }

    ControllerConfig &config() { return appContainer().read<ControllerConfig>(); }

    // Starts the configuration with these server values.
    void initConfig(const QVariantMap &server)
    {
        client->setServerValues(server);
        auto run = observe(config().initConfig());
        ASSERT_TRUE(run->done);
    }

    FakeClock clock;
    LogCapture logs;
    std::shared_ptr<FakeRemoteConfigClient> client = std::make_shared<FakeRemoteConfigClient>();
    std::shared_ptr<FakeSelfUpdateHelper> updater = std::make_shared<FakeSelfUpdateHelper>();
};

} // namespace orvane::test
