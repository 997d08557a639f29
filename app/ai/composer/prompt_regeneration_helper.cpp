/*
 * Prepares the request that asks a model to improve a draft prompt, and cleans up the answer that
 * comes back. composeRequest joins the mode's description and the standing rules into the system
 * text, and the draft plus an optional workspace summary into the user text; sending is left to
 * the caller. The summary relies on AiEditScopeHelper to guess which file the draft is about, and
 * that guess also goes to the front of the path index. parseOptimizedResponse is the counterpart
 * for the reply and yields no value when there is nothing usable. Both helpers are shared
 * instances whose methods here keep no data from one call to the next.
 */
#include "app/ai/composer/prompt_regeneration_helper.h"

#include "app/ai/model/ai_text_pattern.h"

#include <QSet>

namespace orvane {
namespace {

// The optimiser's standing instructions after the mode's description.
const char kOptimizerRules[] =
    "\n"
    "Keep the user's intent, files and constraints. Be concise but complete: output only the improved prompt, with no quotes, preamble, or explanation.\n"
    "\n"
    "Cost-aware context rules (a project path index is loaded by default, not file bodies):\n"
    "- Use only exact paths from the given project index; never invent paths.\n"
    "- When the request targets specific files, add context hints such as: Use `lib/view/home_view.dart` as context.\n"
    "- Prefer the smallest scoped prompt that names only the files and layers needed (model, provider and view when a feature spans layers).\n"
    "- For narrow edits (comments, typos, single-line fixes), name one file and say \"surgical edit — touch only this file\".\n"
    "- Never ask the user to paste file contents, load the whole codebase or attach every file.\n"
    "- When a resolved target or a pre-flight file list is given, align the optimized prompt with those exact paths.";

// Without a slash lastIndexOf gives -1, so the cut starts at 0 and the whole text is returned:
// "pubspec.yaml" stays as it is, "lib/view/home_view.dart" becomes "home_view.dart".
QString regenerationLastSegment(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

// ---- Edit scope ---------------------------------------------------------------

AiEditScopeHelper &AiEditScopeHelper::instance()
{
    // Created on first use; C++ guarantees that this happens once even when several threads arrive
    // together.
    static AiEditScopeHelper helper;
    return helper;
}

bool AiEditScopeHelper::isNarrowEditRequest(const QString &draft) const
{
    // The word boundaries keep longer words out: "doc" and "document" count, "documentation" does
    // not. The phrases need their exact single spaces.
    static const AiTextPattern narrowEdit(
        QStringLiteral(R"(\b(?:comment|comments|doc|document|typo|rename|spelling|format|whitespace|add a line|)"
                       R"(remove a line|fix import|only add|just add|only change|just change|minor tweak|)"
                       R"(small change|annotate)\b)"),
        AiTextPattern::CaseInsensitive);
    return narrowEdit.isMatch(draft.trimmed());
}

// Tries the candidates from strongest to weakest: the active file if the draft mentions it, the
// first project path the draft mentions, then the active file even though it is not mentioned. No
// value comes back only when no path matches and no file is active.
std::optional<QString> AiEditScopeHelper::resolveTargetFilePath(const QStringList &projectPaths,
                                                                const std::optional<QString> &activeFile,
                                                                const QString &draft) const
{
    // Strips the last extension only, so "user.g.dart" leaves "user.g".
    static const AiTextPattern extension(QStringLiteral(R"(\.[^.]+$)"));
    const QString lowerDraft = draft.toLower();
    auto matches = [&](const QString &path) {
        const QString segment = regenerationLastSegment(path).toLower();
        const QString stem = extension.removeAll(segment);
        // A name such as ".env" has nothing before its extension. The empty stem has to be
        // refused, because every draft contains the empty string and the file would match any
        // request.
        if (stem.isEmpty())
            return false;
        // For "home_view.dart" the draft may say "home_view", "home view" or "homeview". Both
        // sides are in lower case by now, which makes the comparison ignore case.
        return lowerDraft.contains(stem) || lowerDraft.contains(QString(stem).replace(QLatin1Char('_'), QLatin1Char(' '))) ||
               lowerDraft.contains(QString(stem).remove(QLatin1Char('_'))) || lowerDraft.contains(segment);
    };
    const bool hasActive = activeFile && !activeFile->isEmpty();
    if (hasActive && matches(*activeFile))
        return activeFile;
    // The first hit wins, so when two folders hold a file of the same name the order of
    // projectPaths decides.
    for (const QString &path : projectPaths) {
        if (matches(path))
            return path;
    }
    if (hasActive)
        return activeFile;
    return std::nullopt;
}

// ---- Regeneration -------------------------------------------------------------

PromptRegenerationHelper &PromptRegenerationHelper::instance()
{
    static PromptRegenerationHelper helper;
    return helper;
}

QString PromptRegenerationHelper::modeDescription(AiAgentMode mode)
{
    // There is no default branch, which lets the compiler warn when a new mode lacks a
    // description. The return after the switch covers values outside the enumeration.
    switch (mode) {
    case AiAgentMode::auto_: return QStringLiteral("Orvane picks the best mode and reply style for each message.");
    case AiAgentMode::agent:
        return QStringLiteral("Build and edit the project with full code generation. Parallel chats can run at the "
                              "same time on this project.");
    case AiAgentMode::plan: return QStringLiteral("Plan features and architecture without writing files.");
    case AiAgentMode::debug:
        return QStringLiteral("Diagnose errors and apply focused fixes. Parallel chats can run at the same time on "
                              "this project.");
    case AiAgentMode::multitask:
        return QStringLiteral("Handle several related tasks in one response. Parallel chats can run at the same "
                              "time on this project.");
    case AiAgentMode::ask: return QStringLiteral("Ask questions without changing the project.");
    }
    return QString();
}

// The same trimmed draft is used for the context and for the text itself, so file matching and the
// model see identical wording. Without a selected project the paths passed in are ignored.
PromptOptimizationRequest PromptRegenerationHelper::composeRequest(AiAgentMode mode, bool projectSelected,
                                                                   const QString &draft,
                                                                   const QStringList &openTabPaths,
                                                                   const QStringList &projectPaths,
                                                                   const std::optional<QString> &activeFile) const
{
    const QString trimmed = draft.trimmed();
    const QString context =
        projectSelected ? _buildWorkspaceContext(trimmed, openTabPaths, projectPaths, activeFile) : QString();
    const QString label = AiAgentModeX::label(mode);
    PromptOptimizationRequest request;
    // The rules text begins with a line feed of its own, which is what separates it from the mode
    // description placed directly in front of it.
    request.systemText = QStringLiteral("You optimize draft prompts for Orvane Vivodur, an AI-assisted Flutter IDE.\n") +
                         QStringLiteral("Improve the user's draft into a clear, specific prompt suited to ") + label +
                         QStringLiteral(" mode.\n") + modeDescription(mode) + QString::fromUtf8(kOptimizerRules);
    request.userText = QStringLiteral("Mode: ") + label + QLatin1Char('\n');
    // The context arrives trimmed, so its last line has no line feed; the one that opens the
    // "Draft:" part supplies it. Removing that line feed would run the context and the heading
    // together.
    if (!context.isEmpty())
        request.userText += QLatin1Char('\n') + context;
    request.userText += QStringLiteral("\nDraft:\n") + trimmed + QLatin1Char('\n');
    return request;
}

// Collects the summary as a list of lines and joins them at the end; an empty entry becomes a
// blank line between sections. Optional sections are left out completely instead of appearing with
// an empty value.
QString PromptRegenerationHelper::_buildWorkspaceContext(const QString &draft, const QStringList &openTabPaths,
                                                         const QStringList &projectPaths,
                                                         const std::optional<QString> &activeFile) const
{
    // An empty path is turned into no value once, here, so the lines below need only one test.
    const std::optional<QString> active =
        activeFile && !activeFile->isEmpty() ? activeFile : std::optional<QString>();
    QStringList lines{QStringLiteral("## Workspace context for optimization")};
    if (active)
        lines.append(QStringLiteral("- Active editor file: ") + *active);
    if (!openTabPaths.isEmpty())
        lines.append(QStringLiteral("- Open editor tabs: ") + openTabPaths.join(QStringLiteral(", ")));
    const std::optional<QString> target = AiEditScopeHelper::instance().resolveTargetFilePath(projectPaths, active, draft);
    if (target)
        lines.append(QStringLiteral("- Resolved edit target: ") + *target);
    // Holds at most one path, the target or else the active file, which is why taking the first
    // entry below loses nothing.
    const QStringList needed = _neededResourcePaths(target, active);
    if (!needed.isEmpty()) {
        lines.append(QString());
        lines.append(QStringLiteral("## Likely needed resources (will be loaded on send)"));
        lines.append(QStringLiteral("- ") + needed.first());
    }
    const QStringList shown = _prioritizedIndexPaths(needed, openTabPaths, projectPaths, active);
    lines.append(QString());
    // Any project path can enter the index, so with a cap above zero this list is empty only for a
    // project without files.
    if (!shown.isEmpty()) {
        lines.append(QStringLiteral("## Project file index (%1 total, %2 shown)").arg(projectPaths.size()).arg(shown.size()));
        lines.append(QString::fromUtf8("Bodies are omitted \u2014 the agent explores paths on disk. Reference only "
                                       "paths from this list."));
        for (const QString &path : shown)
            lines.append(QStringLiteral("- ") + path);
        // The number counts against the full project list: 90 paths with 60 shown gives "(30 more
        // paths omitted)".
        if (shown.size() < projectPaths.size())
            lines.append(QStringLiteral("(%1 more paths omitted)").arg(projectPaths.size() - shown.size()));
    } else {
        lines.append(QStringLiteral("## Project file index"));
        lines.append(QString::fromUtf8("(none \u2014 greenfield project)"));
    }
    lines.append(QString());
    lines.append(QStringLiteral("- Context mode: index-only (file bodies not auto-loaded unless scoped above)."));
    if (AiEditScopeHelper::instance().isNarrowEditRequest(draft))
        lines.append(QString::fromUtf8("- Narrow edit detected \u2014 optimized prompt should stay surgical and minimal."));
    return (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).trimmed();
}

QStringList PromptRegenerationHelper::_neededResourcePaths(const std::optional<QString> &target,
                                                           const std::optional<QString> &activeFile) const
{
    if (target)
        return {*target};
    if (activeFile && !activeFile->isEmpty())
        return {*activeFile};
    return {};
}

// Orders the paths by likely relevance before cutting the list, so the cap drops the least
// relevant ones. With README.md, lib/a.dart and lib/b.dart in the project and lib/b.dart needed,
// the result is lib/b.dart, lib/a.dart, README.md.
QStringList PromptRegenerationHelper::_prioritizedIndexPaths(const QStringList &neededResources,
                                                             const QStringList &openTabPaths,
                                                             const QStringList &projectPaths,
                                                             const std::optional<QString> &activeFile)
{
    if (projectPaths.isEmpty())
        return {};
    // Sets make both membership tests quick for large projects, while the separate list keeps the
    // order that a QSet does not have.
    const QSet<QString> inProject(projectPaths.cbegin(), projectPaths.cend());
    QStringList ordered;
    QSet<QString> listed;
    // Accepts a path once and only if it belongs to the project. An open tab from outside is
    // dropped, which matters because the model is told to use just the paths listed.
    auto add = [&](const QString &path) {
        if (!listed.contains(path) && inProject.contains(path)) {
            listed.insert(path);
            ordered.append(path);
        }
    };
    for (const QString &path : neededResources)
        add(path);
    if (activeFile && !activeFile->isEmpty())
        add(*activeFile);
    for (const QString &path : openTabPaths)
        add(path);
    for (const QString &path : projectPaths) {
        if (path.startsWith(QLatin1String("lib/")) && path.endsWith(QLatin1String(".dart")))
            add(path);
    }
    // Offers all paths again; those already placed are skipped by add, so this appends only the
    // remainder in project order.
    for (const QString &path : projectPaths)
        add(path);
    return ordered.mid(0, maxIndexPaths);
}

// Looks for the exact prefix "Error:" after leading blanks. The test respects case and applies
// only at the start, so a prompt that mentions an error further on is accepted.
bool PromptRegenerationHelper::_isServiceError(const QString &answer)
{
    return answer.trimmed().startsWith(QLatin1String("Error:"));
}

QString PromptRegenerationHelper::_cleanResponse(const QString &answer)
{
    static const AiTextPattern fenceOpener(QStringLiteral("^```\\w*\\n?"));
    static const AiTextPattern fenceCloser(QStringLiteral("\\n?```$"));
    QString text = answer.trimmed();
    // The closing fence is removed only when the answer also opens with one. A prompt that merely
    // ends in a code block keeps its last fence.
    if (text.startsWith(QLatin1String("```"))) {
        text = fenceOpener.removeAll(text);
        text = fenceCloser.removeAll(text).trimmed();
    }
    // The length test matters for a single quote mark, which is both the first and the last
    // character; it is left alone. Only one pair is removed, because each branch returns at once.
    if (text.size() >= 2 && text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"')))
        return text.mid(1, text.size() - 2).trimmed();
    if (text.size() >= 2 && text.startsWith(QLatin1Char('\'')) && text.endsWith(QLatin1Char('\'')))
        return text.mid(1, text.size() - 2).trimmed();
    return text;
}

// Tests for a service error on the raw answer, then cleans it. An answer that consists only of a
// pair of fences or quotes is empty after cleaning and gives no value, so a caller can keep the
// user's draft.
std::optional<QString> PromptRegenerationHelper::parseOptimizedResponse(const QString &answer) const
{
    if (_isServiceError(answer))
        return std::nullopt;
    const QString cleaned = _cleanResponse(answer);
    if (cleaned.isEmpty())
        return std::nullopt;
    return cleaned;
}

} // namespace orvane
