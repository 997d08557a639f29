/*
 * Keeps one file's AI diff current and carries out accepting or rejecting every AI change. After
 * mount(), each change signal from the session or the assistant reaches rebuild(), which hashes
 * the inputs and schedules a debounced _recompute() only when the hash differs. That picks the two
 * texts, resolves them inline or on a worker, and hands the result to _applyResolvedDiff(), which
 * stores it and calls rebuild() again; an unchanged hash ends the cycle there. m_generation lets
 * only the newest worker result through. The accept and reject coroutines hold their own
 * references to the session, so they finish their work even when this object is deleted while they
 * wait.
 */
#include "app/ide/diff/editor_diff_review_state.h"

#include "app/ai/model/diff_baseline_helper.h"
#include "app/core/after_frame.h"
#include "app/core/change_notifier.h"
#include "app/core/log.h"
#include "app/core/path_confinement.h"
#include "app/core/spawn.h"
#include "app/ide/diff/editor_diff_review_resolver.h"
#include "app/ide/diff/editor_diff_review_services.h"
#include "app/ide/session/controller_ide_session.h"
#include "app/platform/background_isolate_helper.h"
#include "app/platform/cloud_workspace_helper.h"

#include <QHash>
#include <QPointer>

#include <exception>

namespace orvane {

namespace {

// An absent text stays absent here, so that it is not mistaken for an empty one.
std::optional<size_t> editorDiffReviewHashOf(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    return size_t(qHash(*text));
}

// Present hashes become odd numbers and an absent one becomes 0, so the two never meet: a hash of
// 0 gives 1, a hash of 5 gives 11. The doubling may wrap, which is defined for size_t and still
// leaves an odd number.
size_t editorDiffReviewOptionalSeed(const std::optional<size_t> &hash)
{
    return hash ? *hash * 2 + 1 : 0;
}

// A path the review writes or deletes stays inside its root: a local root
// resolves it on disk, a cloud root takes only plainly relative paths.
bool editorDiffReviewPathConfined(const QString &root, const QString &path)
{
    if (CloudWorkspaceHelper::isVirtualRoot(root))
        return PathConfinement::isPlainRelative(path);
    return PathConfinement::resolveWriteTarget(root, path).has_value();
}

} // namespace

// The path is normalized once, here; rejectAll() later compares it as plain text with the keys of
// the session's baselines.
EditorDiffReviewState::EditorDiffReviewState(QString path, ControllerIdeSession &session,
                                             EditorDiffReviewServices &services, QObject *parent)
    : QObject(parent), m_path(ControllerIdeSession::normalizePath(path)), m_session(session), m_services(services)
{
}

EditorDiffReviewState::~EditorDiffReviewState()
{
    m_mounted = false;
    m_recomputeTimer.cancel();
    m_streamingTimer.cancel();
}

QString EditorDiffReviewState::restoreErrorText(const QString &path)
{
    return QStringLiteral("Could not restore ") + path + QStringLiteral(".");
}

void EditorDiffReviewState::mount()
{
    // A second call must not connect the signals again, or each change would run rebuild() twice.
    if (m_mounted)
        return;
    m_mounted = true;
    connect(&m_session, &ChangeNotifier::changed, this, &EditorDiffReviewState::rebuild);
    if (ChangeNotifier *assistant = m_services.assistantChanges())
        connect(assistant, &ChangeNotifier::changed, this, &EditorDiffReviewState::rebuild);
    // The first diff skips the debounce. The first rebuild() still finds m_inputsHash empty, which
    // differs from any hash, and so schedules one more pass.
    _recompute();
    rebuild();
}

void EditorDiffReviewState::rebuild()
{
    if (!m_mounted)
        return;
    Clock &clock = Clock::instance();
    const qint64 sinceChange = clock.nowMs() - m_lastChangeMs;
    m_streamingRecent = sinceChange < kStreamingRecentMs && m_services.assistantIsStreaming();
    const qint64 remaining = kStreamingRecentMs - sinceChange;
    // One timer at a time ends the streaming state without any further signal. If the text changed
    // 2000 ms ago, it fires in 3000 ms. If the text changed again meanwhile, the rebuild it
    // triggers arms a new timer for the rest, which is why the handle is reset first.
    if (m_streamingRecent && remaining > 0 && !m_streamingTimer.isActive()) {
        m_streamingTimer = clock.singleShot(remaining, this, [this] {
            m_streamingTimer = TimerHandle();
            rebuild();
        });
    }

    // m_baseline comes from the last applied diff, so a file whose baseline is empty is visible
    // only through the first two conditions.
    m_visible = m_session.hasPendingAiDiffReview(m_path) || m_session.aiDiffReviewDisplayForPath(m_path).has_value()
                || !m_baseline.isEmpty();

    // The file is not read from disk here; the session's two revision numbers enter the hash
    // instead. m_streamingRecent is part of it so that the start and the end of streaming each
    // cause a recompute.
    const size_t inputs = qHashMulti(0, editorDiffReviewOptionalSeed(
                                            editorDiffReviewHashOf(m_session.aiDiffBaselineForPath(m_path))),
                                     editorDiffReviewOptionalSeed(
                                         editorDiffReviewHashOf(m_session.editedContentForPath(m_path))),
                                     m_session.diskRevision(), m_session.seedRevision(),
                                     qHash(m_services.assistantContentForPath(m_path)), m_streamingRecent);
    if (m_inputsHash != inputs) {
        m_inputsHash = inputs;
        _scheduleRecompute();
    }
    // Sent on every pass, even when nothing differs, so a receiver has to cope with repeated
    // signals.
    emit changed();
}

void EditorDiffReviewState::_scheduleRecompute()
{
    // Each call restarts the wait: with changes at 0, 100 and 200 ms the recompute runs once, at
    // 450 ms.
    m_recomputeTimer.cancel();
    m_recomputeTimer = Clock::instance().singleShot(kRecomputeDebounceMs, this, [this] {
        if (m_mounted)
            _recompute();
    });
}

// Unsaved editor text wins over the disk. No project root and an unreadable file both give an
// empty text, the same as an empty file.
QString EditorDiffReviewState::_currentText() const
{
    if (const std::optional<QString> edited = m_session.editedContentForPath(m_path))
        return *edited;
    const std::optional<QString> &root = m_session.projectRoot();
    if (!root)
        return {};
    return m_services.readFileSync(*root, m_path).value_or(QString());
}

// With baseline "a", a current text "c" is shown whatever the assistant holds; a current text "a"
// gives way to the assistant's "b". An empty assistant text means it holds none and is not picked.
QString EditorDiffReviewState::_reviewNewText(const QString &baseline, const QString &current) const
{
    if (current != baseline)
        return current;
    // The AI's change has not reached the editor or the disk yet.
    const QString assistant = m_services.assistantContentForPath(m_path);
    if (!assistant.isEmpty() && assistant != baseline)
        return assistant;
    return current;
}

void EditorDiffReviewState::_recompute()
{
    // Every pass, inline or not, outdates a worker's result still on its way.
    ++m_generation;
    if (m_services.projectIsOpen() && !m_session.hasPendingAiDiffReview(m_path)) {
        // The baseline went elsewhere (a chat card accepted it): the file
        // opens as a plain editor again.
        afterFrame(this, [this] {
            // The review may have been closed before the frame ends, so the check is repeated;
            // otherwise a file the user has left would be opened again.
            if (!m_mounted || !m_session.isDiffReviewOpen(m_path))
                return;
            m_session.clearDiffReview(m_path);
            m_session.clearAiDiffReviewDisplayPair(m_path);
            m_session.openFile(m_path);
        });
        return;
    }
    const std::optional<QString> sessionBaseline = m_session.aiDiffBaselineForPath(m_path);
    // The diff treats a missing baseline as empty text, while input.sessionBaseline below keeps
    // the difference.
    const QString baseline = sessionBaseline.value_or(QString());
    const QString current = _currentText();
    const QString newText = _reviewNewText(baseline, current);

    const size_t pair = qHashMulti(0, baseline, newText);
    if (m_pairHash != pair) {
        // The first pair is only recorded. Counting it as a change would make a review opened
        // during a stream look freshly written.
        if (m_pairHash)
            m_lastChangeMs = Clock::instance().nowMs();
        m_pairHash = pair;
    }

    EditorDiffReviewInput input;
    input.baseline = baseline;
    input.newText = newText;
    if (const auto display = m_session.aiDiffReviewDisplayForPath(m_path)) {
        input.pairBefore = display->before;
        input.pairAfter = display->after;
        input.pairChangeCount = display->changedLineCount;
    }
    input.syncedCleanContent = m_session.syncedCleanContentForPath(m_path);
    input.sessionBaseline = sessionBaseline;

    if (BackgroundIsolateHelper::instance().shouldOffload(input.payload())) {
        // Copied now, because m_generation moves on with each later pass; the worker's result is
        // compared with this number when it returns.
        const int generation = m_generation;
        spawn(_runAsyncResolve(std::move(input), generation, current), QStringLiteral("EditorDiffReviewState.recompute"));
        return;
    }
    _applyResolvedDiff(EditorDiffReviewResolver::resolve(input), current);
}

QCoro::Task<void> EditorDiffReviewState::_runAsyncResolve(EditorDiffReviewInput input, int generation,
                                                          QString current)
{
    // This object can be deleted during the wait, so members are reached only through the guarded
    // pointer afterwards. The parameters are taken by value and live in the coroutine.
    QPointer<EditorDiffReviewState> self(this);
    auto resolving = EditorDiffReviewResolver::resolveAsync(std::move(input));
    const EditorDiffReviewResolved resolved = co_await std::move(resolving);
    // A newer recompute, or a bar that is gone, drops this result.
    if (!self || !self->m_mounted || self->m_generation != generation)
        co_return;
    self->_applyResolvedDiff(resolved, current);
}

void EditorDiffReviewState::_applyResolvedDiff(const EditorDiffReviewResolved &resolved, const QString &current)
{
    // The AI's change is expected shortly: look again.
    if (resolved.diff.lines.isEmpty() && m_services.assistantIsStreaming() && current == resolved.baseline)
        _scheduleRecompute();
    if (!m_mounted)
        return;
    m_baseline = resolved.baseline;
    m_after = resolved.after;
    m_diff = resolved.diff;
    // Visibility depends on the baseline just stored, so it is worked out again, and the signal is
    // sent from there.
    rebuild();
}

QCoro::Task<void> EditorDiffReviewState::acceptAll()
{
    QPointer<EditorDiffReviewState> self(this);
    ControllerIdeSession &session = m_session;
    m_busy = true;
    emit changed();
    // Taken before the wait: a baseline recorded while the saves are flushed is not in this list
    // and is not dismissed by the loop below.
    const QStringList paths = session.aiDiffBaselinesSnapshot().keys();
    try {
        auto flushing = session.flushPendingDiskSaves();
        co_await std::move(flushing);
    } catch (const std::exception &error) {
        // The files keep their text either way; an unsaved one stays dirty.
        log(QStringLiteral("EditorDiffReviewState.acceptAll: ") + QString::fromUtf8(error.what()));
    }
    for (const QString &path : paths)
        session.dismissAiDiff(path);
    session.clearAllDiffReviews();
    // The session's work above is complete either way; only the busy flag and the signal need the
    // object.
    if (!self)
        co_return;
    self->m_busy = false;
    emit self->changed();
}

// Text counts as the user's own when it matches neither the baseline nor what the assistant holds.
// With baseline "a" and assistant "b", the text "b" is the AI's and "c" is the user's. When the
// assistant holds nothing, every text other than the baseline counts as edited.
bool EditorDiffReviewState::_hasManualEdits(const QString &path, const QString &baseline) const
{
    QString text;
    if (path == m_path) {
        text = m_after;
    } else if (const std::optional<QString> edited = m_session.editedContentForPath(path)) {
        text = *edited;
    } else if (const std::optional<QString> &root = m_session.projectRoot()) {
        text = m_services.readFileSync(*root, path).value_or(QString());
    }
    if (text == baseline)
        return false;
    const QString assistant = m_services.assistantContentForPath(path);
    return assistant.isEmpty() || assistant != text;
}

QCoro::Task<void> EditorDiffReviewState::rejectAll()
{
    QPointer<EditorDiffReviewState> self(this);
    ControllerIdeSession &session = m_session;
    EditorDiffReviewServices &services = m_services;
    const QString reviewed = m_path;
    m_busy = true;
    m_errors.clear();
    emit changed();

    // A copy, since each restore dismisses its entry in the session while the loop is still
    // running.
    const QMap<QString, QString> baselines = session.aiDiffBaselinesSnapshot();
    QStringList order;
    for (auto it = baselines.cbegin(); it != baselines.cend(); ++it)
        if (it.key() != reviewed)
            order.append(it.key());
    // The reviewed file goes last: of a, b and c with b under review the order is a, c, b. Its
    // restore is the one that marks the disk listing stale, which then happens after the other
    // files were handled.
    if (baselines.contains(reviewed))
        order.append(reviewed);

    // Asked once, before anything is restored, so that a refusal keeps
    // every file as it is.
    QStringList edited;
    for (const QString &path : order)
        if (_hasManualEdits(path, baselines.value(path)))
            edited.append(path);
    if (!edited.isEmpty()) {
        auto asking = services.confirmDiscardManualEdits(edited);
        const bool confirmed = co_await std::move(asking);
        if (!confirmed) {
            if (self) {
                self->m_busy = false;
                emit self->changed();
            }
            co_return;
        }
    }

    QStringList errors;
    // Files are restored one after another, and a failure is noted without stopping the rest.
    // Nothing in the loop touches a member, so it runs on without the object.
    for (const QString &path : order) {
        auto restoring = _restorePath(session, services, path, baselines.value(path), path == reviewed);
        const bool restored = co_await std::move(restoring);
        if (!restored)
            errors.append(restoreErrorText(path));
    }
    // Its errors are its own: the restore is done either way.
    auto refreshing = services.refreshVersionHistory();
    co_await std::move(refreshing);
    if (!self)
        co_return;
    self->m_errors = errors;
    self->m_busy = false;
    emit self->changed();
}

QCoro::Task<bool> EditorDiffReviewState::_restorePath(ControllerIdeSession &session,
                                                      EditorDiffReviewServices &services, QString path,
                                                      QString baseline, bool reviewedFile)
{
    // "" is also a baseline whose earlier text is unknown: only a file the
    // AI created goes away, and a placeholder is never written as content.
    const bool created = baseline.isEmpty() && services.aiCreatedFile(path);
    // This check and the next return before anything is changed, so the file keeps its baseline
    // and its review.
    if (!created && !DiffBaselineHelper::isUsableBaselineText(baseline)) {
        log(QStringLiteral("EditorDiffReviewState: no earlier text to restore for ") + path);
        co_return false;
    }
    const std::optional<QString> root = session.projectRoot();
    if (root && !editorDiffReviewPathConfined(*root, path)) {
        log(QStringLiteral("EditorDiffReviewState: refused to restore a path outside the project: ") + path);
        co_return false;
    }
    // Comes before the write, so that a queued save of the AI's text cannot land on top of the
    // restored one.
    session.clearPendingDiskSave(path, baseline);
    // Without a project root nothing is written; only the session's and the assistant's records
    // are put back.
    if (root) {
        session.suppressDiskWatchForPath(path);
        bool written = false;
        try {
            auto writing = created ? services.deleteFile(*root, path) : services.writeFile(*root, path, baseline);
            written = co_await std::move(writing);
        } catch (const std::exception &error) {
            log(QStringLiteral("EditorDiffReviewState: restoring ") + path + QStringLiteral(" failed: ")
                + QString::fromUtf8(error.what()));
        }
        // A refused or throwing write ends here, before the baseline is dismissed, so the file can
        // be rejected again.
        if (!written)
            co_return false;
        if (reviewedFile && created)
            session.notifyLocalDiskWrite(path);
        else
            session.markPathWrittenToDisk(path, baseline);
    }
    if (reviewedFile)
        services.invalidateDiskListing(root);
    // Without this the assistant would go on holding the rejected text, and _reviewNewText() would
    // offer it as the new side once the current text equals a baseline.
    services.updateFileContentLocal(baseline, path);
    session.dismissAiDiff(path);
    session.clearDiffReview(path);
    // Done last, when no other step needs the path's session records.
    if (reviewedFile && created)
        session.closeDeletedPath(path);
    co_return true;
}

void EditorDiffReviewState::closeReview()
{
    m_session.clearDiffReview(m_path);
}

} // namespace orvane
