#pragma once

#include "app/ai/model/parsed_ai_chat_display.h"
#include "app/ai/panel/ai_interrupted_turn_recovery.h"
#include "app/remote/message_model.h"

#include <QFuture>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class AiAssistantMessageBody;
class AiAssistantMessageShell;
class AiMessageBlockFactory;
class AiMessageDisplayCache;
class ControllerAiAssistant;

struct AiCachedMessageContentInputs {
    MessageModel message;
    // The content, or the content, a blank line and the folded thinking
    // suffix when there is one.
    QString displayContent;
    bool excludedFromContext = false;
    std::function<void()> onToggleContext;
    std::function<void()> onDeleteTurn;
    std::optional<AiInterruptedTurnRecovery> recovery;
    bool showCompletedActions = false;
    bool waitingForQuestionAnswer = false;
};

// A stored reply's body with its display record from the message display
// cache: a cached record on the first frame when there is one, else a
// prioritised resolve while "Loading message…" shows. A resolve that the
// cache cancelled or dropped is asked again a frame later; any other failure
// shows "Message unavailable". Only the newest resolve may set the record.
class AiCachedMessageContentWidget : public QWidget {
    Q_OBJECT
public:
    static inline const QString loadingText = QStringLiteral("Loading message…");
    static inline const QString unavailableText = QStringLiteral("Message unavailable");
    // Replies among the transcript's last entries resolve first.
    static constexpr qsizetype highPriorityTail = 6;
    // Bodies a frame builds for replies out of view. Records of several
    // replies often arrive together (one parse worker finishing a batch);
    // a reply in view builds its body at once, the others keep what they
    // show and build theirs over the next frames, one a frame.
    static constexpr int offscreenBodiesPerFrame = 1;

    AiCachedMessageContentWidget(ControllerAiAssistant &controller, AiCachedMessageContentInputs inputs,
                                 QWidget *parent = nullptr);
    AiCachedMessageContentWidget(ControllerAiAssistant &controller, AiMessageDisplayCache &cache,
                                 AiMessageBlockFactory &factory, AiCachedMessageContentInputs inputs,
                                 QWidget *parent = nullptr);
    ~AiCachedMessageContentWidget() override;

    // The parsed record the shared display cache holds for the reply now, if
    // any; not the placeholder drawn while its parse runs.
    static std::optional<ParsedAiChatDisplay> peekShared(ControllerAiAssistant &controller, const MessageModel &message,
                                                         const QString &displayContent);

    void setInputs(AiCachedMessageContentInputs inputs);
    const AiCachedMessageContentInputs &inputs() const { return m_inputs; }

    const std::shared_ptr<const ParsedAiChatDisplay> &display() const { return _display; }
    bool isLoading() const { return _loading; }
    // True while what the row shows may still change on its own: its record
    // resolves (a quick first record may come before the whole one), or the
    // record came and its body waits for a frame. A failed resolve settles.
    bool isSettling() const { return _resolving || (!body() && (_loading || _display)); }
    qint64 resolveGeneration() const { return _resolveGeneration; }
    AiAssistantMessageShell *shell() const { return _cachedShell; }
    // The body once a record is shown, else none.
    AiAssistantMessageBody *body() const;

private:
    void _hydrateFromCacheIfPossible();
    static QMap<QString, QString> _fileBaselinesOf(ControllerAiAssistant &controller, const MessageModel &message);
    QMap<QString, QString> _fileBaselines() const;
    void _resolveDisplay();
    bool _resolveWithHighPriority() const;
    void _onCacheUpdated();
    // True when `record` would show what the row shows now.
    bool _showsSameRecord(const ParsedAiChatDisplay &record) const;
    void _build();
    // True when the body waits for a later frame: the row is out of view in
    // a shown window and this frame built its share of bodies already.
    bool _waitsForFrameShare();
    std::optional<ParsedAiChatDisplay> _peek(const QMap<QString, QString> &baselines);
    static QCoro::Task<void> _awaitResolve(QPointer<AiCachedMessageContentWidget> self,
                                           QFuture<ParsedAiChatDisplay> future, qint64 generation);

    ControllerAiAssistant &m_controller;
    AiMessageDisplayCache &m_cache;
    AiMessageBlockFactory &m_factory;
    AiCachedMessageContentInputs m_inputs;
    std::shared_ptr<const ParsedAiChatDisplay> _display;
    bool _loading = false;
    qint64 _resolveGeneration = 0;
    bool _resolving = false;
    AiAssistantMessageShell *_cachedShell = nullptr;
    std::optional<size_t> _cachedShellKey;
    bool m_buildQueued = false;
};

} // namespace orvane
