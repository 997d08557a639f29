/*
 * Builds a token breakdown for a coming turn from counts the caller supplies, a per-tool constant,
 * and texts counted here. Token counting goes through one function that prefers an installed
 * counter over the conversation's own estimator. The costs of rule files and MCP servers come from
 * disk through two layers: a short-lived entry per project root, and below it a rule count keyed
 * by a fingerprint of the files. All of this sits in one process-wide state, and replacing a
 * counter or estimator empties the caches, since their numbers came from the old one.
 */
#include "app/ai/activity/ai_cursor_context_estimator.h"

#include "app/ai/activity/ai_cursor_mode_contract.h"
#include "app/ai/activity/ai_cursor_verify_orchestrator.h"
#include "app/ai/markup/conversation_context_helper.h"
#include "app/core/clock.h"
#include "app/firebase/integrations/integration_mcp_attach_helper.h"
#include "app/platform/cloud_workspace_helper.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>

#include <algorithm>
#include <optional>

namespace orvane {
namespace {

// Both costs share one timestamp, so they expire and are measured again together.
struct DiskOverheadEntry {
    qint64 atMs = 0;
    qint64 mcp = 0;
    qint64 rules = 0;
};

// The first two fields are installed overrides and survive resetCaches; the rest are derived
// numbers that it drops.
struct ContextEstimatorState {
    AiCursorContextEstimator::TokenCounter counter;
    AiCursorContextEstimator::McpEstimator mcpEstimator;
    // Empty means not counted yet, which a plain 0 could not tell apart from a real count of zero.
    std::optional<qint64> leanSystemPromptTokens;
    std::optional<qint64> subagentTokens;
    // Holds the keys of diskOverheadCache in insertion order, which a QHash does not keep. The two
    // must change together, or eviction would pick the wrong root.
    QStringList diskOverheadOrder;
    QHash<QString, DiskOverheadEntry> diskOverheadCache;
    QHash<QString, qint64> rulesTokensCache;
};

ContextEstimatorState &contextEstimatorState()
{
    static ContextEstimatorState state;
    return state;
}

qint64 countContextTokens(const QString &text)
{
    const auto &counter = contextEstimatorState().counter;
    if (counter)
        return counter(text);
    // The calibrated estimator of the model the chat is bound to, like the
    // context window counts.
    return ConversationContextHelper::instance().estimateTokens(text);
}

// Wraps countContextTokens for callers that need a TokenCounter. The override is looked up on each
// count, so this static object also follows a counter installed later.
const AiCursorContextEstimator::TokenCounter &contextTokenCounter()
{
    static const AiCursorContextEstimator::TokenCounter counter = &countContextTokens;
    return counter;
}

bool isRuleFileName(const QString &path)
{
    const QString lower = path.toLower();
    return lower.endsWith(QLatin1String(".md")) || lower.endsWith(QLatin1String(".mdc")) ||
           lower.endsWith(QLatin1String(".txt")) || lower.endsWith(QLatin1String(".json"));
}

// Rule files under ".cursor/rules", links neither listed nor followed, in a
// stable order so the fingerprint does not change with the listing order.
QStringList listRuleFiles(const QString &root)
{
    const QString folder = AiCursorContextEstimator::_posixJoin(root, QStringLiteral(".cursor/rules"));
    if (!QFileInfo(folder).isDir())
        return {};
    QStringList files;
    // Hidden files are asked for explicitly, as QDir leaves them out by default.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (isRuleFileName(path))
            files.append(path);
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Modification time in milliseconds and size, so a change to either one gives a new stamp.
QString fileStamp(const QFileInfo &info)
{
    return QString::number(info.lastModified().toMSecsSinceEpoch()) + QLatin1Char(':') + QString::number(info.size());
}

} // namespace

// Message, draft, skill and summary counts are copied as given; only the other parts are worked
// out here.
AiCursorContextBreakdown AiCursorContextEstimator::estimate(qint64 messageTokens, const QStringList &toolNames,
                                                            qint64 draftTokens, bool includeSubagents,
                                                            qint64 skillTokens, const QString &projectRoot,
                                                            qint64 summaryTokens)
{
    AiCursorContextBreakdown breakdown;
    breakdown.systemTokens = _leanSystemPromptTokens();
    breakdown.toolDefinitionTokens = _estimateToolDefinitionTokens(toolNames);

    const QString root = projectRoot.trimmed();
    // Without a root, or with a virtual one, the disk is not read and the rules and MCP parts stay
    // 0.
    if (!root.isEmpty() && !CloudWorkspaceHelper::isVirtualRoot(root)) {
        ContextEstimatorState &state = contextEstimatorState();
        const qint64 now = Clock::instance().nowMs();
        const auto cached = state.diskOverheadCache.constFind(projectRoot);
        // The limit is exclusive: an entry is reused at an age of 19,999 ms and measured again at
        // 20,000.
        if (cached != state.diskOverheadCache.constEnd() && now - cached->atMs < diskOverheadMaxAgeMs) {
            breakdown.rulesTokens = cached->rules;
            breakdown.mcpTokens = cached->mcp;
        } else {
            qint64 rules = 0;
            // A failed measurement counts as 0 instead of stopping the estimate, and the rules and
            // MCP costs fail independently. The 0 is cached like any other result until the entry
            // expires.
            try {
                rules = _estimateProjectRulesTokens(projectRoot);
            } catch (...) {
                rules = 0;
            }
            qint64 mcp = 0;
            try {
                mcp = state.mcpEstimator ? state.mcpEstimator(projectRoot)
                                         : IntegrationMcpAttachHelper::estimateMcpContextTokens(projectRoot);
            } catch (...) {
                mcp = 0;
            }
            // Makes room before inserting: with nine roots cached, the first inserted is dropped,
            // which keeps the cache at nine or fewer.
            if (state.diskOverheadCache.size() > diskOverheadMaxRoots - 1 && !state.diskOverheadOrder.isEmpty())
                state.diskOverheadCache.remove(state.diskOverheadOrder.takeFirst());
            // Runs after the eviction, so a root that was just dropped is appended again as the
            // newest. A root still cached keeps its place, making this first in, first out rather
            // than least recently used.
            if (!state.diskOverheadCache.contains(projectRoot)) {
                state.diskOverheadOrder.removeAll(projectRoot);
                state.diskOverheadOrder.append(projectRoot);
            }
            // The timestamp was taken before the files were read, so the reading time counts
            // towards the entry's age.
            state.diskOverheadCache.insert(projectRoot, {now, mcp, rules});
            breakdown.rulesTokens = rules;
            breakdown.mcpTokens = mcp;
        }
    }

    breakdown.subagentTokens = includeSubagents ? _estimateSubagentDefinitionTokens() : 0;
    breakdown.skillTokens = skillTokens;
    breakdown.summaryTokens = summaryTokens;
    breakdown.conversationTokens = messageTokens;
    breakdown.draftTokens = draftTokens;
    return breakdown;
}

// Message, draft and summary are passed as 0, so the total is the fixed parts alone, skills
// included.
qint64 AiCursorContextEstimator::estimateFixedOverheadTokens(const QStringList &toolNames, qint64 skillTokens,
                                                             const QString &projectRoot, bool includeSubagentDefs)
{
    return estimate(0, toolNames, 0, includeSubagentDefs, skillTokens, projectRoot, 0).totalTokens();
}

void AiCursorContextEstimator::setTokenCounterForTest(TokenCounter counter)
{
    contextEstimatorState().counter = std::move(counter);
    resetCaches();
}

void AiCursorContextEstimator::setMcpEstimator(McpEstimator estimator)
{
    contextEstimatorState().mcpEstimator = std::move(estimator);
    resetCaches();
}

void AiCursorContextEstimator::resetCaches()
{
    ContextEstimatorState &state = contextEstimatorState();
    state.leanSystemPromptTokens.reset();
    state.subagentTokens.reset();
    state.diskOverheadOrder.clear();
    state.diskOverheadCache.clear();
    state.rulesTokensCache.clear();
}

// Counted once and kept until resetCaches; the constant is added before caching, so it is not
// added again on later calls.
qint64 AiCursorContextEstimator::_leanSystemPromptTokens()
{
    std::optional<qint64> &cached = contextEstimatorState().leanSystemPromptTokens;
    if (!cached)
        cached = countContextTokens(AiCursorVerifyOrchestrator::buildUserTaskMessage(0, QString())) + 480;
    return *cached;
}

// An empty list is charged as 80 tools, 8,800 tokens, not as none; three named tools cost 330.
qint64 AiCursorContextEstimator::_estimateToolDefinitionTokens(const QStringList &toolNames)
{
    const qint64 tools = toolNames.isEmpty() ? 80 : toolNames.size();
    return tools * tokensPerTool;
}

qint64 AiCursorContextEstimator::_estimateSubagentDefinitionTokens()
{
    std::optional<qint64> &cached = contextEstimatorState().subagentTokens;
    if (!cached)
        cached = countContextTokens(jsonToQString(AiCursorModeContract::cursorSubagentDefinitions()));
    return *cached;
}

// Repeats the root checks of estimate because it can also be called directly. Taking the
// fingerprint touches only file metadata, so the contents are read and counted only when that key
// is new.
qint64 AiCursorContextEstimator::_estimateProjectRulesTokens(const QString &projectRoot)
{
    const QString root = projectRoot.trimmed();
    if (root.isEmpty() || CloudWorkspaceHelper::isVirtualRoot(root))
        return 0;
    ContextEstimatorState &state = contextEstimatorState();
    const QString fingerprint = _projectRulesFingerprint(root);
    if (const auto it = state.rulesTokensCache.constFind(fingerprint); it != state.rulesTokensCache.constEnd())
        return *it;
    const TokenCounter &counter = contextTokenCounter();
    qint64 sum = _readTextTokens(counter, _posixJoin(root, QStringLiteral("AGENTS.md"))) +
                 _readTextTokens(counter, _posixJoin(root, QStringLiteral(".cursorrules")));
    for (const QString &path : listRuleFiles(root))
        sum += _readTextTokens(counter, path);
    state.rulesTokensCache.insert(fingerprint, sum);
    return sum;
}

// The root, then a stamp for each of the two top-level files that exists, then path and stamp for
// the rule files, such as "/p|1000:20|/p/.cursor/rules/a.md:2000:30". Starting with the root keeps
// the counts of two projects apart.
QString AiCursorContextEstimator::_projectRulesFingerprint(const QString &projectRoot)
{
    if (CloudWorkspaceHelper::isVirtualRoot(projectRoot))
        return projectRoot;
    QString fingerprint = projectRoot;
    for (const QString &name : {QStringLiteral("AGENTS.md"), QStringLiteral(".cursorrules")}) {
        const QFileInfo info(_posixJoin(projectRoot, name));
        if (info.exists())
            fingerprint += QLatin1Char('|') + fileStamp(info);
    }
    const QStringList ruleFiles = listRuleFiles(projectRoot);
    // The list is already sorted, so the limit picks the same leading files on each call.
    for (const QString &path : ruleFiles.mid(0, fingerprintRuleFileLimit))
        fingerprint += QLatin1Char('|') + path + QLatin1Char(':') + fileStamp(QFileInfo(path));
    return fingerprint;
}

// A file that is missing, cannot be opened, fails while being read or is not valid UTF-8
// contributes 0, so one bad rule file does not spoil the sum.
qint64 AiCursorContextEstimator::_readTextTokens(const TokenCounter &counter, const QString &path)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return 0;
    // Stateless makes a character cut off at the end of the file count as an error instead of
    // being held for more input. The error flag is meaningful only after the conversion to QString
    // on the next line.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(bytes);
    if (decoder.hasError())
        return 0;
    return counter ? counter(text) : 0;
}

// Leaves exactly one slash at the joint: "/work/" and "\rules\a.md" give "/work/rules/a.md". An
// empty child gives the root without its trailing slashes.
QString AiCursorContextEstimator::_posixJoin(const QString &root, const QString &child)
{
    QString base = CloudWorkspaceHelper::posixPath(root);
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    QString tail = QString(child).replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (tail.startsWith(QLatin1Char('/')))
        tail.remove(0, 1);
    if (tail.isEmpty())
        return base;
    return base + QLatin1Char('/') + tail;
}

QStringList AiCursorContextEstimator::_diskOverheadCacheRoots() { return contextEstimatorState().diskOverheadOrder; }

} // namespace orvane
