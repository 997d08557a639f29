/*
 * Finds the questions in an assistant reply, collects the user's answers and sends them back to
 * the agent as one prompt. Answers live in a map keyed by message id and question id, with a
 * second map keyed by the bare question id. While a reply streams, its answers sit under the
 * streaming id; _rebindStreamingQuestionAnswers copies them to the stored message's id and then
 * drops the streaming keys. The transcript is handed the answer map at construction, so a snapshot
 * stored after a change carries the current answers.
 */
#include "app/ai/controller/ai_assistant_questions.h"

#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_prompt_queue.h"
#include "app/ai/controller/ai_assistant_stream_display.h"
#include "app/ai/controller/ai_assistant_send.h"
#include "app/ai/controller/ai_assistant_transcript.h"
#include "app/ai/markup/ai_ask_bridge_helper.h"
#include "app/ai/markup/ai_chat_display_helper.h"
#include "app/ai/markup/ai_message_display_cache.h"
#include "app/core/spawn.h"

#include <QHash>
#include <QSet>

namespace orvane {

namespace {

const QString kChooseAnAnswer = QStringLiteral("Choose an option or type your own answer.");

// Same text, same token; a changed reply is parsed again.
qint64 questionsContentToken(const QString &content)
{
    return qint64(qHashMulti(0, content, content.size()));
}

QString questionsStreamingPrefix()
{
    return AiAssistantQuestions::kStreamingMessageId + QLatin1Char(':');
}

// The answer under the bare question id as well, unless one is there.
void questionsRememberBareAnswer(QMap<QString, QString> &streaming, const QString &key, const QString &answer)
{
    // Cuts at the first colon, so "streaming:q1" gives "q1" and a question id that holds a colon
    // itself stays whole. A key with no colon (-1) or with nothing before it (0) names no message
    // and is skipped.
    const qsizetype colon = key.indexOf(QLatin1Char(':'));
    if (colon <= 0)
        return;
    const QString bare = key.mid(colon + 1);
    if (!streaming.contains(bare))
        streaming.insert(bare, answer);
}

} // namespace

AiAssistantQuestions::AiAssistantQuestions(AiAssistantCore &core, AiAssistantChat &chat,
                                           AiAssistantTranscript &transcript, AiAssistantSend &send,
                                           AiAssistantStreamDisplay &streamDisplay, AiAssistantPromptQueue &promptQueue)
    : m_core(core), m_chat(chat), m_transcript(transcript), m_send(send), m_streamDisplay(streamDisplay),
      m_promptQueue(promptQueue)
{
    // The transcript stores the answers with the messages they belong to.
    transcript._readQuestionAnswersFrom(_questionAnswers);
}

// ---- Which questions a reply asks --------------------------------------------------------------

QList<AiQuestionPrompt> AiAssistantQuestions::_questionsForAssistantMessage(const QString &messageId)
{
    // The live reply grows while it is shown, so it is read from the turn and bypasses the cache.
    // Its text has to be materialized before currentStreamText is read, and the turn is the
    // unbound one, matching the visible reply.
    if (messageId == kStreamingMessageId) {
        const TurnScope scope = TurnScope::unbound();
        m_core._turn(scope).materializeWholeStreamingLegText();
        const TurnSession &turn = m_core._turn(scope);
        return AiChatDisplayHelper::questionsForUi(turn.record().currentStreamText,
                                                   turn.streamDisplay() ? &*turn.streamDisplay() : nullptr);
    }
    const std::optional<MessageModel> message = m_transcript._messageById(messageId);
    if (!message || message->role != MessageRole::assistant)
        return {};
    // A cached entry counts only while its token matches the current content; an edited or
    // completed message under the same id is parsed again and its entry overwritten by the insert
    // below.
    const qint64 token = questionsContentToken(message->content);
    const auto cached = _questionsByMessageId.constFind(messageId);
    if (cached != _questionsByMessageId.cend() && cached->token == token)
        return cached->questions;
    const std::optional<ParsedAiChatDisplay> display =
        AiMessageDisplayCache::instance().peekParsed(message->uid, message->content);
    const QList<AiQuestionPrompt> questions =
        AiChatDisplayHelper::questionsForUi(message->content, display ? &*display : nullptr);
    // The cache is emptied as a whole once it holds 64 messages, with no tracking of which were
    // used last. Dropping entries costs a new parse and loses no answers, since those live in
    // other maps.
    if (_questionsByMessageId.size() >= kQuestionsCacheLimit)
        _questionsByMessageId.clear();
    _questionsByMessageId.insert(messageId, AiQuestionsForMessage{questions, token});
    return questions;
}

bool AiAssistantQuestions::_assistantMessageHasUnansweredQuestions(const QString &messageId)
{
    const QList<AiQuestionPrompt> questions = _questionsForAssistantMessage(messageId);
    // A stored message also accepts an answer still filed under the streaming id, so a question
    // answered just before the reply was stored does not open again. A message without questions
    // has none unanswered and gives false.
    const bool stored = messageId != kStreamingMessageId;
    for (const AiQuestionPrompt &question : questions) {
        if (_questionAnswers.contains(AiAskBridgeHelper::answerKey(messageId, question.id)))
            continue;
        if (stored && _questionAnswers.contains(AiAskBridgeHelper::answerKey(kStreamingMessageId, question.id)))
            continue;
        return true;
    }
    return false;
}

std::optional<QString> AiAssistantQuestions::questionAnswerFor(const QString &messageId,
                                                              const QString &questionId) const
{
    // The message's own answer wins over one under the streaming id. The fallback is skipped when
    // the streaming id itself was asked for, as the first lookup has then already covered it.
    const auto own = _questionAnswers.constFind(AiAskBridgeHelper::answerKey(messageId, questionId));
    if (own != _questionAnswers.cend())
        return *own;
    if (messageId != kStreamingMessageId) {
        const auto live = _questionAnswers.constFind(AiAskBridgeHelper::answerKey(kStreamingMessageId, questionId));
        if (live != _questionAnswers.cend())
            return *live;
    }
    return std::nullopt;
}

// ---- Answering -----------------------------------------------------------------------------

QCoro::Task<std::optional<QString>> AiAssistantQuestions::submitQuestionAnswer(QString messageId,
                                                                               std::optional<QString> typedText,
                                                                               AiQuestionPrompt question,
                                                                               QStringList selectedOptionIds)
{
    const QString key = AiAskBridgeHelper::answerKey(messageId, question.id);
    // An answer is given once; a second click while the first sends is ignored.
    if (_questionAnswers.contains(key))
        co_return std::nullopt;

    // Labels follow the order of selection, not that of the question's options: selecting "b" and
    // then "a" gives "B, A" for options labelled that way. Ids that match no option add nothing.
    QStringList labels;
    for (const QString &optionId : selectedOptionIds) {
        for (const AiQuestionOption &option : question.options) {
            if (option.id == optionId)
                labels.append(option.label);
        }
    }
    // Typed text replaces the selected labels and is not joined to them. Blank typed text counts
    // as none, so the selection is used; with neither, nothing has been stored yet and the user
    // can simply try again.
    const QString typed = typedText.value_or(QString()).trimmed();
    const QString answer = typed.isEmpty() ? labels.join(QStringLiteral(", ")) : typed;
    if (answer.isEmpty())
        co_return kChooseAnAnswer;

    AiAssistantTranscript &transcript = m_transcript;
    const auto storeSnapshot = [this, &transcript] {
        if (const std::optional<QString> chatId = m_chat.selectedChatId(); chatId && !chatId->isEmpty())
            transcript._storeMessageSnapshotForChat(*chatId, true);
    };
    // The answer is stored before the first wait, which is what makes the check at the top stop a
    // second click while the send is under way. The snapshot follows the insert so that it
    // includes this answer.
    _questionAnswers.insert(key, answer);
    _streamingQuestionAnswers.insert(question.id, answer);
    storeSnapshot();
    m_core._notifyUi();

    // Returning nullopt here means the answer was kept, not that anything was sent. With questions
    // q1 and q2, answering q1 ends here and answering q2 goes on to send both.
    if (_assistantMessageHasUnansweredQuestions(messageId))
        co_return std::nullopt;

    const QList<AiQuestionPrompt> questions = _questionsForAssistantMessage(messageId);
    QHash<QString, QString> answers;
    for (const AiQuestionPrompt &asked : questions) {
        // Reading through questionAnswerFor lets answers filed under the streaming id join the
        // prompt, by the same rule that just judged the questions answered.
        const std::optional<QString> given = questionAnswerFor(messageId, asked.id);
        if (given && !given->trimmed().isEmpty())
            answers.insert(asked.id, *given);
    }
    const QString prompt = AiAskBridgeHelper::combinedUserAnswerPrompt(answers, questions);
    if (prompt.trimmed().isEmpty())
        co_return kChooseAnAnswer;

    QCoro::Task<std::optional<QString>> sending = m_send.sendPrompt(prompt);
    const std::optional<QString> refused = co_await std::move(sending);
    if (refused) {
        // The agent never got these answers: the user answers again.
        for (const AiQuestionPrompt &asked : questions) {
            _questionAnswers.remove(AiAskBridgeHelper::answerKey(messageId, asked.id));
            _streamingQuestionAnswers.remove(asked.id);
        }
        // The stored copy must not bring the withdrawn answers back on the
        // next restore.
        storeSnapshot();
        m_core._notifyUi();
        co_return refused;
    }
    const TurnScope scope = TurnScope::unbound();
    // A send that leaves no turn active or streaming gives the queue no finishing turn to follow,
    // so the next queued prompt is started from here. It runs detached, and this answer does not
    // wait for it.
    if (!m_core._isAgentTurnActive(scope) && !m_core._isStreaming(scope))
        spawn(m_promptQueue._processNextQueuedPrompt(), QStringLiteral("submitQuestionAnswer"));
    co_return std::nullopt;
}

// ---- The answers as the transcript keeps them -----------------------------------------------

void AiAssistantQuestions::mergeAnswers(const QMap<QString, QString> &answers)
{
    // An answer already held wins over the one passed in, the reverse of rehydrateAnswers. Entries
    // with an empty key or value are dropped, so a blank stored value cannot mark a question as
    // answered.
    for (auto it = answers.cbegin(); it != answers.cend(); ++it) {
        if (it.key().isEmpty() || it.value().isEmpty())
            continue;
        if (!_questionAnswers.contains(it.key()))
            _questionAnswers.insert(it.key(), it.value());
        questionsRememberBareAnswer(_streamingQuestionAnswers, it.key(), it.value());
    }
}

void AiAssistantQuestions::rehydrateAnswers(const QMap<QString, QString> &fromHistory)
{
    // History is the base, and current answers fill in just the keys it lacks. If history has
    // "m1:q1" as "A" while memory has it as "B", the result is "A"; a current "m1:q2" missing from
    // history is kept.
    QMap<QString, QString> merged = fromHistory;
    for (auto it = _questionAnswers.cbegin(); it != _questionAnswers.cend(); ++it) {
        if (!merged.contains(it.key()))
            merged.insert(it.key(), it.value());
    }
    _questionAnswers = merged;
    for (auto it = _questionAnswers.cbegin(); it != _questionAnswers.cend(); ++it)
        questionsRememberBareAnswer(_streamingQuestionAnswers, it.key(), it.value());
}

void AiAssistantQuestions::forgetAnswersOfMessage(const QString &messageId)
{
    // The colon belongs to the prefix: without it, deleting message "m1" would also remove the
    // answers of "m10". The iterator returned by erase is used because the erased one is no longer
    // valid.
    const QString answerPrefix = messageId + QLatin1Char(':');
    for (auto it = _questionAnswers.begin(); it != _questionAnswers.end();) {
        if (it.key().startsWith(answerPrefix))
            it = _questionAnswers.erase(it);
        else
            ++it;
    }
}

// ---- The live reply --------------------------------------------------------------------------

void AiAssistantQuestions::_rebindStreamingQuestionAnswers(const QString &messageId)
{
    if (messageId.trimmed().isEmpty())
        return;
    // Only what this reply asked and was answered on it while it streamed.
    // The answers kept by bare question id cannot tell which reply they
    // answered (a stored reply's "q1" lands there too), so they never move.
    QSet<QString> asked;
    for (const AiQuestionPrompt &question : _questionsForAssistantMessage(messageId))
        asked.insert(question.id);

    const QString prefix = questionsStreamingPrefix();
    // The loop walks a copy because it inserts into the live map. For message "m7", "streaming:q1"
    // is copied to the key of "m7" and "q1" if that reply asked q1 and has no answer to it yet.
    const QMap<QString, QString> current = _questionAnswers;
    for (auto it = current.cbegin(); it != current.cend(); ++it) {
        if (!it.key().startsWith(prefix))
            continue;
        const QString questionId = it.key().mid(prefix.size());
        const QString key = AiAskBridgeHelper::answerKey(messageId, questionId);
        if (asked.contains(questionId) && !_questionAnswers.contains(key))
            _questionAnswers.insert(key, it.value());
    }
    // Clearing comes last: run earlier, it would remove the very entries being copied. What this
    // reply did not ask is dropped here too. A blank message id returns above and leaves the
    // streaming answers in place.
    _clearStreamingQuestionAnswers();
}

void AiAssistantQuestions::_clearStreamingQuestionAnswers()
{
    const QString prefix = questionsStreamingPrefix();
    for (auto it = _questionAnswers.begin(); it != _questionAnswers.end();)
        it = it.key().startsWith(prefix) ? _questionAnswers.erase(it) : std::next(it);
    _streamingQuestionAnswers.clear();
}

void AiAssistantQuestions::_injectOrvaneAskFence(const AiQuestionPrompt &question, const TurnScope &scope)
{
    TurnSession &turn = m_core._turn(scope);
    // The text must be materialized before the duplicate check, which searches the stream text for
    // the question id. A question already there returns without applying the event or refreshing
    // the display.
    turn.materializeWholeStreamingLegText();
    if (AiAskBridgeHelper::streamAlreadyHasQuestion(question.id, turn.record().currentStreamText))
        return;
    turn.apply(TurnQuestionAsked{question.id, AiAskBridgeHelper::fence(question)});

    // The chat whose turn asked: with two chats streaming, the streaming or
    // selected chat may be the other one.
    std::optional<QString> chatId;
    // Tries the bound scope first, then the streaming chat, then the active turn's chat, and the
    // selected chat last; an empty id counts as missing at each step. If all are empty, the
    // question is still in the turn and just the display refresh is skipped.
    if (scope.isBound())
        chatId = scope.chatId;
    if (!chatId || chatId->isEmpty())
        chatId = m_core._streamingChatId(scope);
    if (!chatId || chatId->isEmpty())
        chatId = m_core._activeTurnChatId(scope);
    if (!chatId || chatId->isEmpty())
        chatId = m_chat.selectedChatId();
    if (chatId && !chatId->isEmpty())
        m_streamDisplay._refreshStreamDisplayCacheForChat(*chatId);
}

} // namespace orvane
