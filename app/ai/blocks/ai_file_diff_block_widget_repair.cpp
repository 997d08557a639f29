// The file diff card completes itself from the workspace: missing lines and
// counts (enrichment, retried briefly), the whole diff of an expanded card,
// and a before text repaired from the committed one. Every step checks after
// each wait that the card is still shown and its request still current.

#include "app/ai/blocks/ai_file_diff_block_widget.h"

#include "app/ai/controller/ai_ide_port.h"
#include "app/ai/markup/ai_cursor_file_diff_helper.h"
#include "app/ai/controller/ai_turn_binding.h"
#include "app/ai/controller/ai_turn_file_baselines.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/ai/markup/ai_chat_history_slim_helper.h"
#include "app/ai/model/ai_file_diff_project_files.h"
#include "app/core/async.h"
#include "app/core/clock.h"
#include "app/core/log.h"
#include "app/core/spawn.h"

#include <QPointer>

#include <functional>

namespace orvane {
namespace {

// The rebuilt card shows nothing the old one did not.
bool fileDiffCardSameShape(const AiFileDiffActivity &a, const AiFileDiffActivity &b)
{
    // Only the size and the first line of the previews are compared. Two previews of equal length
    // that differ further down count as the same unless a count, the path or a text differs too.
    if (a.previewLines.size() != b.previewLines.size())
        return false;
    if (!a.previewLines.isEmpty() && !(a.previewLines.first() == b.previewLines.first()))
        return false;
    // The path takes part, so a rebuild that found nothing but the file's recovered place still
    // counts as different and is adopted.
    return a.additions == b.additions && a.deletions == b.deletions && a.pathHint == b.pathHint
           && a.oldContent == b.oldContent && a.newContent == b.newContent && a.isNewFile == b.isNewFile;
}

// One source of baselines over what was gathered before it. A source that
// fails to answer is logged and skipped.
void fileDiffCardOverlay(DiffBaselineMap &into, const char *what,
                         const std::function<QMap<QString, QString>()> &source)
{
    // The source fills a separate layer first, so one that throws leaves the baselines gathered so
    // far untouched.
    QMap<QString, QString> layer;
    try {
        layer = source();
    } catch (const std::exception &error) {
        log(QStringLiteral("AiFileDiffBlockWidget: ") + QLatin1String(what) + QStringLiteral(": ")
            + QString::fromUtf8(error.what()));
        return;
    } catch (...) {
        log(QStringLiteral("AiFileDiffBlockWidget: ") + QLatin1String(what) + QStringLiteral(" failed"));
        return;
    }
    for (auto it = layer.cbegin(); it != layer.cend(); ++it) {
        // A known key keeps its place and takes the new text, and an unknown one goes to the end:
        // {a:1, b:2} overlaid with {b:3, c:4} gives {a:1, b:3, c:4}.
        bool replaced = false;
        for (auto &[key, text] : into) {
            if (key == it.key()) {
                text = it.value();
                replaced = true;
                break;
            }
        }
        if (!replaced)
            into.append({it.key(), it.value()});
    }
}

// The full changed-lines diff, computed on a worker: the worker's diff with
// no context carries hunk separators, which the full diff does not.
QCoro::Task<TextDiffResult> fileDiffCardFullDiffAsync(QString after, QString before)
{
    auto compute = TextDiffHelper::computeAsync(std::move(after), std::move(before), 0);
    TextDiffResult diff = co_await std::move(compute);
    // A separator is told by three signs together: context type, no line number on either side,
    // and the separator text. A real line of the file that happens to read the same has a number
    // and stays.
    diff.lines.removeIf([](const AiDiffLine &line) {
        return line.type == AiDiffLineType::context && !line.oldLine && !line.newLine
               && line.text == TextDiffHelper::hunkSeparator();
    });
    co_return diff;
}

} // namespace

// The order of the overlays is the order of precedence, since each layer replaces the texts of
// those before it. For one key the chat's stored text wins over the pending turn's, that over the
// display one, and that over the IDE's.
DiffBaselineMap AiFileDiffBlockWidget::_gatherBaselines(bool withStored)
{
    DiffBaselineMap baselines;
    AiIdePort &ide = _ide();
    fileDiffCardOverlay(baselines, "IDE baselines", [&ide] { return ide.aiDiffBaselinesSnapshot(); });
    ControllerAiAssistant &assistant = _assistant();
    fileDiffCardOverlay(baselines, "turn baselines", [&assistant] {
        return assistant.fileBaselines().streamBaselinesForDisplay(TurnScope::unbound());
    });
    if (!withStored)
        return baselines;
    fileDiffCardOverlay(baselines, "user baselines", [&assistant] {
        return assistant.fileBaselines().userBaselinesForPendingTurn(TurnScope::unbound());
    });
    fileDiffCardOverlay(baselines, "chat baselines",
                        [&assistant] { return assistant.fileBaselines().storedChatFileBaselines(); });
    return baselines;
}

// The activity is taken by value because the coroutine outlives the call, and the host may replace
// its own activity during a wait.
QCoro::Task<void> AiFileDiffBlockWidget::_enrichAsync(AiFileDiffActivity given)
{
    if (m_isLive)
        co_return;
    QPointer<AiFileDiffBlockWidget> self(this);
    // Raising the number retires an earlier run still waiting: it finds itself outdated at its
    // next check and ends without touching the card.
    const int generation = ++_enrichGeneration;
    // The pointer is tested first, so a card destroyed during a wait is never read.
    const auto current = [&self, generation] { return self && self->_enrichGeneration == generation; };
    co_await nextEventLoopTurn();
    if (!current() || m_isLive)
        co_return;

    const std::optional<QString> root = _projectRoot();
    const std::optional<QString> confined = _confinedEditorPath(root, given.pathHint);
    // A path out of the project is a missing file: nothing to read.
    if (!confined)
        co_return;
    QString path = *confined;
    AiIdePort &ide = _ide();
    std::optional<QString> clean = ide.syncedCleanContentForPath(path);
    if (!clean)
        clean = ide.syncedCleanContentForPath(given.pathHint);
    DiffBaselineMap baselines = _gatherBaselines(false);

    // The counted copy only decides what is missing; the rebuild below starts from the activity as
    // it was given.
    const AiFileDiffActivity card = AiCursorFileDiffHelper::ensureDiffCounts(given);
    const bool dump = AiCursorFileDiffHelper::looksLikeMissingBaselineDump(card);
    // Lines with +3 -0 are not missing, while lines with +0 -0 are, since a change without counts
    // tells nothing.
    const bool missing = card.previewLines.isEmpty() || dump || (card.additions == 0 && card.deletions == 0);
    if (root && missing) {
        const std::optional<QString> onDisk = AiFileDiffProjectFiles::readFileSync(*root, path);
        // An empty file is treated like an unreadable one, so both lead to a search for the path
        // elsewhere in the project.
        if (!onDisk || onDisk->isEmpty()) {
            auto recovery = _recoverPathOnWorker(*root, given.pathHint);
            const std::optional<QString> recovered = co_await std::move(recovery);
            if (!current())
                co_return;
            if (recovered && !recovered->isEmpty()) {
                // The recovered path passes the same confinement as the given one; when it is
                // refused, the first path stays in use.
                if (const auto usable = _confinedEditorPath(root, *recovered))
                    path = *usable;
            }
        }
    }
    if (root && (card.previewLines.isEmpty() || dump || !DiffBaselineHelper::isUsableBaselineText(card.oldContent))) {
        auto repair = DiffBaselineHelper::repairStoredBaselineAsync(root, path, QString());
        const QString repaired = co_await std::move(repair);
        if (!current())
            co_return;
        if (!repaired.isEmpty()) {
            // The text is stored under both the resolved path and the card's own hint, so a lookup
            // by either finds it, and it replaces whatever the gathered layers held there.
            _putBaseline(baselines, path, repaired);
            _putBaseline(baselines, given.pathHint, repaired);
        }
    }

    AiFileDiffActivity repathed = given;
    repathed.pathHint = path;
    const AiFileDiffActivity rebuilt = AiCursorFileDiffHelper::enrichFromWorkspace(repathed, false, baselines, root, clean);
    // Compared with what is drawn now, not with the given activity: a rebuild that brings nothing
    // new costs no redraw and only asks for another try.
    if (fileDiffCardSameShape(rebuilt, _activity())) {
        _scheduleEnrichRetry();
        co_return;
    }
    _setEnrichedActivity(rebuilt);
    if (_expanded) {
        // The expanded diff came from the activity just replaced, so it is dropped before the
        // expanded lines are asked for again.
        _expandedDiff.reset();
        _ensureExpandedLines();
    }
    _rebuild();
}

void AiFileDiffBlockWidget::_scheduleEnrichRetry()
{
    const AiFileDiffActivity card = _activity();
    // Only a card with counts but no lines is tried again: +5 -2 without lines qualifies, +0 -0
    // does not.
    if (_enrichRetries >= kMaxEnrichRetries || !card.previewLines.isEmpty()
        || (card.additions == 0 && card.deletions == 0))
        return;
    ++_enrichRetries;
    const int generation = _enrichGeneration;
    // The count was raised just before, so the waits grow: 400, 800 and 1200 ms for the three
    // tries allowed.
    Clock::instance().singleShot(kEnrichRetryStepMs * _enrichRetries, this, [this, generation] {
        // An enrichment started in the meantime has raised the number, and this timer then does
        // nothing.
        if (generation != _enrichGeneration || !_shouldEnrichMissingPreview())
            return;
        spawn(_enrichAsync(m_activity), QStringLiteral("AiFileDiffBlockWidget._enrichAsync"));
    });
}

QCoro::Task<void> AiFileDiffBlockWidget::_loadExpandedDiffFromWorkspace()
{
    // The number rises before the early returns, so even a call that goes no further retires a
    // load still waiting.
    const int generation = ++_expandGeneration;
    const std::optional<QString> root = _projectRoot();
    if (!root || !_expanded)
        co_return;
    QPointer<AiFileDiffBlockWidget> self(this);
    // Collapsing the card during a wait also ends the load, as nobody would see its result.
    const auto wanted = [&self, generation] {
        return self && self->_expandGeneration == generation && self->_expanded;
    };
    const AiFileDiffActivity card = _activity();
    const std::optional<QString> confined = _confinedEditorPath(root, card.pathHint);
    if (!confined)
        co_return;
    QString path = *confined;
    AiIdePort &ide = _ide();
    std::optional<QString> clean = ide.syncedCleanContentForPath(path);
    if (!clean)
        clean = ide.syncedCleanContentForPath(card.pathHint);
    DiffBaselineMap baselines = _gatherBaselines(true);

    if (!DiffBaselineHelper::isUsableBaselineText(card.oldContent)) {
        auto repair = DiffBaselineHelper::repairStoredBaselineAsync(root, path, card.oldContent.value_or(QString()));
        const QString repaired = co_await std::move(repair);
        if (!wanted())
            co_return;
        if (!repaired.isEmpty()) {
            _putBaseline(baselines, path, repaired);
            _putBaseline(baselines, card.pathHint, repaired);
        }
    }
    // The recovery walks the disk: on a worker, before the rebuild asks for it.
    const std::optional<QString> onDisk = AiFileDiffProjectFiles::readFileSync(*root, path);
    if (!onDisk || onDisk->isEmpty()) {
        auto recovery = _recoverPathOnWorker(*root, card.pathHint);
        const std::optional<QString> recovered = co_await std::move(recovery);
        if (!wanted())
            co_return;
        if (recovered && !recovered->isEmpty()) {
            if (const auto usable = _confinedEditorPath(root, *recovered))
                path = *usable;
        }
    }

    AiFileDiffActivity repathed = card;
    repathed.pathHint = path;
    const AiFileDiffActivity rebuilt = AiCursorFileDiffHelper::enrichFromWorkspace(repathed, false, baselines, root, clean);
    std::optional<TextDiffResult> result = AiCursorFileDiffHelper::expandedDiffFromActivity(rebuilt);
    if (!AiCursorFileDiffHelper::isCompleteExpandedDiff(result)) {
        QString after = rebuilt.newContent.value_or(QString());
        // A placeholder left where a text was omitted is no content to compare, so the file on
        // disk stands in for it.
        if (after.isEmpty() || AiChatHistorySlimHelper::isOmittedPlaceholder(after))
            after = AiFileDiffProjectFiles::readFileSync(*root, path).value_or(QString());
        // The first usable text wins, in this order: the rebuilt card's old text, the baseline
        // under the card's hint, the one under the resolved path, the clean copy.
        std::optional<QString> before;
        if (DiffBaselineHelper::isUsableBaselineText(rebuilt.oldContent))
            before = rebuilt.oldContent;
        if (!before)
            before = DiffBaselineHelper::lookupInBaselineMap(baselines, card.pathHint);
        if (!before)
            before = DiffBaselineHelper::lookupInBaselineMap(baselines, path);
        if (!before && DiffBaselineHelper::isUsableBaselineText(clean))
            before = clean;
        const bool usableBefore = DiffBaselineHelper::isUsableBaselineText(before);
        // Without a usable before text only a new file is compared against nothing; any other file
        // would show all its lines as added.
        if (!after.isEmpty() && (usableBefore || rebuilt.isNewFile)) {
            auto compute = fileDiffCardFullDiffAsync(after, usableBefore ? *before : QString());
            const TextDiffResult full = co_await std::move(compute);
            if (!wanted())
                co_return;
            const qint64 n = card.additions + card.deletions;
            const qint64 m = full.additions + full.deletions;
            // A diff far larger than the card's counts can be a whole file painted as changed.
            // With +3 -1, n is 4: 12 changed lines pass, 13 may be refused. A card without counts
            // refuses nothing.
            const bool repaint = AiCursorFileDiffHelper::looksLikeWholeFileBaselinePaint(after, before, m) && n >= 1
                                 && n + 8 < m;
            if (!repaint && !full.lines.isEmpty() && (!result || result->lines.size() < full.lines.size()))
                result = full;
        }
    }
    if (!result || result->lines.isEmpty())
        co_return;
    // The shown diff stays when the new one has no more lines and leaves no fewer out. Ten lines
    // with 30 remaining give way to ten with none remaining.
    if (_expandedDiff && _expandedDiff->lines.size() >= result->lines.size()
        && result->remainingLineCount >= _expandedDiff->remainingLineCount)
        co_return;
    _setEnrichedActivity(rebuilt);
    _expandedDiff = result;
    _rebuild();
}

QCoro::Task<void> AiFileDiffBlockWidget::_repairExpandedDiffBaseline()
{
    QPointer<AiFileDiffBlockWidget> self(this);
    const std::optional<QString> root = _projectRoot();
    const AiFileDiffActivity card = _activity();
    const std::optional<QString> path = _confinedEditorPath(root, card.pathHint);
    if (!path)
        co_return;
    auto repair = DiffBaselineHelper::repairStoredBaselineAsync(root, *path, card.oldContent.value_or(QString()));
    const QString repaired = co_await std::move(repair);
    // An empty answer means there was no text to repair from, and the shown diff stays.
    if (!self || repaired.isEmpty() || !_expanded)
        co_return;
    // The activity is read again because an enrichment may have replaced it during the wait.
    const AiFileDiffActivity now = _activity();
    if (!now.newContent || now.newContent->isEmpty())
        co_return;
    // Only the diff changes here; the activity keeps its old text and counts.
    _expandedDiff = TextDiffHelper::computeFull(*now.newContent, repaired);
    _rebuild();
}

} // namespace orvane
