#pragma once

#include "app/ai/controller/ai_turn_binding.h"
#include "app/ai/model/ai_turn_records.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace orvane {

class AiActiveTurnSession;
class AiAssistantChat;
class AiAssistantComposer;
class AiAssistantCore;
class AiAssistantEditedFiles;
class AiAssistantEnvironment;
class AiAssistantSend;
class AiAssistantStreamDisplay;
class AiAssistantToolsCore;
class AiAssistantTranscript;
class AiAssistantTurnStop;
class AiConversationCompaction;

// What an outgoing turn's context is made ready with before its agent
// starts: the mode it is routed to, the project it is pinned to, the
// compaction of its chat and the lookup of the repositories its prompt
// names. Each step is bounded in time and ends where it stands once the
// user stops the turn or another turn takes its place.
class AiTurnContextPreparation {
public:
    struct Units {
        AiAssistantCore &core;
        AiAssistantChat &chat;
        AiAssistantTranscript &transcript;
        const AiAssistantEnvironment &environment;
        // The context window, its caches and the routed modes.
        AiAssistantToolsCore &context;
        AiAssistantComposer &composer;
        AiConversationCompaction &compaction;
        // Whether the turn re-sends the prompt it sent before.
        const AiAssistantSend &send;
        AiAssistantTurnStop &turnStop;
        AiAssistantStreamDisplay &streamDisplay;
        const AiAssistantEditedFiles &editedFiles;
    };
    explicit AiTurnContextPreparation(Units units);
    ~AiTurnContextPreparation();
    AiTurnContextPreparation(const AiTurnContextPreparation &) = delete;
    AiTurnContextPreparation &operator=(const AiTurnContextPreparation &) = delete;

    // Routes, pins, compacts and looks up for the chat's outgoing turn; never
    // fails, each step bounded in time.
    QCoro::Task<AiContextPlan> _prepareContextForOutgoingTurn(TurnScope scope, QString chatId, QString prompt);
    QCoro::Task<void> _routeModeForTurn(TurnScope scope, QString chatId, QString prompt);
    // In the root the reference lookup works in.
    QCoro::Task<void> _refreshReferenceLookupForOutgoingTurn(TurnScope scope, QString chatId, QString prompt);
    // The repositories the prompt names, looked up in the folder given: the
    // turn keeps what was found, none when nothing was. A prompt that names
    // nothing to look up, by the rule the preparation decides with, and an
    // empty folder leave the turn's lookup as it is.
    QCoro::Task<void> lookUpReferencesInFolder(TurnScope scope, QString chatId, QString folder, QString prompt);
    // The contents of the last 12 agent-context messages, oldest first.
    QStringList _conversationTextsForRelevance(const TurnScope &scope) const;

private:
    QCoro::Task<AiContextPlan> _prepareContextForOutgoingTurnBody(TurnScope scope, QString chatId, QString prompt);
    QCoro::Task<void> _initFirebaseForComposer(TurnScope scope);
    // The turn a preparation step works for: the session and the user
    // message it answers. A step that finishes late writes only while the
    // same turn runs.
    struct OutgoingTurnMark {
        const AiActiveTurnSession *session = nullptr;
        std::optional<QString> userMessageId;
    };
    OutgoingTurnMark _outgoingTurnMark(const TurnScope &scope) const;
    bool _isSameOutgoingTurn(const TurnScope &scope, const OutgoingTurnMark &mark) const;
    // The preparation ends here: the user aborted the chat's turn, or
    // another turn took the session's place.
    bool _outgoingPrepStopped(const TurnScope &scope, const QString &chatId, const OutgoingTurnMark &mark) const;
    void _showOutgoingPrepStatus(const TurnScope &scope, const QString &label);
    QStringList _composerContextChipPaths() const;
    QStringList _editedFilePathsForChat(const QString &chatId) const;

    // Work that waits on the clock may resume after the controller is gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    Units m_units;
};

} // namespace orvane
