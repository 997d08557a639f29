#pragma once

#include "app/ai/controller/ai_turn_binding.h"
#include "app/ai/model/ai_question_prompt.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

#include <qcoro/qcorotask.h>

namespace orvane {

class AiAssistantChat;
class AiAssistantPromptQueue;
class AiAssistantCore;
class AiAssistantStreamDisplay;
class AiAssistantSend;
class AiAssistantTranscript;

// The agent's questions of one reply and the generation they were parsed in.
struct AiQuestionsForMessage {
    QList<AiQuestionPrompt> questions;
    qint64 token = 0;
};

// The questions the agent asks in its replies and the answers the user gives.
class AiAssistantQuestions {
public:
    AiAssistantQuestions(AiAssistantCore &core, AiAssistantChat &chat, AiAssistantTranscript &transcript,
                         AiAssistantSend &send, AiAssistantStreamDisplay &streamDisplay,
                         AiAssistantPromptQueue &promptQueue);

    // The id under which the live reply of the visible turn is shown.
    static inline const QString kStreamingMessageId = QStringLiteral("streaming");
    // Stores the answer once per question; when the message has no open
    // question left, sends every answer as one prompt. None on success, else
    // the sentence to show (the answers are withdrawn when the send failed).
    QCoro::Task<std::optional<QString>> submitQuestionAnswer(QString messageId, std::optional<QString> typedText,
                                                             AiQuestionPrompt question,
                                                             QStringList selectedOptionIds);
    std::optional<QString> questionAnswerFor(const QString &messageId, const QString &questionId) const;
    QList<AiQuestionPrompt> _questionsForAssistantMessage(const QString &messageId);
    bool _assistantMessageHasUnansweredQuestions(const QString &messageId);
    // The live reply became the stored message: its answers follow it.
    void _rebindStreamingQuestionAnswers(const QString &messageId);
    // Writes the ask tool's question into the live reply, once per question.
    void _injectOrvaneAskFence(const AiQuestionPrompt &question, const TurnScope &scope = TurnScope::unbound());
    // Answers given on a live reply belong to that reply only.
    void _clearStreamingQuestionAnswers();
    static constexpr qsizetype kQuestionsCacheLimit = 64;

    // ---- The answers as the transcript keeps them ----------------------------------
    // Keyed by message id and question id.
    const QMap<QString, QString> &answers() const { return _questionAnswers; }
    // The chat shown changed: no answer of the one before applies.
    void clearAnswers() { _questionAnswers.clear(); }
    // Answers read back from a stored copy; those already given stay.
    void mergeAnswers(const QMap<QString, QString> &answers);
    // The answers the transcript's messages carry, with those given since.
    void rehydrateAnswers(const QMap<QString, QString> &fromHistory);
    // The message is deleted: its answers go with it.
    void forgetAnswersOfMessage(const QString &messageId);
    // Answers given on the live reply, keyed by question id.
    const QMap<QString, QString> &streamingAnswers() const { return _streamingQuestionAnswers; }
    // Messages whose questions are kept parsed.
    qsizetype parsedQuestionMessageCount() const { return _questionsByMessageId.size(); }

    QHash<QString, AiQuestionsForMessage> _questionsByMessageId;
    QMap<QString, QString> _questionAnswers;
    QMap<QString, QString> _streamingQuestionAnswers;

private:
    AiAssistantCore &m_core;
    AiAssistantChat &m_chat;
    AiAssistantTranscript &m_transcript;
    AiAssistantSend &m_send;
    AiAssistantStreamDisplay &m_streamDisplay;
    AiAssistantPromptQueue &m_promptQueue;
};

} // namespace orvane
