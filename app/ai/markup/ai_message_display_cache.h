#pragma once

#include "app/ai/markup/ai_stream_display_parse.h"
#include "app/ai/model/parsed_ai_chat_display.h"
#include "app/core/change_notifier.h"

#include <QFuture>
#include <QHash>
#include <QSet>
#include <QList>
#include <QPointer>
#include <QPromise>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace orvane {

// The process-wide cache of parsed displays of stored assistant messages.
// A hit is answered at once; a miss queues a background parse with bounded
// concurrency and backlog; long messages get a cheap placeholder shell
// meanwhile; a finished turn seeds the display it built live. Listeners
// re-read with peek() when notified. UI loop only.
class AiMessageDisplayCache : public ChangeNotifier {
    Q_OBJECT
public:
    static constexpr qsizetype kMaxEntries = 96;
    static constexpr qsizetype kMaxQueued = 64;
    static constexpr int kMaxActiveParses = 3;
    static constexpr int kMaxActiveParsesHydrating = 1;
    static constexpr qsizetype kShellTextThreshold = 8000;
    static constexpr qsizetype kShellMaxFileDiffs = 24;
    static constexpr qsizetype kShellMaxPreviewLines = 64;
    static constexpr qsizetype kShellMaxThinkingBlocks = 8;

    // The failure of a request that left the queue unparsed; views ask again.
    static QString droppedMessage() { return QStringLiteral("AiMessageDisplayCache: resolve dropped (queue full)"); }

    // The full parse; a background worker unless a test replaces it.
    using ParseRunner = std::function<QCoro::Task<AiStreamDisplayParseResult>(AiStreamDisplayParseRequest)>;

    explicit AiMessageDisplayCache(QObject *parent = nullptr);
    ~AiMessageDisplayCache() override;

    static AiMessageDisplayCache &instance();

    void setParseRunner(ParseRunner runner);

    std::optional<ParsedAiChatDisplay> peek(const QString &messageId, const QString &text,
                                            const AiFileContents &fileBaselines = {});
    // As peek(), but never the placeholder shell of a message still being
    // parsed: the shell knows neither the reply's questions nor its closing
    // prose, so whether the reply finished or asks something is read from
    // the parse or, until it lands, from the text.
    std::optional<ParsedAiChatDisplay> peekParsed(const QString &messageId, const QString &text,
                                                  const AiFileContents &fileBaselines = {});
    // Shared by every caller asking for the same message, text and baselines
    // while it is pending; fails with the parse's error or droppedMessage().
    QFuture<ParsedAiChatDisplay> resolve(const AiFileContents &existingFiles, const AiFileContents &fileBaselines,
                                         bool highPriority, const QString &messageId,
                                         const std::optional<QString> &projectTypeId, const QString &text);
    void prefetch(const AiFileContents &existingFiles, const AiFileContents &fileBaselines, const QString &messageId,
                  const std::optional<QString> &projectTypeId, const QString &text);
    void seed(const ParsedAiChatDisplay &display, const QString &messageId, const QString &text,
              const AiFileContents &fileBaselines = {});
    void removeMessage(const QString &messageId);
    void clear();
    void setHydrateMode(bool hydrate);
    void deprioritizeQueuedParses();

    static ParsedAiChatDisplay mergeHistoryParseIntoSealed(const ParsedAiChatDisplay &history,
                                                           const ParsedAiChatDisplay &sealed);

    // The cheap placeholder of a long or process-log message.
    static bool looksLikeProcessLog(const QString &text);
    static ParsedAiChatDisplay metaDisplayFromContent(const QString &text);

    // Measures of a display that decide which of two displays is kept.
    static bool hasVisibleProse(const ParsedAiChatDisplay &display);
    static bool hasRenderableBody(const ParsedAiChatDisplay &display);
    static qint64 substanceScore(const ParsedAiChatDisplay &display);

    static QString inFlightKey(const QString &messageId, const QString &text, const AiFileContents &fileBaselines);

    // While listeners are told of a change: whether it touched the display
    // of `messageId` (a clear touches every one). True outside a notice, so
    // that a listener asking at any other time reads on. Every shown reply
    // listens: one parse landing must not have them all read again.
    bool noticeConcerns(const QString &messageId) const;

    // For tests and diagnostics.
    qsizetype entryCount() const { return _entries.size(); }
    qsizetype queuedCount() const { return _queue.size(); }
    int activeParses() const { return _activeParses; }
    bool hasEntry(const QString &messageId) const { return _entries.contains(messageId); }

private:
    struct _CacheEntry {
        QString content;
        ParsedAiChatDisplay display;
        qint64 lastAccessAt = 0;
        // The order of use, which eviction follows.
        quint64 accessOrder = 0;
        // When the text the entry holds was last asked for.
        quint64 askedOrder = 0;
        bool sealedFromLive = false;
        bool provisional = false;
    };
    using Promise = std::shared_ptr<QPromise<ParsedAiChatDisplay>>;
    struct _InFlight {
        Promise promise;
        QFuture<ParsedAiChatDisplay> future;
        // The latest ask that joined this parse.
        quint64 askedOrder = 0;
    };
    struct _QueuedResolve {
        QString key;
        QString messageId;
        QString content;
        AiFileContents existingFiles;
        AiFileContents fileBaselines;
        std::optional<QString> projectTypeId;
        Promise completer;
        qint64 seedGeneration = 0;
        quint64 askedOrder = 0;
    };

    void _store(const ParsedAiChatDisplay &display, const AiFileContents &fileBaselines, const QString &messageId,
                const QString &text, quint64 askedOrder, bool provisional = false, bool sealedFromLive = false);
    void _touch(_CacheEntry &entry);
    void _evict();
    void _trimQueue();
    void _pump();
    void _offerMetaShell(const QString &messageId, const QString &text, quint64 askedOrder);
    void _scheduleNotify(const QString &messageId);
    // Tells the listeners of every change recorded since the last notice.
    void _announce();
    void _finishParse(const _QueuedResolve &request, const std::optional<ParsedAiChatDisplay> &parsed,
                      const QString &error);
    void _dropQueued(const _QueuedResolve &request);
    static QCoro::Task<void> _runParse(QPointer<AiMessageDisplayCache> cache, ParseRunner runner,
                                       _QueuedResolve request);

    static bool _isComplete(const Promise &promise);
    static void _complete(const Promise &promise, const ParsedAiChatDisplay &display);
    static void _fail(const Promise &promise, std::exception_ptr error);

    QHash<QString, _CacheEntry> _entries;
    QHash<QString, _InFlight> _inFlight;
    QList<_QueuedResolve> _queue;
    QHash<QString, qint64> _seedGenerations;
    int _activeParses = 0;
    bool _hydrateMode = false;
    bool _notifyScheduled = false;
    // Recorded for the next notice.
    QSet<QString> _changedIds;
    bool _allChanged = false;
    // Of the notice being sent, if any.
    const QSet<QString> *_announcedIds = nullptr;
    bool _announcedAll = false;
    quint64 _accessCounter = 0;
    quint64 _askCounter = 0;
    ParseRunner _parseRunner;
};

} // namespace orvane
