#include "app/core/errors.h"
#include "app/core/release_signature.h"
#include "app/platform/release_archive.h"
#include "app/release/app_release_build_helper.h"
#include "app/shell/app_update_applier.h"
#include "app/shell/app_update_install.h"

#include "tests/fixtures/task_runner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

using namespace orvane;
using namespace orvane::test;

// Run by hand, not by CI: builds a real release archive of the checkout named
// by ORVANE_REAL_RELEASE_CHECKOUT (signing key as for the release tool),
// checks its signature with ORVANE_REAL_RELEASE_PUBLIC_KEY, and lets the
// self-updater's apply step install it over an install folder.
//   ./tests/test_release --gtest_also_run_disabled_tests --gtest_filter='*RealRelease*'
TEST(RealReleaseBuildTest, DISABLED_BuildsASignedArchiveThatTheUpdaterInstalls)
{
    const QString checkout = qEnvironmentVariable("ORVANE_REAL_RELEASE_CHECKOUT");
    const QString publicKey = qEnvironmentVariable("ORVANE_REAL_RELEASE_PUBLIC_KEY");
    if (checkout.isEmpty() || publicKey.isEmpty())
        GTEST_SKIP() << "set ORVANE_REAL_RELEASE_CHECKOUT and ORVANE_REAL_RELEASE_PUBLIC_KEY";

    AppReleaseProgress progress = [](double fraction, const QString &detail) {
        std::fprintf(stderr, "%5.3f %s\n", fraction, detail.toUtf8().constData());
    };
    const QString archive =
        runTask(AppReleaseBuildHelper::generateWindowsInstaller(progress, checkout), 3 * 3600 * 1000);
    QFile signatureFile(archive + QStringLiteral(".sig"));
    ASSERT_TRUE(signatureFile.open(QIODevice::ReadOnly));
    const QString signature = QString::fromLatin1(signatureFile.readAll()).trimmed();
    const std::optional<QByteArray> key = ReleaseSignature::decodePublicKey(publicKey);
    ASSERT_TRUE(key);
    ASSERT_TRUE(ReleaseSignature::verifyFile(archive, *key, signature));

    // An installed program (unpacked from the same archive), then the update
    // staged beside it as the self-updater stages it, then the apply step.
    QTemporaryDir root;
    const QString installFolder = root.filePath(QStringLiteral("install"));
    ReleaseArchive::extract(archive, installFolder);
    const QString pending = root.filePath(QStringLiteral("pending"));
    QDir().mkpath(pending);
    const std::optional<AppUpdateInstall> install = AppUpdateInstall::forExecutable(
        QDir(installFolder).filePath(QStringLiteral("bin/orvane_rezerer")), pending, publicKey);
    ASSERT_TRUE(install);
    ASSERT_TRUE(QFile::copy(archive, install->stagedArchivePath()));
    QFile staged(install->stagedSignaturePath());
    ASSERT_TRUE(staged.open(QIODevice::WriteOnly));
    staged.write(signature.toLatin1() + '\n');
    staged.close();
    QFile::remove(QDir(installFolder).filePath(QStringLiteral("orvane-install")));
    QFile marker(QDir(installFolder).filePath(QStringLiteral("orvane-install")));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.write("previous version\n");
    marker.close();

    AppUpdateApplier applier(*install);
    ASSERT_TRUE(runTask(applier.apply(std::nullopt), 600000));
    QFile installed(QDir(installFolder).filePath(QStringLiteral("orvane-install")));
    ASSERT_TRUE(installed.open(QIODevice::ReadOnly));
    EXPECT_TRUE(installed.readAll().startsWith("Orvane Vivodur "));
    EXPECT_TRUE(QFileInfo(QDir(installFolder).filePath(QStringLiteral("bin/orvane_rezerer"))).isExecutable());
    std::fprintf(stderr, "installed %s into %s\n", archive.toUtf8().constData(), installFolder.toUtf8().constData());
}
