#pragma once

#include <QRegularExpression>
#include <QString>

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
    QRegularExpressionMatch match(const QString &text, qsizetype from = 0) const;
    QRegularExpressionMatchIterator globalMatch(const QString &text, qsizetype from = 0) const;
    bool isMatch(const QString &text) const { return match(text).hasMatch(); }
    // Every match replaced by `with` (no group references).
    QString removeAll(const QString &text, const QString &with = QString()) const;

    // The PCRE2 form of an ECMAScript pattern; public for the tests.
    static QString translate(const QString &ecmaPattern, bool multiLine);

private:
    QRegularExpression _regex;
};

} // namespace orvane
