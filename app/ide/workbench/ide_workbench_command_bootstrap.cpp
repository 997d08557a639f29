/*
 * Builds the palette's command table, enters it in the IdeCommandRegistry once, and turns a chosen
 * command into a call on the IdeCommandHost or on DependencyAssistHelper. A command's action is a
 * coroutine that receives an IdeCommandInvocation; the actions that do real work return early when
 * it carries no host. Dependency commands first need a project root and, for some tools, a package
 * name typed by the user and passed through acceptPackageName. Three commands have an empty action
 * here, because the page runs them through runContextualCommand with operations of its own. Their
 * ids are spelled out in builtInCommands, isContextualCommand and runContextualCommand, and the
 * three places must agree.
 */
#include "app/ide/workbench/ide_workbench_command_bootstrap.h"

#include "app/ide/workbench/ide_command_host.h"
#include "app/ide/workbench/ide_command_registry.h"
#include "app/toolchain/dependency_assist_helper.h"

namespace orvane {
namespace {

using Action = IdeCommandDefinition::Action;

// Gives a command a callable action that has no effect. The contextual commands use it, and so do
// several editor entries such as editor.goToDefinition, so running those through their action
// changes nothing.
QCoro::Task<void> workbenchCommandNothing(IdeCommandInvocation) { co_return; }

// Wraps a plain host call as an asynchronous action. The parameter is a function pointer, so only
// lambdas without captures convert to it; whatever a body needs has to come from the host.
Action workbenchCommandSync(void (*body)(IdeCommandHost &))
{
    // The lambda is itself a coroutine and reads `body` from its closure. It never suspends before
    // that read, so the closure is still alive then; a co_await placed ahead of the call would
    // lose that guarantee.
    return [body](IdeCommandInvocation invocation) -> QCoro::Task<void> {
        if (invocation.host)
            body(*invocation.host);
        // Needed even though nothing is awaited: it is what makes the lambda a coroutine that can
        // produce a Task.
        co_return;
    };
}

// The tools fall into two groups: pubGet, pubUpgrade and npmInstall need only the project root,
// the other four also need a package name. npmInstall and npmInstallPackage both end in
// runNpmInstall and differ in whether a package is passed.
enum class WorkbenchDependencyTool { pubGet, pubUpgrade, npmInstall, pubAdd, pubRemove, npmInstallPackage, npmUninstall };

// Checks the host and root, asks for a package if the tool takes one, then runs the tool and waits
// for it. The parameters are taken by value so that they live in the coroutine's frame across the
// dialog and the tool run.
QCoro::Task<void> workbenchCommandRunDependency(IdeCommandInvocation invocation, WorkbenchDependencyTool tool,
                                                QString actionLabel, QString subtitle, QString title)
{
    if (!invocation.host)
        co_return;
    const std::optional<QString> root = invocation.host->projectRoot();
    // Tested before the question, so that "Pub: Add Package…" without an open project ends here
    // and does not ask for a name it could not use.
    if (!root || root->isEmpty())
        co_return;
    std::optional<QString> package;
    // A non-empty label is the sign that the tool takes a package. The four cases below that
    // dereference `package` rely on it: a new tool of that kind must be registered with a label,
    // or it would read an empty optional.
    if (!actionLabel.isEmpty()) {
        QCoro::Task<std::optional<QString>> ask = invocation.host->askPackageName(actionLabel, subtitle, title);
        const std::optional<QString> typed = co_await std::move(ask);
        package = IdeWorkbenchCommandBootstrap::acceptPackageName(typed);
        // A dismissed question and an unacceptable name end the same way, with no tool started.
        if (!package)
            co_return;
    }
    // This lambda is an ordinary function, called on the spot, that returns the helper's task.
    // Capturing by reference works because `root` and `package` belong to the surrounding
    // coroutine, whose frame lasts until the await below has finished.
    QCoro::Task<bool> run = [&]() -> QCoro::Task<bool> {
        switch (tool) {
        case WorkbenchDependencyTool::pubGet:
            return DependencyAssistHelper::runPubGet(*root);
        case WorkbenchDependencyTool::pubUpgrade:
            return DependencyAssistHelper::runPubUpgrade(*root);
        case WorkbenchDependencyTool::npmInstall:
            return DependencyAssistHelper::runNpmInstall(*root);
        case WorkbenchDependencyTool::pubAdd:
            return DependencyAssistHelper::runPubAdd(*root, *package);
        case WorkbenchDependencyTool::pubRemove:
            return DependencyAssistHelper::runPubRemove(*root, *package);
        case WorkbenchDependencyTool::npmInstallPackage:
            return DependencyAssistHelper::runNpmInstall(*root, *package);
        case WorkbenchDependencyTool::npmUninstall:
            return DependencyAssistHelper::runNpmUninstall(*root, *package);
        }
        // Reached only by a value outside the enumerators; it gives the lambda a result on that
        // path too.
        return DependencyAssistHelper::runPubGet(*root);
    }();
    co_await std::move(run); // the outcome is in the developer log only
}

// Binds a tool and its dialog texts into an action. Leaving the texts out gives an empty
// actionLabel, which means that no package is asked for.
Action workbenchCommandDependency(WorkbenchDependencyTool tool, QString actionLabel = {}, QString subtitle = {},
                                  QString title = {})
{
    // Not a coroutine: it passes copies of its captures on as arguments, so the running command
    // does not depend on this closure staying alive.
    return [tool, actionLabel, subtitle, title](IdeCommandInvocation invocation) {
        return workbenchCommandRunDependency(invocation, tool, actionLabel, subtitle, title);
    };
}

QCoro::Task<void> workbenchCommandStartPreview(IdeCommandInvocation invocation)
{
    if (!invocation.host)
        co_return;
    QCoro::Task<void> start = invocation.host->startPreview();
    co_await std::move(start);
}

// The texts go through fromUtf8 because some titles hold a non-ASCII "…"; read as Latin-1, its
// three bytes would become three wrong characters. The two optional members of the definition stay
// unset for the built-in commands.
IdeCommandDefinition workbenchCommand(const char *id, const char *title, const char *category,
                                      QStringList keywords, Action action)
{
    return IdeCommandDefinition{QString::fromUtf8(id), QString::fromUtf8(title), std::nullopt,
                                QString::fromUtf8(category), std::move(keywords), std::move(action), std::nullopt};
}

// Shared by the whole process and never set back to false, so the registration is not repeated for
// a second workspace.
bool g_workbenchCommandsRegistered = false;

} // namespace

// Returns a newly built list on each call and touches no registry, so it can be read without
// registering anything.
QList<IdeCommandDefinition> IdeWorkbenchCommandBootstrap::builtInCommands()
{
    using Tool = WorkbenchDependencyTool;
    const Action nothing = &workbenchCommandNothing;
    return {
        workbenchCommand("workbench.openSettings", "Open Settings", "Preferences", {"preferences", "ide settings", "theme"}, nothing),
        workbenchCommand("workbench.toggleAiPanel", "Toggle AI Panel", "View", {"assistant", "chat", "sidebar"},
                         workbenchCommandSync([](IdeCommandHost &host) { host.toggleAiPanel(); })),
        workbenchCommand("workbench.switchToAgent", "Switch to Design", "View",
                         {"chat", "agents", "stitch", "screens", "views", "canvas"},
                         workbenchCommandSync([](IdeCommandHost &host) {
                             // Although the id ends in "switchToAgent", the command shows the
                             // design surface, then makes sure the AI panel is open beside it.
                             host.setWorkbenchSurface(WorkbenchSurface::design);
                             host.ensureAiPanelExpanded();
                         })),
        workbenchCommand("workbench.switchToIde", "Switch to Dev", "View",
                         {"editor", "developer", "code", "explorer", "ide"},
                         workbenchCommandSync([](IdeCommandHost &host) { host.setWorkbenchSurface(WorkbenchSurface::dev); })),
        workbenchCommand("workbench.startDebugger", "Start Preview", "Debug", {"debug", "preview", "play", "hosted"},
                         &workbenchCommandStartPreview),
        workbenchCommand("workbench.findInFile", "Find in File", "Search", {"search", "local", "editor"},
                         workbenchCommandSync([](IdeCommandHost &host) {
                             // On the design surface the search within one file is replaced by the
                             // search across files; on any other surface the in-file search opens.
                             if (host.workbenchSurface() == WorkbenchSurface::design)
                                 host.revealFindInFiles();
                             else
                                 host.revealFindInFile();
                         })),
        workbenchCommand("workbench.findInFiles", "Find in Files", "Search", {"search", "filename", "query"},
                         workbenchCommandSync([](IdeCommandHost &host) { host.revealFindInFiles(); })),
        workbenchCommand("editor.goToDefinition", "Go to Definition", "Editor", {"symbol", "jump", "navigate", "f12"}, nothing),
        workbenchCommand("editor.findReferences", "Find All References", "Editor", {"symbol", "usages", "references"}, nothing),
        workbenchCommand("editor.renameSymbol", "Rename Symbol", "Editor", {"refactor", "rename", "f2"}, nothing),
        workbenchCommand("editor.quickFix", "Quick Fix…", "Editor", {"code action", "lightbulb", "fix"}, nothing),
        workbenchCommand("editor.triggerSuggest", "Trigger Suggest", "Editor",
                         {"completion", "autocomplete", "intellisense", "ctrl space"}, nothing),
        workbenchCommand("editor.formatDocument", "Format Document", "Editor", {"format", "prettier", "dart format"},
                         workbenchCommandSync([](IdeCommandHost &host) { host.formatDocument(); })),
        workbenchCommand("editor.toggleLineComment", "Toggle Line Comment", "Editor", {"comment", "uncomment", "slash"},
                         workbenchCommandSync([](IdeCommandHost &host) { host.toggleLineComment(); })),
        workbenchCommand("editor.toggleFormatOnSave", "Toggle Format on Save", "Editor", {"format", "save", "auto"},
                         workbenchCommandSync([](IdeCommandHost &host) {
                             // Writes the opposite of the host's current value, so running the
                             // command twice restores the setting.
                             host.setFormatOnSaveEnabled(!host.formatOnSaveEnabled());
                         })),
        workbenchCommand("workbench.saveToCloud", "Save", "Project",
                         {"upload", "sync", "push", "save", "share", "version", "cloud"}, nothing),
        workbenchCommand("deps.pubGet", "Pub: Get Packages", "Dependencies", {"flutter", "pub", "get", "packages", "pubspec"},
                         workbenchCommandDependency(Tool::pubGet)),
        workbenchCommand("deps.pubAdd", "Pub: Add Package…", "Dependencies", {"flutter", "pub", "add", "dependency"},
                         workbenchCommandDependency(Tool::pubAdd, "Add", "flutter pub add <package>", "Pub: Add Package")),
        workbenchCommand("deps.pubRemove", "Pub: Remove Package…", "Dependencies", {"flutter", "pub", "remove", "dependency"},
                         workbenchCommandDependency(Tool::pubRemove, "Remove", "flutter pub remove <package>",
                                                    "Pub: Remove Package")),
        workbenchCommand("deps.pubUpgrade", "Pub: Upgrade Packages", "Dependencies", {"flutter", "pub", "upgrade", "update"},
                         workbenchCommandDependency(Tool::pubUpgrade)),
        workbenchCommand("deps.npmInstall", "Npm: Install Packages", "Dependencies", {"node", "npm", "install", "package.json"},
                         workbenchCommandDependency(Tool::npmInstall)),
        workbenchCommand("deps.npmInstallPackage", "Npm: Install Package…", "Dependencies", {"node", "npm", "add", "dependency"},
                         workbenchCommandDependency(Tool::npmInstallPackage, "Install", "npm install <package>",
                                                    "Npm: Install Package")),
        workbenchCommand("deps.npmUninstall", "Npm: Uninstall Package…", "Dependencies", {"node", "npm", "remove", "uninstall"},
                         workbenchCommandDependency(Tool::npmUninstall, "Uninstall", "npm uninstall <package>",
                                                    "Npm: Uninstall Package")),
        workbenchCommand("workbench.leaveProject", "Leave Project", "Project", {"exit", "close", "dashboard", "back"}, nothing),
    };
}

void IdeWorkbenchCommandBootstrap::ensureRegistered()
{
    if (g_workbenchCommandsRegistered)
        return;
    // Set before registerAll, so a call that comes back in while the commands are being registered
    // returns at once and does not add them twice.
    g_workbenchCommandsRegistered = true;
    IdeCommandRegistry::instance().registerAll(builtInCommands());
}

// The match is exact and case-sensitive. A caller that gets true should use runContextualCommand,
// since the registered action of these ids does nothing.
bool IdeWorkbenchCommandBootstrap::isContextualCommand(const QString &id)
{
    return id == QLatin1String("workbench.openSettings") || id == QLatin1String("workbench.saveToCloud") ||
           id == QLatin1String("workbench.leaveProject");
}

// The id and the three operations are taken by value, so the caller's own copies may go away while
// the chosen operation is still running.
QCoro::Task<void> IdeWorkbenchCommandBootstrap::runContextualCommand(QString id, ContextualOperation leave,
                                                                    ContextualOperation saveToCloud,
                                                                    ContextualOperation openSettings)
{
    ContextualOperation operation;
    if (id == QLatin1String("workbench.openSettings"))
        operation = std::move(openSettings);
    else if (id == QLatin1String("workbench.saveToCloud"))
        operation = std::move(saveToCloud);
    else if (id == QLatin1String("workbench.leaveProject"))
        operation = std::move(leave);
    // Covers an unknown id as well as a known one whose operation was passed empty; calling an
    // empty std::function would throw std::bad_function_call.
    if (!operation)
        co_return;
    // `operation` stays in this frame until the await ends. That matters when it holds a coroutine
    // lambda, which reads its captures from the function object while it runs.
    QCoro::Task<void> running = operation();
    co_await std::move(running);
}

// Turns the answer of the package dialog into the argument for the tool; no answer stays no
// answer. The check sees the text as typed and the trimming follows, so an accepted " http " is
// passed on as "http".
std::optional<QString> IdeWorkbenchCommandBootstrap::acceptPackageName(const std::optional<QString> &typed)
{
    if (!typed || !DependencyAssistHelper::isAcceptablePackageName(*typed))
        return std::nullopt;
    return typed->trimmed();
}

} // namespace orvane
