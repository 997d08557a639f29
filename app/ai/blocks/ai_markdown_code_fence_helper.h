#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <utility>

namespace orvane {

// Rewrites an assistant's markdown for the chat before it is drawn: code
// pasted without a fence gets one, a prose paragraph that turns into code
// part way is split there, and code citations (12:30:lib/main.dart) and
// file paths get backticks. Fenced blocks are never touched. Pure text
// work; its compiled patterns are shared by every thread.
class AiMarkdownCodeFenceHelper {
public:
    static QString enrichForChat(const QString &markdown);

    // Line and paragraph tests, public for the tests.
    static bool _looksLikeCodeParagraph(const QString &paragraph);
    static bool _lineLooksCodeLike(const QString &line);

private:
    using Rewrite = std::function<QString(const QString &)>;

    // `rewrite` applied to each stretch between fenced blocks.
    static QString _mapOutsideFences(const QString &text, const Rewrite &rewrite);
    // `rewrite` applied to each paragraph of a stretch, whose leading and
    // trailing whitespace stay as they were.
    static QString _mapParagraphs(const QString &stretch, const Rewrite &rewrite);
    static QString _wrapParagraphs(const QString &stretch);
    static QString _splitMixedCodeRunsInPlain(const QString &stretch);
    static QString _splitMixedCodeRun(const QString &paragraph);
    // Each of `matches` (ranges of `text`, in order) put inside backticks,
    // unless it touches a backtick or a protected span.
    static QString _backtickSpans(const QString &text, const QList<std::pair<qsizetype, qsizetype>> &matches);
};

} // namespace orvane
