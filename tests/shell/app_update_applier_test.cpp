/*
 * Runs AppUpdateApplier against real processes, signed archives and a throwaway install folder. A
 * test stages an archive with its signature, calls apply with a process id or with none, and then
 * reads back the installed tree, the log and the state of the processes. The fixture owns the
 * install description, the key pair and the processes, so the processes outlive the apply call and
 * are ended in tear-down. The first two tests share one body and differ in whether the old process
 * ignores SIGTERM.
 */
#include "app/core/release_signature.h"
#include "app/platform/app_constant.h"
#include "app/shell/app_update_applier.h"

#include "tests/fixtures/release_archive_writer.h"
#include "tests/fixtures/task_runner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace orvane;
using namespace orvane::test;

namespace {

using ArchiveEntry = TestArchiveEntry;
using EntryKind = TestArchiveEntry::Kind;

// ASSERT_TRUE needs a void function. When the open fails it leaves this helper alone, and the
// caller goes on.
void putFile(const QString &path, const QByteArray &bytes)
{
    // QFile::open does not create missing folders, so the parent has to exist first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The program of the new version tells the test it was started.
const QByteArray kNewProgram = "#!/bin/sh\necho started > \"$(dirname \"$0\")/../started\"\n";

// The order counts: the failure test removes index 2 to get an archive without its program.
QList<ArchiveEntry> newVersionEntries()
{
    return {
        {AppConstant::installMarkerFileName, {}},
        {QStringLiteral("bin/"), {}, EntryKind::Folder, {}, 0755},
        {QStringLiteral("bin/orvane_rezerer"), kNewProgram, EntryKind::File, {}, 0755},
        {QStringLiteral("share/version.txt"), "2"},
    };
}

// A temp install folder of version 1 whose program is a copy of `sleep`
// (so stand-in processes run it), and a key pair made here.
class ApplyRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The install gets a parent folder of its own, and the pending files go under data, so
        // anything an update leaves next to the install shows up in besideInstall.
        const QString app = root.filePath(QStringLiteral("apps/orvane"));
        putFile(app + QLatin1Char('/') + AppConstant::installMarkerFileName, {});
        putFile(app + QStringLiteral("/share/version.txt"), "1");
        ASSERT_TRUE(QDir().mkpath(app + QStringLiteral("/bin")));
        // QFile::copy needs the bin folder to exist, and it carries the permissions over, so the
        // copy can be run.
        ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), app + QStringLiteral("/bin/orvane_rezerer")));
        // The public half of the fixture's key goes in as Base64 text, which ties this install to
        // archives signed with keys.secretKey.
        install = *AppUpdateInstall::forExecutable(app + QStringLiteral("/bin/orvane_rezerer"),
                                                   root.filePath(QStringLiteral("data/pending_update")),
                                                   QString::fromLatin1(keys.publicKey.toBase64()));
    }

    void TearDown() override
    {
        for (auto &process : processes) {
            // The processes would sleep for 1000 seconds, so they are killed, then waited for
            // before their QProcess objects are destroyed.
            process->kill();
            process->waitForFinished(5000);
        }
    }

    // With signIt false the archive still gets a well-formed signature, but from a key pair made
    // on the spot, so the key is the one thing that differs. The archive is written first because
    // signing reads the file.
    void stage(const QList<ArchiveEntry> &entries, bool signIt = true)
    {
        QDir().mkpath(install.pendingFolder);
        writeTestTarGz(install.stagedArchivePath(), entries);
        const QString signature = ReleaseSignature::signFile(
            install.stagedArchivePath(), signIt ? keys.secretKey : ReleaseSignature::generateKeyPair().secretKey);
        putFile(install.stagedSignaturePath(), signature.toLatin1());
    }

    // Starts `program` and returns once the process runs it (after the
    // shell's exec, when there is one).
    QProcess &startProcess(const QString &program, const QStringList &arguments, const QString &runs)
    {
        // Holding each process by pointer keeps the returned references valid when the vector
        // grows, as it does when a test starts a second one.
        processes.push_back(std::make_unique<QProcess>());
        QProcess &process = *processes.back();
        process.start(program, arguments);
        EXPECT_TRUE(process.waitForStarted(5000));
        // Just after a start through the shell this link still names the shell, so waitForStarted
        // is not enough. The link holds a resolved path, which is why `runs` must have no symlinks
        // in it.
        const QString exe = QStringLiteral("/proc/%1/exe").arg(process.processId());
        EXPECT_TRUE(pumpUntil([&] { return QFile::symLinkTarget(exe) == runs; }));
        return process;
    }

    QString installed(const QString &name) const { return install.installFolder + QLatin1Char('/') + name; }
    QString log() const { return QString::fromUtf8(readTestFile(install.logPath())); }
    QStringList besideInstall() const
    {
        // Hidden entries are listed too, so a leftover folder with a leading dot would be seen.
        return QFileInfo(install.installFolder).dir().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    void endsOnlyItsProcessSwapsTheTreeAndStartsTheNewVersion(bool ignoresTerm);

    QTemporaryDir root;
    ReleaseSignature::KeyPair keys = ReleaseSignature::generateKeyPair();
    AppUpdateInstall install;
    std::vector<std::unique_ptr<QProcess>> processes;
    const AppUpdateApplier::Limits quick{300, 300, 20};
};

} // namespace

void ApplyRunTest::endsOnlyItsProcessSwapsTheTreeAndStartsTheNewVersion(bool ignoresTerm)
{
    stage(newVersionEntries());
    // Both forms end up running this path with the argument 1000. In the shell form the word after
    // the script becomes $0, and exec keeps the process id, so the id given to apply belongs to
    // the program itself.
    const QString program = install.executablePath;
    // An ignored signal stays ignored across exec.
    QProcess &old = ignoresTerm
                        ? startProcess(QStringLiteral("/bin/sh"),
                                       {QStringLiteral("-c"), QStringLiteral("trap '' TERM; exec \"$0\" 1000"), program},
                                       program)
                        : startProcess(program, {QStringLiteral("1000")}, program);
    // Runs the very same executable, but its id is not given to apply, so it has to survive.
    // Ending processes by path would break this.
    QProcess &bystander = startProcess(program, {QStringLiteral("1000")}, program);

    AppUpdateApplier applier(install, quick);
    EXPECT_TRUE(runTask(applier.apply(old.processId())));
    EXPECT_TRUE(pumpUntil([&] { return old.state() == QProcess::NotRunning; }));
    EXPECT_EQ(bystander.state(), QProcess::Running);
    EXPECT_EQ(readTestFile(installed(QStringLiteral("share/version.txt"))), QByteArray("2"));
    EXPECT_EQ(readTestFile(installed(QStringLiteral("bin/orvane_rezerer"))), kNewProgram);
    // Neither an unpacked tree nor the old one may remain next to the install.
    EXPECT_EQ(besideInstall(), QStringList({QStringLiteral("orvane")}));
    EXPECT_FALSE(applier.hasStagedUpdate());
    EXPECT_FALSE(QFileInfo::exists(install.stagedSignaturePath()));
    EXPECT_TRUE(log().contains(QStringLiteral("sending SIGTERM")));
    // SIGKILL is logged exactly when SIGTERM was ignored.
    EXPECT_EQ(log().contains(QStringLiteral("sending SIGKILL")), ignoresTerm);
    EXPECT_TRUE(log().contains(QStringLiteral("update installed")));

    // The new program writes to the folder above its own bin, so the file appears in the install
    // root.
    runTask(applier.launchInstalled());
    EXPECT_TRUE(pumpUntil([&] { return QFileInfo::exists(installed(QStringLiteral("started"))); }));
}

TEST_F(ApplyRunTest, EndsItsProcessOnlyAndSwapsTheTree)
{
    endsOnlyItsProcessSwapsTheTreeAndStartsTheNewVersion(false);
}

TEST_F(ApplyRunTest, EndsItsProcessEvenWhenItIgnoresSigterm)
{
    endsOnlyItsProcessSwapsTheTreeAndStartsTheNewVersion(true);
}

TEST_F(ApplyRunTest, AProcessOfAnotherProgramIsNeverSignalled)
{
    stage(newVersionEntries());
    // This is the file the installed program was copied from, so the bytes match and the path
    // differs. The path given to startProcess is canonical because /bin may itself be a link.
    QProcess &other = startProcess(QStringLiteral("/bin/sleep"), {QStringLiteral("1000")},
                                   QFileInfo(QStringLiteral("/bin/sleep")).canonicalFilePath());
    AppUpdateApplier applier(install, quick);
    // The foreign process does not fail the update: apply leaves it running and still swaps the
    // tree.
    EXPECT_TRUE(runTask(applier.apply(other.processId())));
    EXPECT_EQ(other.state(), QProcess::Running);
    EXPECT_TRUE(log().contains(QStringLiteral("is not this program")));
    EXPECT_EQ(readTestFile(installed(QStringLiteral("share/version.txt"))), QByteArray("2"));
}

TEST_F(ApplyRunTest, AnyFailureKeepsTheInstalledVersionAndDropsTheStagedFiles)
{
    struct Case {
        const char *label;
        QList<ArchiveEntry> entries;
        bool signIt;
    };
    QList<ArchiveEntry> escaping = newVersionEntries();
    // Seen from apps/orvane this name leads to apps/x, the path checked in the loop.
    escaping << ArchiveEntry{QStringLiteral("../x"), "x"};
    QList<ArchiveEntry> linked = newVersionEntries();
    linked << ArchiveEntry{QStringLiteral("bin/tool"), {}, EntryKind::Symlink, QStringLiteral("/bin/sh")};
    QList<ArchiveEntry> noProgram = newVersionEntries();
    noProgram.removeAt(2);
    const Case cases[] = {
        {"an entry outside", escaping, true},
        {"a link", linked, true},
        {"no program", noProgram, true},
        {"signed with another key", newVersionEntries(), false},
    };
    // The cases share one install folder, so each also relies on the one before having left
    // version 1 in place.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        stage(c.entries, c.signIt);
        AppUpdateApplier applier(install, quick);
        // Without a process id there is nothing to end, so the refusal comes from the staged
        // files.
        EXPECT_FALSE(runTask(applier.apply(std::nullopt)));
        EXPECT_EQ(readTestFile(installed(QStringLiteral("share/version.txt"))), QByteArray("1"));
        EXPECT_TRUE(QFileInfo(install.executablePath).isExecutable());
        EXPECT_EQ(besideInstall(), QStringList({QStringLiteral("orvane")}));
        EXPECT_FALSE(QFileInfo::exists(root.filePath(QStringLiteral("apps/x"))));
        EXPECT_FALSE(applier.hasStagedUpdate());
        EXPECT_FALSE(QFileInfo::exists(install.stagedSignaturePath()));
        EXPECT_TRUE(log().contains(QStringLiteral("keeping the installed version")));
    }
}
