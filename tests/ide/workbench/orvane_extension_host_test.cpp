/*
 * Writes extension manifests and shell scripts into temporary folders, lets the extension host
 * load them, and checks the commands it registers and the messages they leave. A test fills a root
 * with addExtension, calls reload with or without a project, then finds a command in the registry
 * by its full id and runs it. Host and registry are singletons, so SetUp points the host at this
 * test's folders and TearDown takes the commands out again. The scripts run as real processes; the
 * timeout test puts a fake clock beside them.
 */
#include "app/ide/workbench/ide_command_registry.h"
#include "app/ide/workbench/orvane_extension_host.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/task_runner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// Creates the parent folders first, since opening a QFile for writing does not. The result is true
// only if the file opened and took all the bytes.
bool extensionTestWrite(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QCoro::Task<bool> extensionTestAnswer(bool answer)
{
    co_return answer;
}

// Three roots in temp folders: a project, the application-support folder
// and the working folder.
class ExtensionHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host().setRoots(OrvaneExtensionHost::Roots{support.path(), cwd.path()});
        // The callback reads consent when it is asked, so a test can change its answer between two
        // runs. asked gets one entry per question, as "id:file name".
        host().setScriptConsent([this](QString name, QString script) {
            asked.append(name + QLatin1Char(':') + QFileInfo(script).fileName());
            return extensionTestAnswer(consent);
        });
        // The host lives on between tests, so a "yes" given in one must not answer for the next.
        host().forgetConsentsForTest();
    }
    void TearDown() override
    {
        // Roots with nothing in them: the reload only forgets this test's commands.
        const QString empty = QDir(cwd.path()).filePath(QStringLiteral("none"));
        host().setRoots(OrvaneExtensionHost::Roots{empty, empty});
        runTask(host().reload(std::nullopt));
        // These two go by extension id: the first is an id that a test's extension uses, the
        // second is the tag put on the built-in command so that it can be removed here.
        IdeCommandRegistry::instance().unregisterExtensionCommands(QStringLiteral("workbench"));
        IdeCommandRegistry::instance().unregisterExtensionCommands(QStringLiteral("extensionHostTestBuiltIn"));
    }
    static OrvaneExtensionHost &host() { return OrvaneExtensionHost::instance(); }

    // An extension "<id>" with one command "<id>.run" running `script`.
    void addExtension(const QString &root, const QString &id, const QString &script, const QByteArray &body,
                      const QString &command = QStringLiteral("run"))
    {
        const QString folder = QDir(root).filePath(id);
        // The three values are filled in with one call of arg, so a percent sign in one of them is
        // not replaced again. They go into the JSON unescaped and must therefore contain no quotes
        // or backslashes.
        const QByteArray manifest = QStringLiteral(R"({"id": "%1", "contributes": {"commands": [
            {"id": "%2", "title": "Run it", "script": "%3"}]}})")
                                        .arg(id, command, script)
                                        .toUtf8();
        // A failed ASSERT in a helper leaves just the helper; the test is marked as failed but its
        // body goes on.
        ASSERT_TRUE(extensionTestWrite(QDir(folder).filePath(QStringLiteral("orvane.extension.json")), manifest));
        // An empty body writes no script, which gives a manifest that names a file its folder does
        // not have.
        if (!body.isEmpty()) {
            ASSERT_TRUE(extensionTestWrite(QDir(folder).filePath(script), body));
        }
    }
    QString supportRoot() const { return QDir(support.path()).filePath(QStringLiteral("extensions")); }
    QString projectRoot() const { return QDir(project.path()).filePath(QStringLiteral(".orvane/extensions")); }
    // Runs the palette command and gives the message it left.
    std::optional<QString> run(const QString &fullId)
    {
        // Returns right after the action, so the loop does not go on over a list that the action
        // may have changed. An unknown id is reported as a failure and gives no message.
        for (const IdeCommandDefinition &command : IdeCommandRegistry::instance().commands()) {
            if (command.id == fullId) {
                runTask(command.action(IdeCommandInvocation{}), 30000);
                return host().consumeLastUserMessage();
            }
        }
        ADD_FAILURE() << "no command " << fullId.toStdString();
        return std::nullopt;
    }
    // Counts instead of looking for the first match, so a command registered twice by repeated
    // reloads shows up as 2.
    int countOf(const QString &fullId) const
    {
        const auto &commands = IdeCommandRegistry::instance().commands();
        return int(std::count_if(commands.cbegin(), commands.cend(),
                                 [&](const IdeCommandDefinition &c) { return c.id == fullId; }));
    }

    QTemporaryDir project;
    QTemporaryDir support;
    QTemporaryDir cwd;
    QStringList asked;
    bool consent = true;
};

TEST_F(ExtensionHostTest, AScriptsFirstLineOrItsExitCodeIsWhatTheUserReads)
{
    struct Case {
        const char *id;
        QString script;
        QByteArray body;
        QString expected;
    };
    // The expected texts are beginnings. Output is trimmed and cut to its first line, so "  first
    // line  " gives "first line"; without output the exit code is shown. The octal escapes print
    // bytes 0xFF and 0xFE, which are not valid UTF-8, and the command fails. The last two scripts
    // point outside the extension's folder and count as not found, even where /bin/true exists.
    const Case cases[] = {
        {"two", QStringLiteral("say.sh"), "echo '  first line  '\necho second\n", QStringLiteral("first line")},
        {"silent", QStringLiteral("quiet.sh"), "exit 3\n", QStringLiteral("silent.run failed (exit 3)")},
        {"latin", QStringLiteral("bytes.sh"), "printf '\\377\\376 bad'\n",
         QStringLiteral("latin.run failed: ")},
        {"escape", QStringLiteral("../../x"), QByteArray(), QStringLiteral("Extension script not found: ../../x")},
        {"absolute", QStringLiteral("/bin/true"), QByteArray(), QStringLiteral("Extension script not found: /bin/true")},
    };
    for (const Case &c : cases)
        addExtension(supportRoot(), QString::fromLatin1(c.id), c.script, c.body);
    runTask(host().reload(std::nullopt));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        const std::optional<QString> message = run(QString::fromLatin1(c.id) + QStringLiteral(".run"));
        ASSERT_TRUE(message);
        EXPECT_TRUE(message->startsWith(c.expected)) << message->toStdString();
    }
    // Scripts of the application's own folder need no confirmation.
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(ExtensionHostTest, ManifestsThatAreNoObjectAndReservedIdsLoadNothing)
{
    // A built-in outside the reserved prefixes; registered as the workbench
    // does, without an extension id (the tag only lets the test remove it).
    IdeCommandDefinition builtIn;
    builtIn.id = QStringLiteral("tools.format");
    builtIn.title = QStringLiteral("Format");
    IdeCommandRegistry::instance().registerCommand(builtIn);
    // The manifest is valid JSON but an array, so it must be skipped although an object with an id
    // sits inside.
    ASSERT_TRUE(extensionTestWrite(QDir(supportRoot()).filePath(QStringLiteral("list/orvane.extension.json")),
                                   R"([{"id": "list"}])"));
    // These three would give workbench.findInFiles, editor.run and tools.format: two under
    // reserved prefixes, the third equal to the built-in registered above.
    addExtension(supportRoot(), QStringLiteral("workbench"), QStringLiteral("x.sh"), "echo taken\n",
                 QStringLiteral("findInFiles"));
    addExtension(supportRoot(), QStringLiteral("editor"), QStringLiteral("x.sh"), "echo taken\n");
    addExtension(supportRoot(), QStringLiteral("tools"), QStringLiteral("x.sh"), "echo taken\n",
                 QStringLiteral("format"));
    runTask(host().reload(std::nullopt));
    // The second reload has to forget what the first one registered; it must neither take the
    // built-in along nor let the extension have its id.
    runTask(host().reload(std::nullopt));
    QStringList loaded;
    for (const OrvaneExtensionManifest &manifest : host().loaded())
        loaded.append(manifest.id);
    loaded.sort();
    // The refusal concerns commands, not manifests: the three extensions still count as loaded,
    // and only "list" is absent. Sorting keeps the check independent of load order.
    EXPECT_EQ(loaded, (QStringList{QStringLiteral("editor"), QStringLiteral("tools"), QStringLiteral("workbench")}));
    for (const IdeCommandDefinition &command : IdeCommandRegistry::instance().commands()) {
        // Commands without an extension id are left out, because real built-ins may use these
        // prefixes.
        EXPECT_FALSE(command.extensionId && (command.id.startsWith(QStringLiteral("workbench.")) ||
                                             command.id.startsWith(QStringLiteral("editor."))))
            << command.id.toStdString();
    }
    ASSERT_EQ(countOf(QStringLiteral("tools.format")), 1);
    for (const IdeCommandDefinition &command : IdeCommandRegistry::instance().commands()) {
        if (command.id == QStringLiteral("tools.format")) {
            EXPECT_FALSE(command.extensionId);
            EXPECT_EQ(command.title, QStringLiteral("Format"));
        }
    }
    // The built-in goes with the test.
    std::optional<IdeCommandDefinition> tagged = builtIn;
    // Registered again with an extension id, the command comes within reach of TearDown, which
    // removes commands by that id.
    tagged->extensionId = QStringLiteral("extensionHostTestBuiltIn");
    IdeCommandRegistry::instance().registerCommand(*tagged);
}

TEST_F(ExtensionHostTest, AProjectScriptRunsOnlyOnceTheUserConfirmedThatScript)
{
    addExtension(projectRoot(), QStringLiteral("proj"), QStringLiteral("go.sh"), "echo ran\n");
    runTask(host().reload(project.path()));
    ASSERT_EQ(countOf(QStringLiteral("proj.run")), 1);

    // A refusal is not remembered, so the next run asks again. The "yes" is remembered, so the
    // third run asks nothing: three runs, two questions.
    consent = false;
    EXPECT_EQ(run(QStringLiteral("proj.run")), QStringLiteral("proj.run was not run: its script was not confirmed."));
    consent = true;
    EXPECT_EQ(run(QStringLiteral("proj.run")), QStringLiteral("ran"));
    EXPECT_EQ(run(QStringLiteral("proj.run")), QStringLiteral("ran"));
    EXPECT_EQ(asked, (QStringList{QStringLiteral("proj:go.sh"), QStringLiteral("proj:go.sh")}));

    // A changed script is another script: asked again.
    ASSERT_TRUE(extensionTestWrite(QDir(projectRoot()).filePath(QStringLiteral("proj/go.sh")), "echo changed\n"));
    EXPECT_EQ(run(QStringLiteral("proj.run")), QStringLiteral("changed"));
    EXPECT_EQ(asked.size(), 3);
}

TEST_F(ExtensionHostTest, AHangingScriptIsStoppedAfterSixtySeconds)
{
    FakeClock clock;
    const QString started = QDir(support.path()).filePath(QStringLiteral("started"));
    // The file "started" tells the test that the script is running. With exec, sleep takes the
    // shell's place, so there is one process to stop and no child left behind.
    addExtension(supportRoot(), QStringLiteral("hang"), QStringLiteral("hang.sh"),
                 QStringLiteral("touch '%1'\nexec sleep 120\n").arg(started).toUtf8());
    runTask(host().reload(std::nullopt));
    const IdeCommandDefinition *command = nullptr;
    for (const IdeCommandDefinition &candidate : IdeCommandRegistry::instance().commands())
        if (candidate.id == QStringLiteral("hang.run"))
            command = &candidate;
    ASSERT_TRUE(command);
    auto running = observe(command->action(IdeCommandInvocation{}));
    // The process starts in real time, so the test waits for it before it moves the fake clock;
    // otherwise the limit could run out before the script had begun.
    ASSERT_TRUE(pumpUntil([&] { return QFileInfo::exists(started); }, 10000));
    // One millisecond before the limit the command must still be running, which pins the limit to
    // the exact value and not just to "some time later".
    clock.advance(OrvaneExtensionHost::scriptTimeoutMs - 1);
    EXPECT_FALSE(running->done);
    clock.advance(1);
    // The clock triggers the stop, but the real process still needs event handling to end, hence
    // another wait.
    ASSERT_TRUE(pumpUntil([&] { return running->done; }, 10000));
    const std::optional<QString> message = host().consumeLastUserMessage();
    ASSERT_TRUE(message);
    EXPECT_TRUE(message->startsWith(QStringLiteral("hang.run failed: "))) << message->toStdString();
}

} // namespace

namespace {

TEST_F(ExtensionHostTest, ActivationEventsDecideOnlyWhenAProjectOpensAndReloadsNeverDuplicate)
{
    const QString folder = QDir(supportRoot()).filePath(QStringLiteral("later"));
    // This command has a message instead of a script, so running it shows the text without
    // starting a process.
    ASSERT_TRUE(extensionTestWrite(QDir(folder).filePath(QStringLiteral("orvane.extension.json")),
                                   R"({"id": "later", "activationEvents": ["onCommand:x"],
                                       "contributes": {"commands": [{"id": "say", "title": "Say", "message": "hi"}]}})"));
    addExtension(supportRoot(), QStringLiteral("always"), QStringLiteral("run.sh"), "#!/bin/sh\necho ok\n");

    runTask(host().reload(project.path()));
    // The project's opening does not match "onCommand:x", so "later" stays out; "always" names no
    // events and is registered.
    EXPECT_EQ(countOf(QStringLiteral("later.say")), 0) << "not activated by opening a project";
    EXPECT_EQ(countOf(QStringLiteral("always.run")), 1);

    runTask(host().reload(std::nullopt));
    runTask(host().reload(std::nullopt));
    // Three reloads have run by now, the last two without a project, and the count is still 1.
    EXPECT_EQ(countOf(QStringLiteral("later.say")), 1) << "without a project, events play no part";
    EXPECT_EQ(countOf(QStringLiteral("always.run")), 1);
    EXPECT_EQ(run(QStringLiteral("later.say")), QStringLiteral("hi"));
}

} // namespace
