#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <functional>

namespace orvane {

// One regular expression of the message readers, written in the ECMAScript
// dialect the markup rules are stated in and compiled once for PCRE2.
//
// The translation keeps ECMAScript's meaning where PCRE2 differs: "$" outside
// multi-line mode is the end of the text only ("\z", not before a final line
// feed); "\s" is ECMAScript's Unicode white space while "\w", "\d" and "\b"
// stay ASCII. Instances are immutable after construction, so one static table
// is shared by every worker thread.
class AiTextPattern {
public:
    enum Flag { None = 0, MultiLine = 1, CaseInsensitive = 2 };

    explicit AiTextPattern(const QString &ecmaPattern, int flags = None);

    const QRegularExpression &regex() const { return _regex; }

    // A failed match (match limit, JIT stack) counts as no match.
    // QRegularExpression reports such a failure exactly like "no match" and
    // offers no way to tell them apart, so it cannot be logged here.
    //
    // PCRE2 refuses a subject with a lone surrogate outright, where the
    // script reads it as one more code unit: such a text is matched as a
    // copy with every lone surrogate turned into U+FFFD, which is as long,
    // so offsets hold for the text given; captured texts come from the copy.
    // The subject is checked here once, so PCRE2 is told not to check it.
    QRegularExpressionMatch match(const QString &text, qsizetype from = 0) const;
    QRegularExpressionMatchIterator globalMatch(const QString &text, qsizetype from = 0) const;
    bool isMatch(const QString &text) const { return match(text).hasMatch(); }
    // Every match replaced by `with` (no group references).
    QString removeAll(const QString &text, const QString &with = QString()) const;
    // Every match replaced by `with`, where "\1" .. "\99" stand for groups.
    QString replace(const QString &text, const QString &with) const;
    // The parts between matches; the text's own code units, lone surrogates
    // included.
    QStringList split(const QString &text, Qt::SplitBehavior behavior = Qt::KeepEmptyParts) const;

    // The PCRE2 form of an ECMAScript pattern; public for the tests.
    static QString translate(const QString &ecmaPattern, bool multiLine);
    // The text itself when it is valid UTF-16, else the copy described above.
    static QString matchable(const QString &text);

private:
    // The text with every match replaced by what `put` appends.
    QString rewrite(const QString &text,
                    const std::function<void(QString &, const QRegularExpressionMatch &)> &put) const;

    // Whether the text can match at all: false when it lacks the literal
    // the pattern is anchored on, or the one it opens with.
    bool mayMatch(const QString &text) const;

    QRegularExpression _regex;
    // The literals one of which a single-line pattern starts with right
    // after its "^": its own literal, or the first literal of each branch of
    // a leading group (none when a branch has none): a text that starts with
    // none of them cannot match, which is told without running the
    // expression. Most patterns of the readers are keyword lines tried on
    // every line.
    QStringList _anchoredPrefixes;
    // The literal (two ASCII units or more, lowered when case is ignored)
    // that every match of a pattern not anchored on "^" starts with: a text
    // without it anywhere cannot match.
    QByteArray _requiredLiteral;
    Qt::CaseSensitivity _prefixCase = Qt::CaseSensitive;
};

} // namespace orvane
