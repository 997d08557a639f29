/*
 * Keeps parsed chat displays by message id and lets callers who ask for the same text at the same
 * time share one parse. resolve() answers from a stored entry or a pending request; failing both,
 * it may store a provisional shell made by pattern matching, then queues the request for _pump(),
 * which starts parses up to a limit. _runParse() awaits the parser and passes the result to
 * _finishParse(), where seed generations and ask numbers decide whether it may be stored. _store()
 * weighs it against the entry already there, and listeners hear of the changed ids. No lock guards
 * this state, so calls belong on the object's own thread.
 */
#include "app/ai/markup/ai_message_display_cache.h"

#include "app/ai/markup/ai_chat_history_slim_helper.h"
#include "app/ai/markup/ai_chat_recap_sanitize_helper.h"
#include "app/ai/markup/ai_cursor_file_diff_helper.h"
#include "app/ai/markup/ai_cursor_tool_payload_helper.h"
#include "app/ai/markup/ai_cursor_what_changed_helper.h"
#include "app/ai/markup/ai_stream_activity_seal_helper.h"
#include "app/ai/model/ai_text_pattern.h"
#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/core/spawn.h"
#include "app/platform/project_disk_sync_helper.h"

#include <QJsonArray>
#include <QSet>

#include <algorithm>

namespace orvane {
namespace {

// Matches a closed file block whose opener line is followed directly by the diff marker line.
// Group 1 is the path and group 2 the body, read lazily up to the next three backticks; a block
// still open does not match.
const AiTextPattern &cacheSynthesizedFileFence()
{
    static const AiTextPattern pattern(
        QStringLiteral("```orvane-file\\s+path=\"([^\"]+)\"[^\\n]*\\n<!-- orvane-cursor-file-diff -->\\n([\\s\\S]*?)```"),
        AiTextPattern::MultiLine);
    return pattern;
}

// Needs only the opener and its path, so it also finds blocks without the diff marker and blocks
// that never close.
const AiTextPattern &cacheFilePathAttr()
{
    static const AiTextPattern pattern(QStringLiteral("```orvane-file\\s+path=\"([^\"]+)\""));
    return pattern;
}

const AiTextPattern &cachePlainThinkingFence()
{
    static const AiTextPattern pattern(QStringLiteral("```thinking\\b"));
    return pattern;
}

// A JSON integer, or any value whose text form parses as one.
std::optional<qint64> shellWholeNumber(const QJsonValue &value)
{
    // Goes through text so that one parse decides all cases: 12.0 becomes "12" and gives 12, 12.5
    // becomes "12.500000" and gives nothing, and a number beyond 64 bits fails to parse instead of
    // wrapping. Booleans become words and so give nothing.
    QString text;
    if (value.isDouble()) {
        const double number = value.toDouble();
        text = QString::number(number, 'f', std::trunc(number) == number ? 0 : 6);
    } else if (value.isString()) {
        text = value.toString();
    } else if (value.isBool()) {
        text = value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    } else {
        return std::nullopt;
    }
    bool ok = false;
    const qint64 parsed = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(parsed) : std::nullopt;
}

AiFileDiffActivity shellEmptyFileDiff(const QString &path)
{
    AiFileDiffActivity diff;
    diff.pathHint = path;
    return diff;
}

// Builds a light diff from the JSON in a synthesized file block. A body that does not decode, or
// anything thrown on the way, yields a diff holding just the path, so the file is still listed in
// the shell.
AiFileDiffActivity shellFileDiffFromBody(const QString &path, const QString &body)
{
    try {
        const std::optional<QJsonObject> payload = AiCursorToolPayloadHelper::decodeJsonMapFromMarkdownFence(body);
        if (!payload)
            return shellEmptyFileDiff(path);
        AiFileDiffActivity diff = shellEmptyFileDiff(path);
        const QJsonValue preview = payload->value(QStringLiteral("previewLines"));
        if (preview.isArray()) {
            for (const QJsonValue &entry : preview.toArray()) {
                // The cap counts lines already kept, so entries skipped below as non-objects or
                // omitted placeholders do not use it up.
                if (diff.previewLines.size() >= AiMessageDisplayCache::kShellMaxPreviewLines)
                    break;
                if (!entry.isObject())
                    continue;
                const QJsonObject line = entry.toObject();
                const QString text = line.value(QStringLiteral("text")).toString();
                if (AiChatHistorySlimHelper::isOmittedPlaceholder(text))
                    continue;
                AiDiffLine diffLine;
                const QString type = line.value(QStringLiteral("t")).toString();
                // An unknown or missing type is shown as a context line rather than dropped.
                diffLine.type = type == QLatin1String("add")      ? AiDiffLineType::add
                    : type == QLatin1String("remove")               ? AiDiffLineType::remove
                                                                    : AiDiffLineType::context;
                diffLine.text = text;
                diffLine.oldLine = shellWholeNumber(line.value(QStringLiteral("o")));
                diffLine.newLine = shellWholeNumber(line.value(QStringLiteral("n")));
                diff.previewLines.append(diffLine);
            }
        }
        const QJsonValue diffString = payload->value(QStringLiteral("diffString"));
        if (diffString.isString() && !diffString.toString().isEmpty()
            && !AiChatHistorySlimHelper::isOmittedPlaceholder(diffString.toString()))
            diff.diffString = diffString.toString();
        // A count that is missing or not a whole number reads as 0.
        diff.additions = shellWholeNumber(payload->value(QStringLiteral("additions"))).value_or(0);
        diff.deletions = shellWholeNumber(payload->value(QStringLiteral("deletions"))).value_or(0);
        diff.remainingLineCount = shellWholeNumber(payload->value(QStringLiteral("remainingLineCount"))).value_or(0);
        diff.hunkCount = shellWholeNumber(payload->value(QStringLiteral("hunkCount"))).value_or(0);
        // Only a JSON true counts; the string "true" or the number 1 leaves the flag false.
        diff.isNewFile = payload->value(QStringLiteral("isNewFile")) == QJsonValue(true);
        return diff;
    } catch (...) {
        return shellEmptyFileDiff(path);
    }
}

// Sorting a copy by path first makes the signature independent of the order in which the files
// were listed. The running hash seeds the next step, so every path and content affects the result.
QString baselinesSignature(const AiFileContents &fileBaselines)
{
    if (fileBaselines.isEmpty())
        return QStringLiteral("0");
    AiFileContents sorted = fileBaselines;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    size_t hash = 0;
    for (const auto &[path, content] : sorted)
        hash = qHashMulti(hash, path, content);
    return QString::number(hash);
}

std::exception_ptr droppedResolveError()
{
    return std::make_exception_ptr(OrvaneError(OrvaneError::Kind::State, AiMessageDisplayCache::droppedMessage()));
}

QString sanitizedRecap(const QString &summary)
{
    return AiChatRecapSanitizeHelper::sanitize(summary);
}

} // namespace

AiMessageDisplayCache::AiMessageDisplayCache(QObject *parent) : ChangeNotifier(parent)
{
}

// Only requests still queued are failed here. Those already being parsed are answered by
// _runParse(), which holds their promise itself and notices through its QPointer that the cache is
// gone.
AiMessageDisplayCache::~AiMessageDisplayCache()
{
    // Whoever still waits hears of it instead of waiting for ever.
    for (const _QueuedResolve &request : std::as_const(_queue)) {
        if (!_isComplete(request.completer))
            _fail(request.completer, droppedResolveError());
    }
}

AiMessageDisplayCache &AiMessageDisplayCache::instance()
{
    static AiMessageDisplayCache cache;
    return cache;
}

// Takes effect for parses started from now on; running ones keep the runner they were given. An
// empty runner brings back the default parser.
void AiMessageDisplayCache::setParseRunner(ParseRunner runner)
{
    _parseRunner = std::move(runner);
}

// A null promise counts as complete, so _complete() and _fail() can be called without a check and
// the first answer given to a promise is the one that stands.
bool AiMessageDisplayCache::_isComplete(const Promise &promise)
{
    return !promise || promise->future().isFinished();
}

void AiMessageDisplayCache::_complete(const Promise &promise, const ParsedAiChatDisplay &display)
{
    if (_isComplete(promise))
        return;
    // The result has to be added before finish(), since a finished future takes no more results.
    promise->addResult(display);
    promise->finish();
}

void AiMessageDisplayCache::_fail(const Promise &promise, std::exception_ptr error)
{
    if (_isComplete(promise))
        return;
    promise->setException(error);
    promise->finish();
}

// Blank thinking blocks do not count as prose. The shell relies on this: its thinking blocks are
// empty strings that stand only for a number of steps.
bool AiMessageDisplayCache::hasVisibleProse(const ParsedAiChatDisplay &display)
{
    if (display.hasVisibleSummary() || !display.openThinking.trimmed().isEmpty())
        return true;
    return std::any_of(display.thinkingBlocks.cbegin(), display.thinkingBlocks.cend(),
                       [](const QString &block) { return !block.trimmed().isEmpty(); });
}

bool AiMessageDisplayCache::hasRenderableBody(const ParsedAiChatDisplay &display)
{
    return hasVisibleProse(display) || !display.activities.isEmpty() || !display.timeline.isEmpty()
        || !display.statusSteps.isEmpty() || !display.questions.isEmpty() || !display.mermaidDiagrams.isEmpty()
        || display.hasDesignBrief() || display.hasReport();
}

// A rough measure of how much a display holds, used to keep a poorer parse from replacing a richer
// one. Three activities and a visible summary give 3 + 4 = 7, while five activities alone give 5.
// Blank thinking blocks are counted too, which is why _store() looks at prose separately.
qint64 AiMessageDisplayCache::substanceScore(const ParsedAiChatDisplay &display)
{
    qint64 score = display.thinkingBlocks.size();
    if (!display.openThinking.trimmed().isEmpty())
        ++score;
    score += display.activities.size() + display.timeline.size() + display.statusSteps.size()
        + display.questions.size() + display.mermaidDiagrams.size();
    if (display.hasVisibleSummary())
        score += 4;
    if (display.hasDesignBrief())
        score += 2;
    if (display.hasReport())
        score += 2;
    return score;
}

// Joins message id, text hash and baselines signature with colons; removeMessage() depends on the
// id coming first. The existing files and the project type are not part of the key, so requests
// differing only in those share one parse.
QString AiMessageDisplayCache::inFlightKey(const QString &messageId, const QString &text,
                                           const AiFileContents &fileBaselines)
{
    return messageId + QLatin1Char(':') + QString::number(qHash(text)) + QLatin1Char(':')
        + baselinesSignature(fileBaselines);
}

// The counter gives each use its own rising number, and eviction goes by that number; the clock
// time is only recorded beside it.
void AiMessageDisplayCache::_touch(_CacheEntry &entry)
{
    entry.lastAccessAt = Clock::instance().nowMs();
    entry.accessOrder = ++_accessCounter;
}

// Looks up by message id and text; the baselines are ignored, so a stored display answers
// whichever baselines the caller has. A hit counts as a use. It may return a provisional shell,
// which peekParsed() refuses.
std::optional<ParsedAiChatDisplay> AiMessageDisplayCache::peek(const QString &messageId, const QString &text,
                                                               const AiFileContents &)
{
    const auto it = _entries.find(messageId);
    if (it == _entries.end())
        return std::nullopt;
    // A display sealed from the live stream stands for the message even when its text has since
    // changed, for example when it was stored in another form. The entry takes over the new text,
    // so the next lookup matches directly. A sealed entry with nothing to render is a miss.
    if (it->content != text) {
        if (!it->sealedFromLive || !hasRenderableBody(it->display))
            return std::nullopt;
        it->content = text;
    }
    _touch(*it);
    return it->display;
}

std::optional<ParsedAiChatDisplay> AiMessageDisplayCache::peekParsed(const QString &messageId, const QString &text,
                                                                     const AiFileContents &fileBaselines)
{
    if (const auto it = _entries.constFind(messageId); it != _entries.constEnd() && it->provisional)
        return std::nullopt;
    return peek(messageId, text, fileBaselines);
}

// Always returns a future, ready at once on a full hit. A provisional entry is not enough: the
// shell stays visible through peek() while the real parse is queued here.
QFuture<ParsedAiChatDisplay> AiMessageDisplayCache::resolve(const AiFileContents &existingFiles,
                                                            const AiFileContents &fileBaselines, bool highPriority,
                                                            const QString &messageId,
                                                            const std::optional<QString> &projectTypeId,
                                                            const QString &text)
{
    const quint64 asked = ++_askCounter;
    if (const auto hit = peek(messageId, text, fileBaselines); hit) {
        _CacheEntry &entry = _entries[messageId];
        if (!entry.provisional) {
            // Asking again makes this text the latest wanted, so an older text's parse that lands
            // later cannot replace it.
            entry.askedOrder = asked;
            return QtFuture::makeReadyFuture(*hit);
        }
    }

    const QString key = inFlightKey(messageId, text, fileBaselines);
    if (const auto pending = _inFlight.find(key); pending != _inFlight.end()) {
        // Joining a pending request renews its ask number. With text A asked as 5, B as 7 and A
        // again as 9, A's result is stored over B, since B's 7 is not above 9.
        pending->askedOrder = asked;
        return pending->future;
    }

    _offerMetaShell(messageId, text, asked);

    auto promise = std::make_shared<QPromise<ParsedAiChatDisplay>>();
    promise->start();
    QFuture<ParsedAiChatDisplay> future = promise->future();
    _inFlight.insert(key, _InFlight{promise, future, asked});
    // The seed generation is noted at asking time so that _finishParse() can tell whether a seed
    // came in between: noted as 0, one seed makes it 1, and 1 > 0 lets the seeded display win.
    _QueuedResolve request{key,           messageId,     text,    existingFiles,
                           fileBaselines, projectTypeId, promise, _seedGenerations.value(messageId),
                           asked};
    if (highPriority)
        _queue.prepend(std::move(request));
    else
        _queue.append(std::move(request));
    // Trimming comes before pumping and takes from the back. An appended request that finds
    // kMaxQueued others waiting is therefore the one dropped, and its future is returned already
    // failed; a prepended one pushes out the last instead.
    _trimQueue();
    _pump();
    return future;
}

// A provisional shell is enough to stop a prefetch, because peek() accepts it. The request goes to
// the front of the queue and its future is not kept.
void AiMessageDisplayCache::prefetch(const AiFileContents &existingFiles, const AiFileContents &fileBaselines,
                                     const QString &messageId, const std::optional<QString> &projectTypeId,
                                     const QString &text)
{
    if (text.trimmed().isEmpty() || peek(messageId, text, fileBaselines))
        return;
    if (_inFlight.contains(inFlightKey(messageId, text, fileBaselines)))
        return;
    resolve(existingFiles, fileBaselines, true, messageId, projectTypeId, text);
}

void AiMessageDisplayCache::_trimQueue()
{
    while (_queue.size() > kMaxQueued) {
        const _QueuedResolve request = _queue.takeLast();
        _dropQueued(request);
    }
}

// The promise is compared as well as the key: the key may meanwhile belong to a newer request,
// whose registration must stay. The erase comes before the failure so that a waiter asking again
// at once starts a new request instead of joining the failed one.
void AiMessageDisplayCache::_dropQueued(const _QueuedResolve &request)
{
    const auto it = _inFlight.find(request.key);
    if (it != _inFlight.end() && it->promise == request.completer)
        _inFlight.erase(it);
    _fail(request.completer, droppedResolveError());
}

void AiMessageDisplayCache::_pump()
{
    const int limit = _hydrateMode ? kMaxActiveParsesHydrating : kMaxActiveParses;
    while (_activeParses < limit && !_queue.isEmpty()) {
        _QueuedResolve request = _queue.takeFirst();
        // Counted before the coroutine is started, so the limit holds even if a parse finishes
        // straight away and pumps again from inside this loop.
        ++_activeParses;
        ParseRunner runner = _parseRunner ? _parseRunner : ParseRunner(&runAiChatDisplayParseForStream);
        spawn(_runParse(QPointer<AiMessageDisplayCache>(this), std::move(runner), std::move(request)),
              QStringLiteral("AiMessageDisplayCache.resolve"));
    }
}

// Takes the cache as a QPointer and everything else by value, since the cache may be destroyed
// during the await. The runner lives in the coroutine frame for the same span, which a lambda
// coroutine with captures needs.
QCoro::Task<void> AiMessageDisplayCache::_runParse(QPointer<AiMessageDisplayCache> cache, ParseRunner runner,
                                                   _QueuedResolve request)
{
    AiStreamDisplayParseRequest parse;
    parse.content = request.content;
    parse.existingFiles = request.existingFiles;
    parse.fileBaselines = request.fileBaselines;
    parse.projectTypeId = request.projectTypeId;
    parse.isStreaming = false;
    parse.slimForHistory = true;

    std::optional<ParsedAiChatDisplay> parsed;
    QString error;
    std::exception_ptr failure;
    try {
        QCoro::Task<AiStreamDisplayParseResult> running = runner(std::move(parse));
        AiStreamDisplayParseResult result = co_await std::move(running);
        parsed = std::move(result.display);
    } catch (...) {
        failure = std::current_exception();
        error = errorText(failure);
    }
    // From the await on, the cache may be gone, so this check must come before any use of it. Only
    // the static promise helpers are used on this path.
    if (!cache) {
        // The cache is gone; its waiters still get an answer.
        if (parsed)
            _complete(request.completer, *parsed);
        else
            _fail(request.completer, failure);
        co_return;
    }
    if (!parsed) {
        log(QStringLiteral("AiMessageDisplayCache.resolve: ") + errorWithStack(error));
        const auto it = cache->_inFlight.find(request.key);
        if (it != cache->_inFlight.end() && it->promise == request.completer)
            cache->_inFlight.erase(it);
        _fail(request.completer, failure);
    } else {
        cache->_finishParse(request, parsed, QString());
    }
    // The slot is given back on success and failure alike, after the answer; without this the
    // count would stay up and the queue would stall at the limit.
    --cache->_activeParses;
    cache->_pump();
}

// Decides what a finished parse may do: yield to a later seed, answer only its own waiters, or be
// stored. The registration is erased first, so a waiter that asks again does not find a finished
// request.
void AiMessageDisplayCache::_finishParse(const _QueuedResolve &request, const std::optional<ParsedAiChatDisplay> &parsed,
                                         const QString &)
{
    // The number in the registration may be higher than the one in the request, because later
    // callers who joined raised it.
    quint64 asked = request.askedOrder;
    const auto it = _inFlight.find(request.key);
    if (it != _inFlight.end() && it->promise == request.completer) {
        asked = it->askedOrder;
        _inFlight.erase(it);
    }
    // A seed since the request was made stands for the live display: it wins.
    if (_seedGenerations.value(request.messageId) > request.seedGeneration) {
        _complete(request.completer, peek(request.messageId, request.content).value_or(*parsed));
        return;
    }
    // The parse of a text the message held before, landing after its newer
    // text was stored, answers its own waiters only: stored, it would put
    // the old text back under the message and the newer one would be
    // missed.
    if (const auto entry = _entries.constFind(request.messageId);
        entry != _entries.constEnd() && entry->content != request.content && entry->askedOrder > asked) {
        _complete(request.completer, *parsed);
        return;
    }
    _store(*parsed, request.fileBaselines, request.messageId, request.content, asked);
    // Read back after storing, because _store() may have merged the parse or kept the richer old
    // display. Waiters then get the same display the cache shows; the bare parse is the fallback.
    const ParsedAiChatDisplay value = peek(request.messageId, request.content).value_or(*parsed);
    _scheduleNotify(request.messageId);
    _complete(request.completer, value);
}

// Stores a display unless the entry already there is better. A full parse replaces a provisional
// entry without comparison; in the other cases the seal, the scores and the prose decide.
void AiMessageDisplayCache::_store(const ParsedAiChatDisplay &display, const AiFileContents &,
                                   const QString &messageId, const QString &text, quint64 askedOrder,
                                   bool provisional, bool sealedFromLive)
{
    bool wasSealed = false;
    if (const auto it = _entries.find(messageId); it != _entries.end()) {
        _CacheEntry &entry = *it;
        wasSealed = entry.sealedFromLive;
        if (!entry.provisional || provisional) {
            // A later parse never replaces a sealed display outright; it only fills in what the
            // live one lacks.
            if (entry.sealedFromLive && !sealedFromLive) {
                entry.content = text;
                entry.askedOrder = askedOrder;
                entry.display = mergeHistoryParseIntoSealed(display, entry.display);
                _touch(entry);
                _scheduleNotify(messageId);
                return;
            }
            const qint64 newScore = substanceScore(display);
            const qint64 oldScore = substanceScore(entry.display);
            const bool newProse = hasVisibleProse(display);
            const bool oldProse = hasVisibleProse(entry.display);
            if (entry.content == text) {
                // For the same text, a display without prose never replaces one with prose. A
                // lower score is accepted only when it brings the first prose: old 5 without prose
                // gives way to new 4 with a summary, but old 7 with a summary stays against new 6.
                if ((oldProse && !newProse) || (newScore < oldScore && (oldProse || !newProse))) {
                    _touch(entry);
                    return;
                }
            } else if (newScore < oldScore && hasRenderableBody(entry.display) && !newProse) {
                // The text changed but its display is poorer and has no prose, so the old display
                // stays and is bound to the new text, letting lookups for that text hit.
                entry.content = text;
                entry.askedOrder = askedOrder;
                _touch(entry);
                return;
            }
        }
    }
    _CacheEntry entry;
    entry.content = text;
    entry.display = display;
    // seed() can put the seal on a provisional entry it keeps. The full parse that replaces such
    // an entry carries the seal on, so the entries that follow are still merged.
    entry.sealedFromLive = sealedFromLive || wasSealed;
    entry.provisional = provisional;
    entry.askedOrder = askedOrder;
    _touch(entry);
    _entries.insert(messageId, std::move(entry));
    _evict();
}

// Runs after an insert. The entry just stored has the highest use number and sorts last, so the
// surplus is taken from those unused the longest.
void AiMessageDisplayCache::_evict()
{
    if (_entries.size() <= kMaxEntries)
        return;
    // By the order of use, not by the clock: a clock set back would make
    // the entry just stored the oldest, and it would be dropped as it lands.
    QList<std::pair<quint64, QString>> order;
    order.reserve(_entries.size());
    for (auto it = _entries.cbegin(); it != _entries.cend(); ++it)
        order.append({it->accessOrder, it.key()});
    std::sort(order.begin(), order.end());
    const qsizetype surplus = _entries.size() - kMaxEntries;
    for (qsizetype i = 0; i < surplus; ++i)
        _entries.remove(order.at(i).second);
}

// Stores the display the user saw live. The generation rises even if the stored display is kept,
// so parses asked for earlier answer with the cache's entry and do not overwrite it. Blank text is
// ignored.
void AiMessageDisplayCache::seed(const ParsedAiChatDisplay &display, const QString &messageId, const QString &text,
                                 const AiFileContents &fileBaselines)
{
    if (text.trimmed().isEmpty())
        return;
    ++_seedGenerations[messageId];
    const auto it = _entries.find(messageId);
    // The same text with an equal score and no new prose does not replace the entry; it only gains
    // the seal.
    const bool replaces = it == _entries.end() || it->content != text
        || substanceScore(it->display) < substanceScore(display)
        || (hasVisibleProse(display) && !hasVisibleProse(it->display));
    if (replaces) {
        for (qsizetype i = 0; i < _queue.size();) {
            if (_queue.at(i).messageId != messageId) {
                ++i;
                continue;
            }
            // Its key stays in flight: a later resolve gets this answer.
            const _QueuedResolve request = _queue.takeAt(i);
            _complete(request.completer, display);
        }
        // A fresh ask number ranks the seed above every request made so far.
        _store(display, fileBaselines, messageId, text, ++_askCounter, false, true);
    } else {
        it->sealedFromLive = true;
        _touch(*it);
    }
    _scheduleNotify(messageId);
}

// Forgets a message, fails its queued requests and tells listeners before returning. A parse
// already running keeps its own promise and still answers its waiters.
void AiMessageDisplayCache::removeMessage(const QString &messageId)
{
    _entries.remove(messageId);
    _seedGenerations.remove(messageId);
    for (qsizetype i = 0; i < _queue.size();) {
        if (_queue.at(i).messageId == messageId)
            _dropQueued(_queue.takeAt(i));
        else
            ++i;
    }
    // The colon ends the id, so removing "m1" does not touch the keys of "m10".
    const QString prefix = messageId + QLatin1Char(':');
    for (auto it = _inFlight.begin(); it != _inFlight.end();) {
        if (it.key().startsWith(prefix))
            it = _inFlight.erase(it);
        else
            ++it;
    }
    _changedIds.insert(messageId);
    _announce();
}

void AiMessageDisplayCache::clear()
{
    if (_entries.isEmpty() && _inFlight.isEmpty() && _queue.isEmpty() && _seedGenerations.isEmpty())
        return;
    // The queue is moved out and the maps emptied before any waiter is failed, so a request made
    // in reaction lands in the new state and is not wiped. The count of active parses is left
    // alone, since running ones will still lower it.
    const QList<_QueuedResolve> queued = std::exchange(_queue, {});
    _entries.clear();
    _inFlight.clear();
    _seedGenerations.clear();
    for (const _QueuedResolve &request : queued)
        _fail(request.completer, droppedResolveError());
    _allChanged = true;
    _announce();
}

void AiMessageDisplayCache::setHydrateMode(bool hydrate)
{
    if (_hydrateMode == hydrate)
        return;
    _hydrateMode = hydrate;
    // Turning it on lets running parses finish; turning it off starts more.
    if (!hydrate)
        _pump();
}

// Keeps the first two queued requests and gives up the rest. Those whose message has an entry are
// answered with its display, a provisional one included; the others fail. Their keys are removed,
// so a later resolve() queues them anew.
void AiMessageDisplayCache::deprioritizeQueuedParses()
{
    if (_queue.size() < 3)
        return;
    const QList<_QueuedResolve> dropped = _queue.mid(2);
    _queue.resize(2);
    for (const _QueuedResolve &request : dropped) {
        const auto it = _inFlight.find(request.key);
        if (it != _inFlight.end() && it->promise == request.completer)
            _inFlight.erase(it);
        const auto entry = _entries.constFind(request.messageId);
        if (entry != _entries.constEnd())
            _complete(request.completer, entry->display);
        else
            _fail(request.completer, droppedResolveError());
    }
}

// Meant to be asked from inside a listener. Outside an announcement there is no id set to judge
// by, so the answer is true.
bool AiMessageDisplayCache::noticeConcerns(const QString &messageId) const
{
    return !_announcedIds || _announcedAll || _announcedIds->contains(messageId);
}

void AiMessageDisplayCache::_announce()
{
    // Emptied before listeners run, so changes they make collect for the next notice. The member
    // points at this local set only while they are being called; putting the outer values back
    // afterwards keeps nested announcements right and leaves no dangling pointer.
    const QSet<QString> ids = std::exchange(_changedIds, {});
    const bool all = std::exchange(_allChanged, false);
    // A listener may change the cache again and be told at once.
    const QSet<QString> *outerIds = std::exchange(_announcedIds, &ids);
    const bool outerAll = std::exchange(_announcedAll, all);
    notifyListeners();
    _announcedIds = outerIds;
    _announcedAll = outerAll;
}

// Gathers changes made before control returns to the event loop into one notice: three stores in a
// row give a single announcement with up to three ids. With this object as context, a pending call
// is discarded if the cache is destroyed.
void AiMessageDisplayCache::_scheduleNotify(const QString &messageId)
{
    _changedIds.insert(messageId);
    if (_notifyScheduled)
        return;
    _notifyScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before announcing, so a change made by a listener can schedule another
            // notice.
            _notifyScheduled = false;
            _announce();
        },
        Qt::QueuedConnection);
}

// Gives a long or process-heavy message something to show while its parse waits. Short plain texts
// are skipped, as are texts with a full entry already and shells with nothing to render.
void AiMessageDisplayCache::_offerMetaShell(const QString &messageId, const QString &text, quint64 askedOrder)
{
    if (text.size() <= kShellTextThreshold && !looksLikeProcessLog(text))
        return;
    if (const auto it = _entries.constFind(messageId);
        it != _entries.constEnd() && it->content == text && !it->provisional)
        return;
    const ParsedAiChatDisplay shell = metaDisplayFromContent(text);
    if (!hasRenderableBody(shell))
        return;
    _store(shell, {}, messageId, text, askedOrder, true);
    _scheduleNotify(messageId);
}

bool AiMessageDisplayCache::looksLikeProcessLog(const QString &text)
{
    if (text.isEmpty())
        return false;
    const QString sample = AiChatHistorySlimHelper::sampleForMetaScan(text);
    for (const char *needle : {"orvane-file", "orvane-thinking", "orvane-activity", "orvane-command", "```thinking"}) {
        if (sample.contains(QLatin1String(needle)))
            return true;
    }
    return false;
}

// Builds the shell from a sample of the text using pattern searches only. The two thinking counts
// cannot overlap, because the plain form needs its tag directly after the backticks.
ParsedAiChatDisplay AiMessageDisplayCache::metaDisplayFromContent(const QString &text)
{
    const QString sample = AiChatHistorySlimHelper::sampleForMetaScan(text);
    qint64 thinkingCount = sample.count(QLatin1String("```orvane-thinking"));
    for (auto it = cachePlainThinkingFence().globalMatch(sample); it.hasNext(); it.next())
        ++thinkingCount;

    AiActivityItemList diffs;
    QSet<QString> seen;
    // One gate for both passes below: it applies the shared cap and admits a path once, trimmed.
    // Blocks with a diff body go first, so a file found by both patterns keeps its preview instead
    // of an empty diff.
    const auto admit = [&](const QString &rawPath) -> std::optional<QString> {
        const QString path = rawPath.trimmed();
        if (diffs.size() >= kShellMaxFileDiffs || path.isEmpty() || seen.contains(path)
            || !ProjectDiskSyncHelper::shouldIncludeInCloudSync(path))
            return std::nullopt;
        seen.insert(path);
        return path;
    };
    for (auto it = cacheSynthesizedFileFence().globalMatch(sample); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        if (const auto path = admit(match.captured(1)))
            diffs.append(AiActivityItem::ofFileDiff(shellFileDiffFromBody(*path, match.captured(2))));
    }
    for (auto it = cacheFilePathAttr().globalMatch(sample); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        if (const auto path = admit(match.captured(1)))
            diffs.append(AiActivityItem::ofFileDiff(shellEmptyFileDiff(*path)));
    }

    ParsedAiChatDisplay shell;
    if (thinkingCount == 1) {
        shell.timeline.append(makeTimelineItem(AiChatTimelineThinking{QStringLiteral("Thought"), std::nullopt, false}));
    } else if (thinkingCount > 1) {
        shell.timeline.append(makeTimelineItem(AiChatTimelineThinking{
            QString::number(thinkingCount) + QStringLiteral(" thinking steps"), std::nullopt, false}));
    }
    if (!diffs.isEmpty())
        shell.timeline.append(makeTimelineItem(AiChatTimelineActivities{diffs}));
    // The label above gives the full count, while the blank placeholders stop at
    // kShellMaxThinkingBlocks.
    for (qint64 i = 0; i < std::min<qint64>(thinkingCount, kShellMaxThinkingBlocks); ++i)
        shell.thinkingBlocks.append(QString());
    shell.hasFileDiffActivity = !diffs.isEmpty();
    shell.uniqueFileDiffCount = diffs.size();
    return shell;
}

// Combines a later parse with the sealed live display. Most lists are taken whole from the sealed
// side unless empty there, not mixed item by item; activities are merged from both.
ParsedAiChatDisplay AiMessageDisplayCache::mergeHistoryParseIntoSealed(const ParsedAiChatDisplay &history,
                                                                       const ParsedAiChatDisplay &sealed)
{
    ParsedAiChatDisplay merged;
    merged.questions = !sealed.questions.isEmpty() ? sealed.questions : history.questions;
    merged.thinkingBlocks = !sealed.thinkingBlocks.isEmpty() ? sealed.thinkingBlocks : history.thinkingBlocks;
    merged.statusSteps = !sealed.statusSteps.isEmpty() ? sealed.statusSteps : history.statusSteps;
    merged.mermaidDiagrams = !sealed.mermaidDiagrams.isEmpty() ? sealed.mermaidDiagrams : history.mermaidDiagrams;
    merged.timeline = AiCursorFileDiffHelper::dedupeTimelineFileDiffs(!sealed.timeline.isEmpty() ? sealed.timeline
                                                                                                 : history.timeline);
    merged.activities = AiStreamActivitySealHelper::mergeActivities(history.activities, sealed.activities);
    qint64 unique = AiCursorFileDiffHelper::uniqueUserVisibleFileDiffCount(merged.activities);
    // When the merged activities show no file diff, the count falls back to the stored ones: 0
    // merged with 2 sealed gives 2, and with 0 sealed the history's count is used.
    if (unique < 1)
        unique = sealed.uniqueFileDiffCount >= 1 ? sealed.uniqueFileDiffCount : history.uniqueFileDiffCount;
    merged.uniqueFileDiffCount = unique;
    merged.hasFileDiffActivity = sealed.hasFileDiffActivity || history.hasFileDiffActivity;
    merged.hasArtifacts = sealed.hasArtifacts || history.hasArtifacts;
    merged.designBrief = sealed.designBrief ? sealed.designBrief : history.designBrief;
    merged.report = sealed.report ? sealed.report : history.report;

    // A synthetic "what changed" fallback is never kept.
    QString summary = sanitizedRecap(sealed.summaryText);
    if (summary.isEmpty() || AiCursorWhatChangedHelper::isSyntheticFallback(summary)) {
        const QString fromHistory = sanitizedRecap(history.summaryText);
        summary = !fromHistory.isEmpty() && !AiCursorWhatChangedHelper::isSyntheticFallback(fromHistory) ? fromHistory
                                                                                                          : QString();
    }
    merged.summaryText = summary;
    // The merged display stands for a finished message, so no open thinking or streaming state is
    // carried over from the live side.
    merged.openThinking.clear();
    merged.streamingStatusLabel.clear();
    merged.isThinkingOpen = false;
    merged.isStreaming = false;
    return merged;
}

} // namespace orvane
