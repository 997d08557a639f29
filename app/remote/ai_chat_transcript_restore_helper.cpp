/*
 * Chooses between copies of a chat's message list, merges two of them, and picks what part of a
 * long one to show first. No function keeps state: lists come in by const reference and a list
 * goes out, except that retargetMessageId edits its argument in place. Messages are matched by uid
 * when merging and retargeting, while the choice between two copies rests on message count and
 * text length alone.
 */
#include "app/remote/ai_chat_transcript_restore_helper.h"

#include <QHash>

#include <algorithm>

namespace orvane {

qint64 AiChatTranscriptRestoreHelper::totalContentLength(const QList<MessageModel> &transcript)
{
    qint64 total = 0;
    for (const auto &m : transcript)
        total += m.content.size();
    return total;
}

QList<MessageModel> AiChatTranscriptRestoreHelper::mergePreservingHistory(const QList<MessageModel> &existing,
                                                                          const QList<MessageModel> &incoming)
{
    // With one side empty the other is returned as it stands, so the uid filter, the duplicate
    // handling and the sort below apply only when both sides hold messages.
    if (existing.isEmpty())
        return incoming;
    if (incoming.isEmpty())
        return existing;
    QList<MessageModel> merged;
    // Maps a uid to its position in merged. The positions stay valid because the loops only append
    // or overwrite in place; the sort must therefore come after the last lookup.
    QHash<QString, qsizetype> indexOfUid;
    for (const auto &m : existing) {
        if (m.uid.isEmpty())
            continue;
        if (auto it = indexOfUid.constFind(m.uid); it != indexOfUid.constEnd()) {
            // Within existing, the later copy of a uid wins without a yieldsTo test, but it takes
            // the slot of the earlier one.
            merged[*it] = m;
        } else {
            indexOfUid.insert(m.uid, merged.size());
            merged.append(m);
        }
    }
    for (const auto &m : incoming) {
        if (m.uid.isEmpty())
            continue;
        if (auto it = indexOfUid.constFind(m.uid); it != indexOfUid.constEnd()) {
            // An incoming copy has to win against whatever is kept by now, which may itself be an
            // earlier incoming message. The winner keeps the old slot, and that decides its place
            // among messages of equal createdAt.
            if (merged[*it].yieldsTo(m, true))
                merged[*it] = m;
        } else {
            indexOfUid.insert(m.uid, merged.size());
            merged.append(m);
        }
    }
    // Stable: messages of one instant keep their merged order.
    std::stable_sort(merged.begin(), merged.end(),
                     [](const MessageModel &a, const MessageModel &b) { return a.createdAt < b.createdAt; });
    return merged;
}

bool AiChatTranscriptRestoreHelper::shouldReplaceLocalTranscript(const std::optional<QList<MessageModel>> &local,
                                                                 const QList<MessageModel> &fetched)
{
    if (fetched.isEmpty())
        return false;
    if (!local || local->isEmpty())
        return true;
    // Differing counts settle it alone: 5 fetched messages replace 4 local ones even if their text
    // is shorter.
    if (local->size() != fetched.size())
        return fetched.size() > local->size();
    // On equal counts and equal length the fetched copy wins, so an edit that keeps the length
    // still comes through.
    return totalContentLength(fetched) >= totalContentLength(*local);
}

QList<MessageModel> AiChatTranscriptRestoreHelper::firstPaintTail(const QList<MessageModel> &transcript, int count)
{
    if (count <= 0)
        return {};
    if (transcript.size() <= count)
        return transcript;
    // For 10 messages and a count of 3 this starts at index 7 and gives the last three, still in
    // order.
    return transcript.mid(transcript.size() - count);
}

QList<MessageModel> AiChatTranscriptRestoreHelper::ultraLightFirstPaint(const QList<MessageModel> &transcript)
{
    // Walks backwards to the newest user message and returns it alone; a transcript without one
    // gives an empty list.
    for (auto it = transcript.crbegin(); it != transcript.crend(); ++it) {
        if (it->role == MessageRole::user)
            return {*it};
    }
    return {};
}

QList<MessageModel>
AiChatTranscriptRestoreHelper::collapseAdjacentDuplicateUserTurns(const QList<MessageModel> &transcript)
{
    if (transcript.size() < 2)
        return transcript;
    QList<MessageModel> result;
    bool replaced = false;
    for (const auto &m : transcript) {
        if (!result.isEmpty() && result.last().role == MessageRole::user && m.role == MessageRole::user) {
            const QString previous = result.last().content.trimmed();
            // Comparing with the last kept message folds a whole run: "hi", " hi " and "hi" end as
            // the third one. Blank turns are never folded.
            if (!previous.isEmpty() && previous == m.content.trimmed()) {
                // The later turn stays, with its own uid and original untrimmed text.
                result.last() = m;
                replaced = true;
                continue;
            }
        }
        result.append(m);
    }
    return replaced ? result : transcript;
}

bool AiChatTranscriptRestoreHelper::shouldStageFirstPaint(const QList<MessageModel> &transcript)
{
    if (transcript.isEmpty())
        return false;
    qint64 total = 0;
    for (const auto &m : transcript) {
        if (m.role == MessageRole::assistant && m.content.size() >= kStageContentThreshold)
            return true;
        total += m.content.size();
        // Texts of every role count together, so 7000 and then 5000 characters reach the threshold
        // of 12000 and end the loop early.
        if (total >= kStageContentThreshold)
            return true;
    }
    // Short texts are staged by number only: 8 messages are not, 9 are.
    return transcript.size() > kStageMessageThreshold;
}

QList<MessageModel> AiChatTranscriptRestoreHelper::resolve(const QString &chatId, const QList<MessageModel> &onScreen,
                                                           const QList<MessageModel> &fresh)
{
    if (chatId.isEmpty())
        return {};
    if (!fresh.isEmpty())
        return fresh;
    // Fresh messages are returned without a look at their chatId, but what is on screen may still
    // belong to the chat shown before. One foreign message rejects the whole list.
    if (!onScreen.isEmpty() &&
        std::all_of(onScreen.begin(), onScreen.end(), [&](const MessageModel &m) { return m.chatId == chatId; }))
        return onScreen;
    return {};
}

bool AiChatTranscriptRestoreHelper::retargetMessageId(QList<MessageModel> &transcript, const QString &oldId,
                                                      const QString &newId)
{
    if (oldId.isEmpty() || newId.isEmpty() || oldId == newId)
        return false;
    qsizetype at = -1;
    // The scan runs to the end even after oldId is found, because newId may come later; stopping
    // early could leave two messages with one uid. Only the first match of oldId is moved.
    for (qsizetype i = 0; i < transcript.size(); ++i) {
        const QString &uid = transcript.at(i).uid;
        if (uid == newId)
            return false;
        if (uid == oldId && at < 0)
            at = i;
    }
    if (at < 0)
        return false;
    MessageModel moved = transcript.at(at);
    moved.uid = newId;
    moved.overflowNextPartId.reset();
    moved.isOverflowPart = false;
    transcript[at] = moved;
    return true;
}

} // namespace orvane
