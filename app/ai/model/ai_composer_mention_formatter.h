#pragma once

#include "app/ai/model/ai_composer_chip.h"
#include "app/ui/orvane_text_controller.h"

#include <QList>
#include <QRegularExpressionMatch>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvane {

// One committed mention token found in a text; offsets in UTF-16 units.
struct AiComposerMentionToken {
    int start = 0;
    int end = 0;
    // As written, quote characters included.
    QString text;

    friend bool operator==(const AiComposerMentionToken &, const AiComposerMentionToken &) = default;
};

// A text range [start, end) that the token rules leave alone (a trigger the
// user is typing).
struct AiComposerTextRange {
    int start = 0;
    int end = 0;

    bool overlaps(int from, int to) const { return from < end && start < to; }
    friend bool operator==(const AiComposerTextRange &, const AiComposerTextRange &) = default;
};

// What one edit replaced: [start, oldEnd) of the old text became `inserted`.
struct AiComposerTextEdit {
    int start = 0;
    int oldEnd = 0;
    QString inserted;
};

// Mention tokens: "@" or "/" and a body, at the start of the text or after
// whitespace. A body that holds whitespace is written between double quotes,
// every other body bare. Every operation is pure and never throws.
class AiComposerMentionFormatter {
public:
    // ---- Grammar --------------------------------------------------------------
    // Every match of the token pattern, left to right.
    static QList<QRegularExpressionMatch> tokenMatches(const QString &text);
    static int tokenStart(const QRegularExpressionMatch &match);
    static QString tokenText(const QRegularExpressionMatch &match);
    // A finished token: a scope token, a quoted body, a project-qualified
    // at-token or a body holding "." or "/". A half-typed word is not one.
    static bool looksLikeCommittedMentionToken(const QString &candidate);
    static QList<AiComposerMentionToken> tokensIn(const QString &text,
                                                  const std::optional<AiComposerTextRange> &excludeRange = std::nullopt);

    // ---- Writing ----------------------------------------------------------------
    static bool bodyNeedsQuoting(const QString &body);
    static QString quoteTokenBody(const QString &body);
    // "@" and the body.
    static QString atTokenFor(const QString &body);
    // "/" and the path without one leading "/".
    static QString slashTokenFor(const QString &path);

    // ---- Reading ----------------------------------------------------------------
    static QString bodyFromMentionToken(const QString &token);
    static bool isAttachmentToken(const QString &token);
    static AiComposerSlashCategory categoryForToken(const QString &token);

    // ---- Text transforms ----------------------------------------------------------
    // "@" or "/", whitespace, then a quoted body: the whitespace goes.
    static QString compactMentionText(const QString &text);
    // Appends the attachment's token once, replacing a trailing at-word.
    static QString appendAttachmentToken(const QString &name, const QString &text);
    static QString stripAttachmentTokens(const QStringList &names, const QString &text);
    static QString stripAttachmentToken(const QString &name, const QString &text);
    // Known paths that hold whitespace become quoted tokens; longer paths
    // are rewritten before the shorter ones they contain.
    static QString normalizeKnownPaths(const QStringList &knownNames, const QStringList &projectPaths,
                                       const QString &text);

    // ---- Editing --------------------------------------------------------------------
    // Tokens edit as units: a removed character takes its whole token, typing
    // inside a token is refused, a character typed right after a token is set
    // apart by a space, and the caret never rests inside a token.
    static TextEditingValue normalizeEdit(const std::optional<AiComposerTextRange> &exclusion,
                                          const TextEditingValue &value, const TextEditingValue &previous);
    // Pastes, cuts, word deletions and replacements from code.
    static bool isBulkEdit(const TextEditingValue &newValue, const TextEditingValue &oldValue);
    static bool isComposing(const TextEditingValue &value);

    static AiComposerTextEdit _computeEdit(const QString &newText, const QString &oldText);
    static std::optional<TextEditingValue> _insertLeadingSpaceAfterToken(
        const AiComposerTextEdit &edit, const std::optional<AiComposerTextRange> &exclusion,
        const TextEditingValue &previous);
    static TextEditingValue _alignSelection(const TextEditingValue &value, const QList<AiComposerMentionToken> &tokens,
                                            const std::optional<AiComposerTextRange> &exclusion, int previousCaret);

private:
    static QString _replaceBareToken(const QString &replacement, const QString &text, const QString &bareToken);
};

// The "@" or "/" being typed at the caret, for the slash and mention menu.
struct AiComposerSlashTrigger {
    QString trigger;
    int start = 0;
    int end = 0;
    // Never holds whitespace; may be empty.
    QString query;

    // `ignoreInsideCommittedTokens`: the caret only moved, so a caret in or
    // right after a finished token does not reopen the menu.
    static std::optional<AiComposerSlashTrigger> detect(int caret, const QString &text,
                                                        bool ignoreInsideCommittedTokens = false);
    static std::optional<AiComposerSlashTrigger> detectFromController(const OrvaneTextController &controller,
                                                                      bool ignoreInsideCommittedTokens);
    // Some committed token has start < caret <= end.
    static bool cursorTouchesCommittedToken(int caret, const QString &text);

    friend bool operator==(const AiComposerSlashTrigger &, const AiComposerSlashTrigger &) = default;
};

// Context sentences and alias tokens that menu items and chips carry.
class AiComposerContextInjection {
public:
    static QString file(const QString &path);
    static QString folder(const QString &path);
    static QString projectAll(const QString &projectName);
    // The at-token of a path, qualified by a project name when one is given.
    static QString atAlias(const QString &path, const QString &projectName = QString());
};

} // namespace orvane
