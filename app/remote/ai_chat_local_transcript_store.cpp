/*
 * Keeps one JSON file per chat inside a folder per project and reads it back as a snapshot.
 * Debounced saves wait in m_debounce until their timer hands them to saveNow; saves, message
 * removals, id changes and chat removals then become steps in m_chains, run one at a time for a
 * chat while other chats may overlap. Whole-project removal works outside the chains and relies on
 * two guards that a write tests before it lands: the removed marks, which a new save clears, and
 * the epochs, which only grow. These members have no lock, so calls belong on one thread.
 */
#include "app/remote/ai_chat_local_transcript_store.h"

#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/core/file_jobs.h"
#include "app/core/log.h"
#include "app/core/path_confinement.h"
#include "app/core/spawn.h"
#include "app/platform/app_constant.h"
#include "app/platform/background_isolate_helper.h"
#include "app/platform/json_encoding.h"
#include "app/remote/ai_chat_transcript_restore_helper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QPromise>
#include <QUuid>

#include <qcoro/qcorofuture.h>

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane {

namespace {

// Carries everything the decode needs by value, so the worker function touches no member of the
// store.
struct TranscriptDecodeInput {
    QByteArray text;
    QString chatId;
    QString projectId;
};

QString homeFolder()
{
    // The first variable that is not blank wins; a value of spaces only counts as unset because of
    // the trim.
    for (const char *name : {"HOME", "USERPROFILE"}) {
        const QString value = qEnvironmentVariable(name).trimmed();
        if (!value.isEmpty())
            return value;
    }
    return QString();
}

// The shared temp folder is open to every user: the fallback is ours alone
// or not used at all.
bool trustedPrivateFolder(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    // EEXIST is accepted because an earlier run may have made the folder. That alone does not tell
    // who owns it, so the checks below run in both cases.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info {};
    // lstat describes a symbolic link itself instead of following it, so a link placed at this
    // path fails the S_ISDIR test even when it points to a proper folder.
    if (::lstat(native.constData(), &info) != 0)
        return false;
    // No permission bit may be set for group or others: mode 0700 & 077 gives 0 and passes, while
    // 0750 & 077 gives 050 and is refused.
    return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

} // namespace

AiChatLocalTranscriptStore &AiChatLocalTranscriptStore::instance()
{
    static AiChatLocalTranscriptStore store;
    return store;
}

AiChatLocalTranscriptStore::AiChatLocalTranscriptStore() = default;

// Saves still waiting are dropped here, not written. Await flushPending() first when they must
// reach the disk.
AiChatLocalTranscriptStore::~AiChatLocalTranscriptStore()
{
    for (auto &pending : m_debounce)
        pending.timer->cancel();
}

std::optional<QString> AiChatLocalTranscriptStore::rootFolder()
{
    const QString home = homeFolder();
    if (!home.isEmpty())
        return QDir::cleanPath(home + QStringLiteral("/.orvane/rezerer/transcripts"));
    // Used only without a home folder. The check runs again on each call, so a folder whose owner
    // or mode has changed since is refused from then on, and callers have to cope with having no
    // root.
    const QString fallback = QDir::cleanPath(QDir::tempPath() + QStringLiteral("/orvane_rezerer_transcripts"));
    if (!trustedPrivateFolder(fallback)) {
        log(QStringLiteral("AiChatLocalTranscriptStore: refusing the shared temporary folder ") + fallback);
        return std::nullopt;
    }
    return fallback;
}

QString AiChatLocalTranscriptStore::safeSegment(const QString &id)
{
    // Works character by character after trimming: " a/b:c " becomes "a_b_c". As "/" is replaced
    // too, one id can never span two path levels.
    QString out = id.trimmed();
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        const bool keep = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
                          u == u'.' || u == u'_' || u == u'-';
        if (!keep)
            c = u'_';
    }
    if (PathConfinement::isDotsOnly(out))
        return QStringLiteral("_");
    return out;
}

// Serves both as the key of the sets, chains and chat epochs and as the relative path of the file:
// project "p1" and chat "c1" give "p1/c1". Neither part can hold a "/", so the text before the
// slash is exactly the project's segment, which removeProject depends on.
QString AiChatLocalTranscriptStore::cacheKey(const QString &chatId, const QString &projectId)
{
    return safeSegment(projectId) + u'/' + safeSegment(chatId);
}

std::optional<QString> AiChatLocalTranscriptStore::transcriptPath(const QString &chatId, const QString &projectId)
{
    const auto root = rootFolder();
    if (!root)
        return std::nullopt;
    return PathConfinement::resolve(*root, cacheKey(chatId, projectId) + QStringLiteral(".json"));
}

std::optional<AiChatLocalTranscriptSnapshot>
AiChatLocalTranscriptStore::snapshotFromDecodedLocalTranscript(const QVariant &decoded, const QString &chatId,
                                                               const QString &projectId)
{
    if (decoded.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap object = decoded.toMap();
    const QString storedChatId = object.value(QStringLiteral("chatId")).toString();
    // Different ids can share a file name, as "a/b" and "a:b" both become "a_b", so a file that
    // names another chat is refused. A file without a stored chat id is accepted.
    if (!storedChatId.isEmpty() && storedChatId != chatId)
        return std::nullopt;
    const QVariant rawMessages = object.value(QStringLiteral("messages"));
    if (rawMessages.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    Snapshot snapshot;
    for (const QVariant &element : rawMessages.toList()) {
        if (element.typeId() != QMetaType::QVariantMap)
            continue;
        MessageModel message;
        // One entry that cannot be parsed costs only itself; the rest of the transcript still
        // loads.
        try {
            message = MessageModel::fromMap(element.toMap(), true);
        } catch (...) {
            continue;
        }
        if (message.uid.isEmpty() || message.isOverflowPart)
            continue;
        if (message.chatId.isEmpty())
            message.chatId = chatId;
        if (message.projectId.isEmpty())
            message.projectId = projectId;
        snapshot.messages.append(std::move(message));
    }
    // An empty result counts as no transcript at all, so a returned snapshot holds at least one
    // message.
    if (snapshot.messages.isEmpty())
        return std::nullopt;
    // Stable, so messages with equal createdAt keep the order they had in the file.
    std::stable_sort(snapshot.messages.begin(), snapshot.messages.end(),
                     [](const MessageModel &a, const MessageModel &b) { return a.createdAt < b.createdAt; });
    const QVariant answers = object.value(QStringLiteral("questionAnswers"));
    if (answers.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = answers.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            // Trimming serves only to test for blank entries; key and value are stored as they
            // were read.
            const QString key = it.key().trimmed();
            const QString value = it.value().toString().trimmed();
            if (!key.isEmpty() && !value.isEmpty())
                snapshot.questionAnswers.insert(it.key(), it.value().toString());
        }
    }
    return snapshot;
}

// Each call restarts the wait for the chat and replaces the list that was waiting, so a burst of
// calls ends in one write of the last list.
void AiChatLocalTranscriptStore::saveDebounced(const QString &chatId, const QList<MessageModel> &messages,
                                               const QString &projectId, const QuestionAnswers &questionAnswers)
{
    if (chatId.isEmpty() || projectId.isEmpty() || messages.isEmpty())
        return;
    cancelDebounce(chatId);
    PendingSave pending;
    pending.messages = messages;
    pending.messages.detach();
    pending.projectId = projectId;
    pending.questionAnswers = questionAnswers;
    pending.timer = std::make_shared<TimerHandle>(
        Clock::instance().singleShot(AppConstant::transcriptSaveDebounce.count(), this, [this, chatId] {
            auto it = m_debounce.find(chatId);
            if (it == m_debounce.end())
                return;
            // The entry is taken out before saveNow runs, so the cancelDebounce in there finds
            // nothing to cancel. The local copy also keeps the timer handle alive until this
            // callback ends.
            PendingSave fired = std::move(it.value());
            m_debounce.erase(it);
            spawn(saveNow(chatId, std::move(fired.messages), fired.projectId, std::move(fired.questionAnswers), true),
                  QStringLiteral("AiChatLocalTranscriptStore.saveNow"));
        }));
    m_debounce.insert(chatId, std::move(pending));
}

void AiChatLocalTranscriptStore::cancelDebounce(const QString &chatId)
{
    auto it = m_debounce.find(chatId);
    if (it == m_debounce.end())
        return;
    it->timer->cancel();
    m_debounce.erase(it);
}

QCoro::Task<void> AiChatLocalTranscriptStore::saveNow(QString chatId, QList<MessageModel> messages, QString projectId,
                                                      QuestionAnswers questionAnswers, bool preserveExisting)
{
    if (chatId.isEmpty() || projectId.isEmpty() || messages.isEmpty())
        co_return;
    // A save waiting for this chat is superseded by this one and must not run after it with an
    // older list.
    cancelDebounce(chatId);
    const QString key = cacheKey(chatId, projectId);
    // Saving again lifts the removed marks, so a chat or project can come back under the same id.
    // Writes queued before the removal stay blocked, since they carry the older epoch. For
    // example, one queued at chat epoch 0 is dropped once remove() has made it 1, while this
    // request records 1 and passes.
    m_removedChatKeys.remove(key);
    m_removedProjectIds.remove(projectId);
    WriteRequest request{chatId, projectId, std::move(messages), std::move(questionAnswers), preserveExisting,
                         m_chatEpochs.value(key), m_projectEpochs.value(projectId)};
    QFuture<void> done = enqueue(key, [this, request]() { return writeTranscript(request); });
    co_await done;
}

// Appends a step and starts a runner only if the chain has none, which keeps a single runner per
// key. The future finishes when the step has ended, whether it worked or threw.
QFuture<void> AiChatLocalTranscriptStore::enqueue(const QString &key, std::function<QCoro::Task<void>()> run)
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    Chain &chain = m_chains[key];
    chain.steps.push_back(Step{std::move(run), promise});
    if (!chain.running) {
        chain.running = true;
        // The chain reference is not used after this call, because the runner removes the entry
        // from m_chains once it has no steps left.
        spawn(runChainSteps(key), QStringLiteral("AiChatLocalTranscriptStore.chain"));
    }
    return future;
}

QCoro::Task<void> AiChatLocalTranscriptStore::runChainSteps(QString key)
{
    while (true) {
        // Looked up afresh on each round: other keys may be added or removed while a step is
        // awaited, which can invalidate an iterator into the hash.
        auto it = m_chains.find(key);
        if (it == m_chains.end() || it->steps.empty()) {
            m_chains.remove(key);
            co_return;
        }
        // The step stays in this frame until its task has ended. A coroutine lambda reads its
        // captures from the stored function object, so destroying that earlier would leave it with
        // dangling captures.
        Step step = std::move(it->steps.front());
        it->steps.pop_front();
        try {
            // An earlier step's failure never blocks the ones behind it.
            co_await step.run();
        } catch (...) {
            log(QStringLiteral("AiChatLocalTranscriptStore.saveNow: ") + errorText(std::current_exception()));
        }
        // Finishes after a failure as well; otherwise a caller awaiting the future would hang.
        // Callers therefore cannot learn from it whether the file was written.
        step.done->finish();
    }
}

// Both kinds of guard are needed: the marks stop writes while a chat or project is removed, the
// epochs stop older writes after a new save has cleared those marks.
bool AiChatLocalTranscriptStore::writeStillWanted(const WriteRequest &request) const
{
    const QString key = cacheKey(request.chatId, request.projectId);
    return !m_removedChatKeys.contains(key) && !m_removedProjectIds.contains(request.projectId) &&
           m_chatEpochs.value(key) == request.chatEpoch &&
           m_projectEpochs.value(request.projectId) == request.projectEpoch;
}

// Runs as part of a step of the chat's chain, so the file it merges with already holds the result
// of the steps before it. Failures while encoding or writing are logged here and do not reach the
// caller.
QCoro::Task<void> AiChatLocalTranscriptStore::writeTranscript(WriteRequest request)
{
    const QString key = cacheKey(request.chatId, request.projectId);
    QList<MessageModel> messages = request.messages;
    if (request.preserveExisting) {
        const auto stored = co_await loadAsync(request.chatId, request.projectId);
        if (stored && !stored->messages.isEmpty())
            messages = AiChatTranscriptRestoreHelper::mergePreservingHistory(stored->messages, messages);
    }
    QVariantList list;
    qint64 contentLength = 0;
    for (const auto &m : messages) {
        if (m.isOverflowPart)
            continue;
        list.append(m.toMap(true));
        contentLength += m.content.size();
    }
    // With nothing but overflow parts there is nothing to store, and a file already on disk stays
    // as it is.
    if (list.isEmpty())
        co_return;
    QVariantMap object{{QStringLiteral("version"), 1},
                       {QStringLiteral("chatId"), request.chatId},
                       {QStringLiteral("projectId"), request.projectId},
                       {QStringLiteral("updatedAt"),
                        Clock::instance().now().toUTC().toString(Qt::ISODateWithMs)},
                       {QStringLiteral("messages"), list}};
    if (!request.questionAnswers.isEmpty()) {
        QVariantMap answers;
        for (auto it = request.questionAnswers.cbegin(); it != request.questionAnswers.cend(); ++it)
            answers.insert(it.key(), it.value());
        object.insert(QStringLiteral("questionAnswers"), answers);
    }
    try {
        // The size is an estimate from the number of characters in the contents plus a fixed 256;
        // the exact JSON length is not known before encoding.
        BackgroundRunOptions options{256 + contentLength};
        const QByteArray json = co_await BackgroundIsolateHelper::instance().run(
            [](const QVariantMap &in) {
                return QJsonDocument(JsonEncoding::toJsonObject(in)).toJson(QJsonDocument::Compact);
            },
            object, options);
        // Tested after every awaited step: a removal meanwhile wins.
        if (!writeStillWanted(request))
            co_return;
        // From the test above to the rename nothing is awaited, so no removal on this thread can
        // slip in between. Adding a co_await here would call for another test after it.
        const auto path = transcriptPath(request.chatId, request.projectId);
        if (!path)
            throw std::runtime_error("No trusted transcript folder.");
        if (!QDir().mkpath(QFileInfo(*path).absolutePath()))
            throw std::runtime_error("Cannot create the transcript folder.");
        // The temporary file lies beside its target, so the rename stays within one folder and
        // readers see either the old file or the new one, never half of it. deleteChatFiles
        // recognises leftovers by this name pattern, so change both together.
        const QString temp =
            *path + u'.' + QString::number(Clock::instance().nowMs() * 1000) + QStringLiteral(".tmp");
        QFile file(temp);
        // A short write counts as a failure, and the flush brings buffered data out before the
        // file is renamed over the good copy.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(json) != json.size() ||
            !file.flush())
            throw std::runtime_error(("Cannot write " + temp).toStdString());
        file.close();
        std::error_code error;
        std::filesystem::rename(QFile::encodeName(temp).toStdString(), QFile::encodeName(*path).toStdString(),
                                error);
        if (error) {
            QFile::remove(temp);
            throw std::runtime_error("Rename failed: " + error.message());
        }
        markPresent(key, request.projectId);
    } catch (...) {
        log(QStringLiteral("AiChatLocalTranscriptStore.saveNow: ") + errorText(std::current_exception()));
    }
}

// Reads on the calling thread and decodes through the background helper. It does not enter the
// chat's chain itself, which lets chain steps await it without waiting for themselves.
QCoro::Task<std::optional<AiChatLocalTranscriptSnapshot>> AiChatLocalTranscriptStore::loadAsync(QString chatId,
                                                                                                QString projectId)
{
    if (chatId.isEmpty() || projectId.isEmpty())
        co_return std::nullopt;
    const QString key = cacheKey(chatId, projectId);
    try {
        const auto path = transcriptPath(chatId, projectId);
        if (!path || !QFileInfo::exists(*path)) {
            markAbsent(key);
            co_return std::nullopt;
        }
        QFile file(*path);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error(("Cannot read " + *path).toStdString());
        const QByteArray text = file.readAll();
        // Text of two characters or fewer, such as "{}", cannot hold a message and is treated as a
        // missing file.
        if (QString::fromUtf8(text).size() <= 2) {
            markAbsent(key);
            co_return std::nullopt;
        }
        // Named, not temporaries: GCC destroys aggregate temporaries of a
        // co_await expression twice.
        TranscriptDecodeInput input{text, chatId, projectId};
        BackgroundRunOptions options{text.size()};
        const auto snapshot = co_await BackgroundIsolateHelper::instance().run(
            [](const TranscriptDecodeInput &in) {
                return snapshotFromDecodedLocalTranscript(QJsonDocument::fromJson(in.text).toVariant(), in.chatId,
                                                          in.projectId);
            },
            std::move(input), options);
        if (!snapshot) {
            markAbsent(key);
            co_return std::nullopt;
        }
        markPresent(key, projectId);
        co_return snapshot;
    } catch (...) {
        // A failed read leaves m_present and m_absent alone, as it does not show whether a
        // transcript exists.
        log(QStringLiteral("AiChatLocalTranscriptStore.loadAsync: ") + errorText(std::current_exception()));
        co_return std::nullopt;
    }
}

// Answers from the two sets when it can and looks at the disk only for a key in neither. It judges
// by file size without parsing; a later loadAsync that finds no usable message moves the key to
// absent.
bool AiChatLocalTranscriptStore::exists(const QString &chatId, const QString &projectId)
{
    if (chatId.isEmpty() || projectId.isEmpty())
        return false;
    const QString key = cacheKey(chatId, projectId);
    if (m_present.contains(key))
        return true;
    if (m_absent.contains(key))
        return false;
    const auto path = transcriptPath(chatId, projectId);
    const QFileInfo info(path.value_or(QString()));
    if (path && info.isFile() && info.size() > 2) {
        m_present.insert(key);
        m_absent.remove(key);
        return true;
    }
    markAbsent(key);
    return false;
}

void AiChatLocalTranscriptStore::markPresent(const QString &key, const QString &projectId)
{
    // A load that was already running when the chat or project was removed must not make it look
    // present again.
    if (m_removedChatKeys.contains(key) || m_removedProjectIds.contains(projectId))
        return;
    m_present.insert(key);
    m_absent.remove(key);
}

// Together with markPresent this keeps a key out of one set when it enters the other.
void AiChatLocalTranscriptStore::markAbsent(const QString &key)
{
    m_absent.insert(key);
    m_present.remove(key);
}

QCoro::Task<void> AiChatLocalTranscriptStore::removeMessages(QString chatId, QSet<QString> messageIds,
                                                             QString projectId)
{
    if (chatId.isEmpty() || projectId.isEmpty() || messageIds.isEmpty())
        co_return;
    // A step of the chat's chain: it neither races a write in flight nor is
    // overtaken by a later save.
    QFuture<void> done = enqueue(cacheKey(chatId, projectId), [this, chatId, messageIds, projectId]() {
        return removeMessagesStep(chatId, messageIds, projectId);
    });
    co_await done;
}

QCoro::Task<void> AiChatLocalTranscriptStore::removeMessagesStep(QString chatId, QSet<QString> messageIds,
                                                                 QString projectId)
{
    // Calls loadAsync and writeTranscript directly. Awaiting a newly enqueued step of the same
    // chat from in here would never end, because the runner cannot reach it before this step is
    // done.
    const auto stored = co_await loadAsync(chatId, projectId);
    if (!stored)
        co_return;
    QList<MessageModel> kept;
    for (const auto &m : stored->messages) {
        if (!messageIds.contains(m.uid))
            kept.append(m);
    }
    // With no message left the chat is removed altogether. The deletion runs at once, since this
    // step already has its turn in the chain, and the raised epoch drops older saves queued behind
    // it.
    if (kept.isEmpty()) {
        cancelDebounce(chatId);
        markRemoved(chatId, projectId);
        deleteChatFiles(chatId, projectId);
        co_return;
    }
    if (kept.size() == stored->messages.size())
        co_return;
    const QString key = cacheKey(chatId, projectId);
    // preserveExisting is false because the list was built from the stored file; merging with that
    // file again could bring the removed messages back.
    WriteRequest request{chatId,       projectId, kept, stored->questionAnswers, false, m_chatEpochs.value(key),
                         m_projectEpochs.value(projectId)};
    co_await writeTranscript(std::move(request));
}

QCoro::Task<void> AiChatLocalTranscriptStore::retargetMessage(QString chatId, QString oldId, QString newId,
                                                              QString projectId)
{
    if (chatId.isEmpty() || projectId.isEmpty() || oldId.isEmpty() || newId.isEmpty() || oldId == newId)
        co_return;
    // A save waiting for its debounce would bring the old id back.
    if (auto pending = m_debounce.find(chatId); pending != m_debounce.end())
        AiChatTranscriptRestoreHelper::retargetMessageId(pending->messages, oldId, newId);
    QFuture<void> done = enqueue(cacheKey(chatId, projectId), [this, chatId, oldId, newId, projectId]() {
        return retargetMessageStep(chatId, oldId, newId, projectId);
    });
    co_await done;
}

QCoro::Task<void> AiChatLocalTranscriptStore::retargetMessageStep(QString chatId, QString oldId, QString newId,
                                                                  QString projectId)
{
    const auto stored = co_await loadAsync(chatId, projectId);
    if (!stored)
        co_return;
    QList<MessageModel> messages = stored->messages;
    // A false result means there is nothing to write, so the file is left untouched.
    if (!AiChatTranscriptRestoreHelper::retargetMessageId(messages, oldId, newId))
        co_return;
    const QString key = cacheKey(chatId, projectId);
    WriteRequest request{chatId,  projectId, messages, stored->questionAnswers, false, m_chatEpochs.value(key),
                         m_projectEpochs.value(projectId)};
    co_await writeTranscript(std::move(request));
}

// Only changes state in memory, which hides the chat from exists() and blocks its queued writes
// before the file itself is gone.
void AiChatLocalTranscriptStore::markRemoved(const QString &chatId, const QString &projectId)
{
    const QString key = cacheKey(chatId, projectId);
    m_removedChatKeys.insert(key);
    ++m_chatEpochs[key];
    markAbsent(key);
}

void AiChatLocalTranscriptStore::remove(const QString &chatId, const QString &projectId)
{
    if (chatId.isEmpty() || projectId.isEmpty())
        return;
    cancelDebounce(chatId);
    markRemoved(chatId, projectId);
    // The file work is a step of the chat's chain, after any write in flight.
    (void)enqueue(cacheKey(chatId, projectId), [this, chatId, projectId]() -> QCoro::Task<void> {
        deleteChatFiles(chatId, projectId);
        co_return;
    });
}

void AiChatLocalTranscriptStore::deleteChatFiles(const QString &chatId, const QString &projectId)
{
    try {
        const auto path = transcriptPath(chatId, projectId);
        if (!path)
            return;
        // A failed deletion throws past the sweep of temporary files below and ends in the log.
        if (QFileInfo::exists(*path) && !QFile::remove(*path))
            throw std::runtime_error(("Cannot delete " + *path).toStdString());
        const QFileInfo info(*path);
        const QDir folder = info.absoluteDir();
        if (!folder.exists())
            return;
        // The trailing dot limits the sweep to this chat: "c1.json." matches "c1.json.5.tmp" but
        // not "c10.json.5.tmp". Hidden files are listed too, because an id may start with a dot.
        const QString prefix = info.fileName() + u'.';
        for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden)) {
            if (name.startsWith(prefix) && name.endsWith(QStringLiteral(".tmp")))
                QFile::remove(folder.filePath(name));
        }
    } catch (...) {
        log(QStringLiteral("AiChatLocalTranscriptStore.remove: ") + errorText(std::current_exception()));
    }
}

// A QCoro task runs at once up to its first suspension, so marks, sets and the folder's rename are
// done when the caller gets the task back.
QCoro::Task<void> AiChatLocalTranscriptStore::removeProject(QString projectId)
{
    if (projectId.isEmpty())
        co_return;
    // Comes before any file work, so a write of any chat in this project that is still encoding
    // fails its next test.
    m_removedProjectIds.insert(projectId);
    ++m_projectEpochs[projectId];
    const QString segment = safeSegment(projectId);
    // The slash keeps other projects out: "p1/" matches "p1/c1" but not "p10/c1".
    const QString prefix = segment + u'/';
    const auto dropProject = [&prefix](QSet<QString> &keys) {
        keys.removeIf([&prefix](const QString &key) { return key.startsWith(prefix); });
    };
    dropProject(m_present);
    dropProject(m_absent);
    const std::optional<QString> root = rootFolder();
    if (!root)
        co_return;
    const std::optional<QString> folder = PathConfinement::resolve(*root, segment);
    if (!folder || !QFileInfo(*folder).isDir())
        co_return;
    // The folder leaves its place at once, so that readers find nothing and
    // a new save starts afresh; what it held goes on a worker, as a project
    // may hold many chats. "#" is in no folder name a project id makes.
    QString removing = *root + QStringLiteral("/#removing-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    // If the folder cannot be moved aside, it is deleted where it stands.
    if (!QDir().rename(*folder, removing))
        removing = *folder;
    QCoro::Task<bool> removal = FileJobs::removeTree(removing);
    const bool removed = co_await std::move(removal);
    if (!removed)
        log(QStringLiteral("AiChatLocalTranscriptStore.removeProject: Cannot delete ") + *folder);
}

QCoro::Task<void> AiChatLocalTranscriptStore::flushPending()
{
    // Works on a copy with m_debounce already cleared, so a save arriving during the awaits below
    // starts a new entry and is not part of this flush.
    const auto pending = m_debounce;
    for (auto it = pending.cbegin(); it != pending.cend(); ++it)
        it->timer->cancel();
    m_debounce.clear();
    QList<QFuture<void>> writes;
    for (auto it = pending.cbegin(); it != pending.cend(); ++it) {
        const QString key = cacheKey(it.key(), it->projectId);
        // Same preparation as in saveNow, but all writes are queued before the first await, so
        // different chats need not wait for one another.
        m_removedChatKeys.remove(key);
        m_removedProjectIds.remove(it->projectId);
        WriteRequest request{it.key(), it->projectId, it->messages, it->questionAnswers, true,
                             m_chatEpochs.value(key), m_projectEpochs.value(it->projectId)};
        writes.append(enqueue(key, [this, request]() { return writeTranscript(request); }));
    }
    // Everything queued before this call, debounced saves included.
    const QStringList busy = m_chains.keys();
    // An empty step at the end of each chain finishes only after all steps ahead of it, removals
    // included. The key list is a copy, as enqueue changes m_chains.
    for (const QString &key : busy)
        writes.append(enqueue(key, []() -> QCoro::Task<void> { co_return; }));
    for (auto &write : writes)
        co_await write;
}

} // namespace orvane
