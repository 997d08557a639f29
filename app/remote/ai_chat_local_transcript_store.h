#pragma once

#include "app/remote/message_model.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPromise>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class TimerHandle;

struct AiChatLocalTranscriptSnapshot {
    QList<MessageModel> messages;
    QMap<QString, QString> questionAnswers;
};

// A JSON copy of every chat's transcript on the local disk, shown before
// the document store answers. Writes are debounced, run one after another
// per chat (removals included), and replace files atomically.
class AiChatLocalTranscriptStore : public QObject {
    Q_OBJECT
public:
    using Snapshot = AiChatLocalTranscriptSnapshot;
    using QuestionAnswers = QMap<QString, QString>;

    static AiChatLocalTranscriptStore &instance();
    AiChatLocalTranscriptStore();
    ~AiChatLocalTranscriptStore() override;

    // <home>/.orvane/rezerer/transcripts, or a private folder in the temp
    // folder without a home; none when that folder cannot be trusted.
    static std::optional<QString> rootFolder();
    // Characters outside [A-Za-z0-9._-] become "_", and so does an id made
    // only of dots (it would name the folder itself or its parent).
    static QString safeSegment(const QString &id);
    static std::optional<Snapshot> snapshotFromDecodedLocalTranscript(const QVariant &decoded, const QString &chatId,
                                                                      const QString &projectId);

    void saveDebounced(const QString &chatId, const QList<MessageModel> &messages, const QString &projectId,
                       const QuestionAnswers &questionAnswers = {});
    QCoro::Task<void> saveNow(QString chatId, QList<MessageModel> messages, QString projectId,
                              QuestionAnswers questionAnswers = {}, bool preserveExisting = true);
    QCoro::Task<std::optional<Snapshot>> loadAsync(QString chatId, QString projectId);
    bool exists(const QString &chatId, const QString &projectId);
    QCoro::Task<void> removeMessages(QString chatId, QSet<QString> messageIds, QString projectId);
    // Moves a message of the chat's copy, and of a save still waiting, to a
    // new id, so that the merge by id does not keep both. Nothing moves where
    // the new id is already there.
    QCoro::Task<void> retargetMessage(QString chatId, QString oldId, QString newId, QString projectId);
    void remove(const QString &chatId, const QString &projectId);
    // The project's chats are gone for readers and writers when this
    // returns; the task ends once their files are deleted.
    QCoro::Task<void> removeProject(QString projectId);

    // Writes every debounced save now and waits for all writes in flight;
    // for an orderly exit.
    QCoro::Task<void> flushPending();
    int pendingDebounceCount() const { return int(m_debounce.size()); }

private:
    struct Step {
        std::function<QCoro::Task<void>()> run;
        std::shared_ptr<QPromise<void>> done;
    };
    struct Chain {
        std::deque<Step> steps;
        bool running = false;
    };
    struct PendingSave {
        std::shared_ptr<TimerHandle> timer;
        QList<MessageModel> messages;
        QString projectId;
        QuestionAnswers questionAnswers;
    };
    struct WriteRequest {
        QString chatId;
        QString projectId;
        QList<MessageModel> messages;
        QuestionAnswers questionAnswers;
        bool preserveExisting = true;
        quint64 chatEpoch = 0;
        quint64 projectEpoch = 0;
    };

    static QString cacheKey(const QString &chatId, const QString &projectId);
    static std::optional<QString> transcriptPath(const QString &chatId, const QString &projectId);

    QFuture<void> enqueue(const QString &key, std::function<QCoro::Task<void>()> run);
    QCoro::Task<void> runChainSteps(QString key);
    QCoro::Task<void> writeTranscript(WriteRequest request);
    QCoro::Task<void> removeMessagesStep(QString chatId, QSet<QString> messageIds, QString projectId);
    QCoro::Task<void> retargetMessageStep(QString chatId, QString oldId, QString newId, QString projectId);
    void cancelDebounce(const QString &chatId);
    void markRemoved(const QString &chatId, const QString &projectId);
    void deleteChatFiles(const QString &chatId, const QString &projectId);
    bool writeStillWanted(const WriteRequest &request) const;
    void markPresent(const QString &key, const QString &projectId);
    void markAbsent(const QString &key);

    QHash<QString, PendingSave> m_debounce;
    QHash<QString, Chain> m_chains;
    QSet<QString> m_present;
    QSet<QString> m_absent;
    QSet<QString> m_removedChatKeys;
    QSet<QString> m_removedProjectIds;
    // Bumped by every removal: a write queued before it never lands, even
    // when a later save has cleared the removed mark.
    QHash<QString, quint64> m_chatEpochs;
    QHash<QString, quint64> m_projectEpochs;
};

} // namespace orvane
