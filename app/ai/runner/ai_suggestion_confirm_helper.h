#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace orvane {

// Recognises a reply that accepts what the assistant offered in its last
// message: a bare yes or do it, the number of a listed option, or a word the
// assistant asked the user to say.
class AiSuggestionConfirmHelper {
public:
    static bool isBareConfirmation(const QString &reply);
    static bool looksLikeRefusal(const QString &reply);
    static bool looksLikeAssistantInvitedFollowThrough(const QString &lastAssistantText);
    static bool looksLikeAcceptingSuggestion(const std::optional<QString> &lastAssistantText, const QString &reply);
    // The binding section telling the agent to carry out its own offer, so
    // that a one-word go-ahead is not taken for a cut-off message; none
    // unless the reply accepts what the last message offered.
    static std::optional<QString> overlayIfAccepting(const std::optional<QString> &lastAssistantText,
                                                     const QString &reply);

    static QString _normalizeReply(const QString &reply);
    // The words the assistant told the user to answer with, first seen first.
    static QStringList _extractedCues(const QString &lastAssistantText);
    static bool _assistantListedNumberedChoices(const QString &lastAssistantText);
    // The offer without code blocks, whitespace collapsed, at most its last
    // 600 characters.
    static QString _plainOfferExcerpt(const QString &lastAssistantText);
};

} // namespace orvane
