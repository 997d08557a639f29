/*
 * Checks the built-in workbench commands from search to effect: how the registry ranks them, what
 * they call on their host and which arguments the package tools get. A command is looked up by id
 * and its action runs against a host, either a recorder or the real ProjectEditorCommandHost over
 * a live session and settings. Package commands reach fake npm and flutter scripts through PATH.
 * These leave their arguments in a file in the project folder, so that file is the proof that a
 * tool ran. It stays there until removed, which is why the loops delete it before running the next
 * command.
 */
#include "app/core/after_frame.h"
#include "app/ide/controller_ide_settings.h"
#include "app/ide/session/controller_ide_session.h"
#include "app/ide/workbench/ide_command_host.h"
#include "app/ide/workbench/ide_command_registry.h"
#include "app/ide/workbench/ide_session_split_layout.h"
#include "app/ide/workbench/ide_workbench_command_bootstrap.h"
#include "app/ide/workbench/project_editor_command_host.h"
#include "app/ide/workbench/project_editor_design_surface.h"
#include "app/ide/workbench/project_editor_shell_widget.h"
#include "app/toolchain/dependency_assist_helper.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_dialog_shell.h"
#include "app/ui/orvane_modal_route.h"
#include "app/ui/orvane_modal_routes.h"
#include "app/ui/orvane_scaffold_messenger.h"
#include "app/ui/orvane_text_field.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/scoped_env.h"
#include "tests/fixtures/task_runner.h"

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// Keeps the order of the list, so comparing the result checks the order as well as the members.
QStringList commandIds(const QList<IdeCommandDefinition> &commands)
{
    QStringList ids;
    for (const auto &command : commands)
        ids.append(command.id);
    return ids;
}

// The values are matched to the fields by position, so a change in the order of the struct's
// fields has to be followed here. The command belongs to no extension until a test sets
// extensionId.
IdeCommandDefinition plainCommand(const QString &id, const QString &title, QStringList keywords = {})
{
    return IdeCommandDefinition{id, title, std::nullopt, QStringLiteral("Test"), std::move(keywords), {}, std::nullopt};
}

// Listed in the order of registration, which the tests compare directly. Position also counts: 5
// is findInFile and 6 is findInFiles in the scoring test, and another test compares the first 24
// entries. A new built-in command therefore means changing this list and possibly those numbers.
const QStringList kBuiltInIds{
    "workbench.openSettings",  "workbench.toggleAiPanel", "workbench.switchToAgent",   "workbench.switchToIde",
    "workbench.startDebugger", "workbench.findInFile",    "workbench.findInFiles",     "editor.goToDefinition",
    "editor.findReferences",   "editor.renameSymbol",     "editor.quickFix",           "editor.triggerSuggest",
    "editor.formatDocument",   "editor.toggleLineComment", "editor.toggleFormatOnSave", "workbench.saveToCloud",
    "deps.pubGet",             "deps.pubAdd",             "deps.pubRemove",            "deps.pubUpgrade",
    "deps.npmInstall",         "deps.npmInstallPackage",  "deps.npmUninstall",         "workbench.leaveProject"};

// The workbench as the commands see it; records what they did.
class RecordingCommandHost final : public IdeCommandHost {
public:
    std::optional<QString> projectRoot() const override { return root; }
    void toggleAiPanel() override { done.append("toggleAiPanel"); }
    void ensureAiPanelExpanded() override { done.append("ensureAiPanelExpanded"); }
    WorkbenchSurface workbenchSurface() const override { return surface; }
    // Stores the surface besides noting the call, so a later command sees the change an earlier
    // one made.
    void setWorkbenchSurface(WorkbenchSurface next) override
    {
        surface = next;
        done.append(next == WorkbenchSurface::design ? "surface:design" : "surface:dev");
    }
    void revealFindInFiles() override { done.append("findInFiles"); }
    void revealFindInFile() override { done.append("findInFile"); }
    void formatDocument() override { done.append("formatDocument"); }
    void toggleLineComment() override { done.append("toggleLineComment"); }
    // Format on save is kept as state and never noted in done, so tests check the flag itself.
    bool formatOnSaveEnabled() const override { return formatOnSave; }
    void setFormatOnSaveEnabled(bool enabled) override { formatOnSave = enabled; }
    QCoro::Task<void> startPreview() override
    {
        done.append("startPreview");
        co_return;
    }
    // Notes the question before answering it, as title, subtitle and action label, which is not
    // the order of the parameters. An empty answer stands for a question that was dismissed.
    QCoro::Task<std::optional<QString>> askPackageName(QString actionLabel, QString subtitle, QString title) override
    {
        done.append("ask:" + title + "|" + subtitle + "|" + actionLabel);
        std::optional<QString> answer = typed;
        co_return answer;
    }

    // Empty means that no project is open.
    std::optional<QString> root;
    std::optional<QString> typed;
    // Starts on the design surface, which decides where the first find-in-file command goes.
    WorkbenchSurface surface = WorkbenchSurface::design;
    bool formatOnSave = false;
    QStringList done;
};

// Searches the built-in list itself, so nothing needs to be registered first. The action gets no
// page, just the host, and is run to its end before this returns. FAIL needs a function that
// returns void, and it ends this function but not the test that called it.
void runCommand(const QString &id, IdeCommandHost &host)
{
    for (const IdeCommandDefinition &command : IdeWorkbenchCommandBootstrap::builtInCommands()) {
        if (command.id == id) {
            runTask(command.action(IdeCommandInvocation{nullptr, &host}));
            return;
        }
    }
    FAIL() << "no command " << id.toStdString();
}

// Fake package tools that write their arguments, one per line, into the
// folder they run in.
class FakeToolsFolder {
public:
    // PATH holds nothing but the bin folder by now, so the scripts get by with what the shell has
    // built in, and the shell is named by its full path. For "flutter pub get" the file
    // flutter.args gets two lines, pub and get. The echoed line ends in blanks to show that the
    // log drops them, and the exit code is 0 unless FAKE_TOOL_EXIT says otherwise.
    FakeToolsFolder()
    {
        for (const char *tool : {"npm", "flutter"}) {
            const QString path = bin.path() + "/" + tool;
            writeTestFile(path, QByteArray("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > ") + tool +
                                    ".args\necho \"working on it   \"\nexit ${FAKE_TOOL_EXIT:-0}\n");
            // Without the execute permission the script could not be started as a program.
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
    }
    // A missing file gives a marker instead of an empty list, so a tool that never ran differs
    // from one that ran without arguments. Skipping empty parts drops the piece after the last
    // line break; it would drop an empty argument too.
    QStringList argsOf(const char *tool) const
    {
        QFile file(project.path() + "/" + tool + ".args");
        if (!file.open(QIODevice::ReadOnly))
            return {"<not run>"};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    // The order of these members matters. The folders must exist before the two environment
    // entries read their paths, and since members are destroyed in reverse, the entries go before
    // the folders they point to.
    QTemporaryDir bin;
    QTemporaryDir project;
    QTemporaryDir home;
    ScopedEnv path{"PATH", bin.path().toUtf8()};
    // An empty home folder keeps tools and settings of the machine that runs the test out of the
    // lookup.
    ScopedEnv homeEnv{"HOME", home.path().toUtf8()};
};

} // namespace

TEST(IdeCommandRegistryTest, SearchRanksAndOrdersAsThePaletteShows)
{
    // A registry of its own, not the shared instance, so it holds the built-in commands and
    // nothing else.
    IdeCommandRegistry registry;
    registry.registerAll(IdeWorkbenchCommandBootstrap::builtInCommands());
    ASSERT_EQ(commandIds(registry.commands()), kBuiltInIds);

    // Letter case, repeated blanks, tabs and blanks at the ends must not matter: the three queries
    // all come down to the terms "find" and "file".
    const QStringList queries = {"find file", "FIND   FILE", "  find\tfile  "};
    for (const QString &query : queries) {
        SCOPED_TRACE(query.toStdString());
        const QStringList ids = commandIds(registry.filter(query));
        ASSERT_GE(ids.size(), 2);
        EXPECT_EQ(ids.mid(0, 2), (QStringList{"workbench.findInFiles", "workbench.findInFile"}));
    }
    const QStringList terms{"find", "file"};
    // Scoring explains the order above: findInFiles gets 200 and findInFile 120, so findInFiles
    // comes first although it was registered second. The terms are passed already split and in
    // lower case.
    EXPECT_EQ(IdeCommandRegistry::scoreCommand(registry.commands().at(6), terms), 200);
    EXPECT_EQ(IdeCommandRegistry::scoreCommand(registry.commands().at(5), terms), 120);

    // A query without terms filters nothing and keeps the order of registration.
    EXPECT_EQ(commandIds(registry.filter(QString())), kBuiltInIds);
    EXPECT_EQ(commandIds(registry.filter("   ")), kBuiltInIds);
    // Ids are never searched; every term must match.
    EXPECT_TRUE(registry.filter("workbench.openSettings").isEmpty());
    EXPECT_TRUE(registry.filter("find zebra").isEmpty());
}

// The titles begin with R (82), Z (90) and a (97), and that is the order ties must follow. The
// registry holds them as z, ext.run, a by then, so the result cannot simply be the order of
// registration.
TEST(IdeCommandRegistryTest, ReRegisteringMovesToTheEndAndTiesSortByCodeUnits)
{
    IdeCommandRegistry registry;
    registry.registerCommand(plainCommand("a", "alpha tool", {"tool"}));
    registry.registerCommand(plainCommand("z", "Zeta tool", {"tool"}));
    auto extension = plainCommand("ext.run", "Run tool", {"tool"});
    extension.extensionId = QStringLiteral("ext");
    registry.registerCommand(extension);
    // The id "a" is taken, so this replaces the first entry and puts it last: the list stays at
    // three.
    registry.registerCommand(plainCommand("a", "alpha tool", {"tool"}));
    EXPECT_EQ(commandIds(registry.commands()), (QStringList{"z", "ext.run", "a"}));
    // Same score: capital Z before small a, in code-unit order.
    EXPECT_EQ(commandIds(registry.filter("tool")), (QStringList{"ext.run", "z", "a"}));
    // Only ext.run carries this extension id; the two plain commands stay, in the same order.
    registry.unregisterExtensionCommands("ext");
    EXPECT_EQ(commandIds(registry.commands()), (QStringList{"z", "a"}));
}

TEST(IdeWorkbenchCommandBootstrapTest, RegistersOnceAndTheViewCommandsActOnTheWorkbench)
{
    IdeWorkbenchCommandBootstrap::ensureRegistered();
    // The second call must change nothing that can be seen: no id appears twice, and the built-in
    // commands still lead the list in their order.
    IdeWorkbenchCommandBootstrap::ensureRegistered();
    QStringList ids = commandIds(IdeCommandRegistry::instance().commands());
    ids.removeDuplicates();
    EXPECT_EQ(ids.size(), IdeCommandRegistry::instance().commands().size());
    EXPECT_EQ(ids.mid(0, 24), kBuiltInIds);

    RecordingCommandHost host;
    runCommand("workbench.findInFile", host); // design surface: find in files
    runCommand("workbench.switchToIde", host);
    runCommand("workbench.findInFile", host);
    runCommand("workbench.switchToAgent", host);
    runCommand("editor.goToDefinition", host);
    runCommand("editor.toggleFormatOnSave", host);
    EXPECT_TRUE(host.formatOnSave);
    runCommand("editor.toggleFormatOnSave", host);
    EXPECT_FALSE(host.formatOnSave);
    // Traced through: on design, find-in-file turns into find in files; switching to the IDE sets
    // dev, so the same command now stays in the file; switching to the agent sets design and opens
    // the AI panel. Go to definition leaves no entry here, and the two format-on-save runs show in
    // the flag alone.
    EXPECT_EQ(host.done, (QStringList{"findInFiles", "surface:dev", "findInFile", "surface:design",
                                      "ensureAiPanelExpanded"}));
    // Contextual commands are those that need an operation handed in by the page, such as leaving
    // the project; find in files needs only the host.
    EXPECT_TRUE(IdeWorkbenchCommandBootstrap::isContextualCommand("workbench.leaveProject"));
    EXPECT_FALSE(IdeWorkbenchCommandBootstrap::isContextualCommand("workbench.findInFiles"));
}

TEST(IdeWorkbenchCommandBootstrapTest, DependencyCommandsPassTheExactArgumentsAndRefuseOptionLikeNames)
{
    FakeToolsFolder tools;
    // Without a typed value the question counts as dismissed, or the command asks none. The
    // expected list is what the tool received, or the marker if it did not run.
    struct Case {
        const char *id;
        std::optional<QString> typed;
        const char *tool;
        QStringList expected;
    };
    // For npm these flags come last, after the package name.
    const QStringList quiet{"--no-audit", "--no-fund", "--loglevel=error"};
    // Names are trimmed before they are judged: "  lodash  " is passed on as lodash, and " -g" is
    // still refused although a blank stands before the dash.
    const Case cases[] = {
        {"deps.npmInstall", std::nullopt, "npm", QStringList{"install"} + quiet},
        {"deps.npmInstallPackage", QStringLiteral("  lodash  "), "npm", QStringList{"install", "lodash"} + quiet},
        {"deps.npmUninstall", QStringLiteral("left-pad"), "npm", QStringList{"uninstall", "left-pad"} + quiet},
        {"deps.pubGet", std::nullopt, "flutter", {"pub", "get"}},
        {"deps.pubUpgrade", std::nullopt, "flutter", {"pub", "upgrade"}},
        {"deps.pubAdd", QStringLiteral("provider"), "flutter", {"pub", "add", "provider"}},
        {"deps.pubRemove", QStringLiteral("http"), "flutter", {"pub", "remove", "http"}},
        // Nothing runs for a name that is empty or would be read as an option.
        {"deps.npmInstallPackage", QStringLiteral("   "), "npm", {"<not run>"}},
        {"deps.npmInstallPackage", QStringLiteral("--global"), "npm", {"<not run>"}},
        {"deps.npmUninstall", QStringLiteral(" -g"), "npm", {"<not run>"}},
        {"deps.pubAdd", QStringLiteral("--sdk=flutter"), "flutter", {"<not run>"}},
        {"deps.pubRemove", std::nullopt, "flutter", {"<not run>"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        // Arguments left by the previous case would otherwise pass for a run in a case where
        // nothing should run.
        QFile::remove(tools.project.path() + "/npm.args");
        QFile::remove(tools.project.path() + "/flutter.args");
        RecordingCommandHost host;
        host.root = tools.project.path();
        host.typed = c.typed;
        runCommand(c.id, host);
        EXPECT_EQ(tools.argsOf(c.tool), c.expected);
    }

    RecordingCommandHost noRoot;
    noRoot.typed = QStringLiteral("lodash");
    runCommand("deps.npmInstallPackage", noRoot);
    EXPECT_TRUE(noRoot.done.isEmpty()); // no dialog without a project

    // No answer is set, so the command asks and then stops. Just the wording of the question is
    // checked.
    RecordingCommandHost asked;
    asked.root = tools.project.path();
    runCommand("deps.pubAdd", asked);
    EXPECT_EQ(asked.done, QStringList{"ask:Pub: Add Package|flutter pub add <package>|Add"});
}

// The text is taken by value, so the task has its own copy; the list is a plain pointer and must
// outlive the task.
static QCoro::Task<void> commandTestNote(QStringList *ran, QString what)
{
    ran->append(what);
    co_return;
}

TEST(IdeWorkbenchCommandBootstrapTest, ContextualCommandsRunTheOperationsThePaletteHandsIn)
{
    QStringList ran;
    // Makes an operation that writes its name when it is called, not when it is handed in. All
    // three are passed on each run, so an entry in the list shows which one was chosen.
    const auto op = [&ran](const char *what) {
        return [&ran, what] { return commandTestNote(&ran, QString::fromLatin1(what)); };
    };
    // The operations are passed as leave, save, settings, but the ids come in another order, so a
    // mix-up would show. The last two ids must run nothing: one is a command that is not
    // contextual, the other is unknown. Five runs leave three entries.
    for (const char *id : {"workbench.openSettings", "workbench.saveToCloud", "workbench.leaveProject",
                           "workbench.switchToIde", "nothing"})
        runTask(IdeWorkbenchCommandBootstrap::runContextualCommand(QString::fromLatin1(id), op("leave"), op("save"),
                                                                   op("settings")));
    EXPECT_EQ(ran, (QStringList{"settings", "save", "leave"}));
    EXPECT_TRUE(IdeWorkbenchCommandBootstrap::isContextualCommand("workbench.openSettings"));
    EXPECT_FALSE(IdeWorkbenchCommandBootstrap::isContextualCommand("workbench.switchToIde"));
}

TEST(DependencyAssistHelperTest, LogsTheCommandItsOutputAndHowItEnded)
{
    FakeToolsFolder tools;
    LogCapture logs;
    EXPECT_TRUE(runTask(DependencyAssistHelper::runPubGet(tools.project.path())));
    // The log has the command line after a dollar sign, then the tool's output without its
    // trailing blanks, then the outcome.
    EXPECT_EQ(logs.lines(), (QStringList{"$ flutter pub get", "working on it", "flutter pub get complete."}));

    logs.clear();
    // The script inherits this variable and exits with 3, which must turn the result into false
    // and appear in the message.
    ScopedEnv failing{"FAKE_TOOL_EXIT", "3"};
    EXPECT_FALSE(runTask(DependencyAssistHelper::runNpmUninstall(tools.project.path(), "x")));
    EXPECT_TRUE(logs.contains("npm uninstall x --no-audit --no-fund --loglevel=error failed (exit 3)."));

    // PATH names just this folder, so with the script gone no flutter can be found. The command
    // line is still logged before the failure.
    QFile::remove(tools.bin.path() + "/flutter");
    logs.clear();
    EXPECT_FALSE(runTask(DependencyAssistHelper::runPubUpgrade(tools.project.path())));
    EXPECT_EQ(logs.lines(), (QStringList{"$ flutter pub upgrade",
                                         "flutter pub upgrade failed: Flutter SDK not found on this computer."}));
}

// The view commands act on the page's own session and settings: Design
// with a collapsed AI panel shows the design surface with the panel open.
TEST(ProjectEditorCommandHostTest, TheViewCommandsMoveTheWorkbenchTheyRunIn)
{
    FakeClock clock;
    // Events and after-frame callbacks can each cause more of the other, so both are run in turn
    // for several rounds until the layout has come to rest.
    const auto settle = [] {
        for (int i = 0; i < 6; ++i) {
            QApplication::processEvents();
            AfterFrame::pump();
        }
    };
    ControllerIdeSession session;
    ControllerIdeSettings settings;
    // Starts from the opposite of what the agent command should reach: the dev surface, with the
    // AI panel collapsed.
    settings.setWorkbenchSurface(WorkbenchSurface::dev);
    session.toggleAiPanelCollapsed();
    ASSERT_TRUE(session.aiPanelCollapsed());

    // The shell follows the settings' surface, as in the program.
    class SettingsShellSources final : public ProjectEditorShellSources {
    public:
        // Keeps a reference, so the settings must outlive the shell. They are declared before it
        // and therefore destroyed after it.
        explicit SettingsShellSources(ControllerIdeSettings &settings) : m_settings(settings) {}
        WorkbenchSurface workbenchSurface() const override { return m_settings.workbenchSurface(); }
        // Names the settings as the object to watch, so that the shell learns of a change of
        // surface without being told by the command.
        QList<QPointer<ChangeNotifier>> watched() const override { return {&m_settings}; }

    private:
        ControllerIdeSettings &m_settings;
    };
    ProjectEditorShellWidget::Parts parts;
    parts.session = &session;
    IdeSessionSplitLayout layout;
    parts.splitLayout = &layout;
    parts.sources = std::make_shared<SettingsShellSources>(settings);
    ProjectEditorShellWidget shell(std::move(parts));
    shell.resize(1400, 800);
    shell.show();
    settle();
    ASSERT_EQ(shell.surface(), WorkbenchSurface::dev);
    EXPECT_FALSE(shell.aiPanel()->isVisible()) << "collapsed";

    // A page whose find panels note what they were asked to show.
    class NotingPageHost final : public ProjectEditorCommandHost {
    public:
        using ProjectEditorCommandHost::ProjectEditorCommandHost;
        // Just the two find calls are replaced; the other commands go through the shipped host.
        void revealFindInFiles() override { found.append(QStringLiteral("files")); }
        void revealFindInFile() override { found.append(QStringLiteral("file")); }
        QStringList found;
    };
    NotingPageHost host(&session, &settings);
    // A reference, so it also shows entries added after this point.
    const QStringList &found = host.found;

    runCommand(QStringLiteral("workbench.switchToAgent"), host);
    settle();
    // The command changes the settings and the session; the shell was never called and has to
    // follow by itself. The AI panel then sits inside the design surface instead of beside the
    // editor.
    EXPECT_EQ(settings.workbenchSurface(), WorkbenchSurface::design);
    EXPECT_FALSE(session.aiPanelCollapsed());
    EXPECT_EQ(shell.surface(), WorkbenchSurface::design);
    EXPECT_TRUE(shell.designSurface()->isVisible());
    EXPECT_TRUE(shell.designSurface()->isAncestorOf(shell.aiPanel()));
    EXPECT_TRUE(shell.aiPanel()->isVisible());

    // On the design surface find-in-file searches the project.
    runCommand(QStringLiteral("workbench.findInFile"), host);
    runCommand(QStringLiteral("workbench.switchToIde"), host);
    runCommand(QStringLiteral("workbench.findInFile"), host);
    // The same command gave "files" on the design surface and "file" after the switch to dev.
    EXPECT_EQ(found, (QStringList{"files", "file"}));
    EXPECT_EQ(settings.workbenchSurface(), WorkbenchSurface::dev);

    runCommand(QStringLiteral("workbench.toggleAiPanel"), host);
    EXPECT_TRUE(session.aiPanelCollapsed());
    runCommand(QStringLiteral("editor.toggleFormatOnSave"), host);
    EXPECT_TRUE(settings.formatOnSaveEnabled());
}

// The shipped host asks over the page that runs the command and answers for a
// formatter it does not have, so neither command passes without a word.
TEST(ProjectEditorCommandHostTest, ThePackageQuestionOpensOverThePageAndFormattingSaysItIsMissing)
{
    FakeClock clock;
    FakeToolsFolder tools;
    ControllerIdeSession session;
    ControllerIdeSettings settings;
    // Gives the host a project root; without one, package commands stop before they ask.
    session.openLocalProjectRoot(tools.project.path());
    auto *page = new QWidget;
    OrvaneScaffoldMessenger messenger(page);
    messenger.resize(900, 700);
    messenger.show();
    ProjectEditorCommandHost host(&session, &settings, page);
    // Looked up afresh on each call, because every question opens a route of its own. It is null
    // when no question is open over this window.
    const auto route = [&] { return OrvaneModalRoutes::instance().topFor(messenger.window()); };
    // Searches the open question only, by exact text, so a route must be on screen when it is
    // called.
    const auto button = [&](const QString &text) -> OrvaneButton * {
        for (OrvaneButton *b : route()->findChildren<OrvaneButton *>())
            if (b->text() == text)
                return b;
        return nullptr;
    };
    // Unlike runCommand, this passes the page and does not wait: the command is held up until the
    // test answers its question, so waiting here would never end. The returned object tells when
    // the command is done.
    const auto startCommand = [&](const QString &id) {
        IdeCommandDefinition::Action action;
        for (const IdeCommandDefinition &command : IdeWorkbenchCommandBootstrap::builtInCommands())
            if (command.id == id)
                action = command.action;
        EXPECT_TRUE(action) << id.toStdString();
        return observe(action(IdeCommandInvocation{page, &host}));
    };

    // One case confirms with Enter and the other with the button, so both ways are covered. The
    // first name is typed with blanks around it, which must not reach the tool.
    const struct {
        const char *id;
        const char *title;
        const char *subtitle;
        const char *confirm;
        const char *typed;
        bool confirmByEnter;
        const char *tool;
        QStringList expected;
    } cases[] = {
        {"deps.pubAdd", "Pub: Add Package", "flutter pub add <package>", "Add", "  provider ", true, "flutter",
         {"pub", "add", "provider"}},
        {"deps.npmUninstall", "Npm: Uninstall Package", "npm uninstall <package>", "Uninstall", "left-pad", false,
         "npm", {"uninstall", "left-pad", "--no-audit", "--no-fund", "--loglevel=error"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        QFile::remove(tools.project.path() + "/" + c.tool + ".args");
        auto ran = startCommand(QString::fromLatin1(c.id));
        // Lets the question appear. The command must still be unfinished at that point, as it is
        // waiting for the answer.
        QApplication::processEvents();
        ASSERT_NE(route(), nullptr) << "the question is on screen";
        EXPECT_FALSE(ran->done);
        auto *shell = route()->findChild<OrvaneDialogShell *>();
        ASSERT_NE(shell, nullptr);
        EXPECT_EQ(shell->titleLabel()->text(), QString::fromLatin1(c.title));
        ASSERT_NE(shell->subtitleLabel(), nullptr);
        EXPECT_EQ(shell->subtitleLabel()->text(), QString::fromLatin1(c.subtitle));
        auto *field = route()->findChild<OrvaneTextField *>();
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->decoration().labelText.value_or(QString()), QStringLiteral("Package name"));
        EXPECT_EQ(field->decoration().hintText.value_or(QString()), QStringLiteral("e.g. provider / lodash"));
        ASSERT_NE(button(QStringLiteral("Cancel")), nullptr);
        ASSERT_NE(button(QString::fromLatin1(c.confirm)), nullptr);
        QTest::keyClicks(field->editor(), QString::fromLatin1(c.typed));
        if (c.confirmByEnter)
            QTest::keyClick(field->editor(), Qt::Key_Return);
        else
            QTest::mouseClick(button(QString::fromLatin1(c.confirm)), Qt::LeftButton);
        // The command is done once the tool has ended, so its file of arguments is complete when
        // it is read.
        ASSERT_TRUE(pumpUntil([&] { return ran->done; }));
        EXPECT_EQ(tools.argsOf(c.tool), c.expected);
    }

    // Cancel, and a name of blanks only, run nothing.
    for (const char *typed : {"provider", "   "}) {
        QFile::remove(tools.project.path() + "/flutter.args");
        auto ran = startCommand(QStringLiteral("deps.pubRemove"));
        QApplication::processEvents();
        ASSERT_NE(route(), nullptr);
        QTest::keyClicks(route()->findChild<OrvaneTextField *>()->editor(), QString::fromLatin1(typed));
        // For "provider" the name is good but Cancel is pressed; for blanks only, Remove is
        // pressed. Either way the tool must not run.
        QTest::mouseClick(button(QString::fromLatin1(typed).trimmed().isEmpty() ? QStringLiteral("Remove")
                                                                                 : QStringLiteral("Cancel")),
                          Qt::LeftButton);
        ASSERT_TRUE(pumpUntil([&] { return ran->done; }));
        EXPECT_EQ(tools.argsOf("flutter"), QStringList{"<not run>"}) << typed;
    }

    // Without a page to ask over there is no answer, at once.
    ProjectEditorCommandHost pageless(&session, &settings);
    auto asked = observe(pageless.askPackageName(QStringLiteral("Add"), QStringLiteral("flutter pub add <package>"),
                                                 QStringLiteral("Pub: Add Package")));
    EXPECT_TRUE(asked->done);
    // There are two layers: whether the task returned a value, and whether that value holds a
    // name. Having no page must never give a name.
    EXPECT_FALSE(asked->value.has_value() && asked->value->has_value());
    EXPECT_EQ(route(), nullptr);

    // Nothing has to be waited for here: the command is done as soon as it is started, and its
    // message is already showing.
    auto formatted = startCommand(QStringLiteral("editor.formatDocument"));
    EXPECT_TRUE(formatted->done);
    ASSERT_TRUE(messenger.current().has_value());
    EXPECT_EQ(messenger.current()->key, QString::fromLatin1(ProjectEditorCommandHost::formatUnavailableKey));
    EXPECT_EQ(messenger.current()->content, QStringLiteral("No formatter is available in this editor."));
}
