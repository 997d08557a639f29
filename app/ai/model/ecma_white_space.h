#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

namespace orvane {

// ECMAScript's white space, the "\s" of the rules the message and mention
// readers are stated in: white space and line terminators. Qt's own notion
// (QChar::isSpace, QString::trimmed) differs in two characters: it counts
// U+0085 (next line) and leaves out U+FEFF (byte order mark). Rules stated in
// the script's terms use this class, and AiTextPattern's "\s" is built from
// the same list.
class EcmaWhiteSpace {
public:
    static bool contains(QChar c);
    static bool containsAny(QStringView text);
    // Without leading and trailing white space, as String.prototype.trim.
    static QString trimmed(const QString &text);
    static QString trimmedEnd(const QString &text);
    static QString trimmedStart(const QString &text);
    // The characters beyond PCRE2's ASCII "\s" (tab, line feed, vertical tab,
    // form feed, carriage return, space), written for a character class.
    static QString patternClassExtra();
};

} // namespace orvane
