#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace orvane {

// The one rule by which a project's text files become editable text and
// bytes again. A file keeps its form through an edit: a byte-order mark that
// was read is written again (it is the file's, never a character of the
// text), and a UTF-16 file stays UTF-16. Bytes that are not text are never
// decoded with replacement characters: such a file is refused, so that no
// lossy copy of it can be written over it.
class TextFileCodec {
public:
    enum class Form { utf8, utf8WithMark, utf16LE, utf16BE };
    enum class Refusal { none, binary, undecodable };

    struct Decoded {
        QString text;
        Form form = Form::utf8;
        Refusal refusal = Refusal::none;
        bool ok() const { return refusal == Refusal::none; }
    };

    // What a file's first bytes say: its byte-order mark, else UTF-8 (bytes
    // FF and FE never occur in UTF-8, so a UTF-16 mark is never a guess).
    static Form formOf(QByteArrayView head);
    // The form of the file at the path as it is now; UTF-8 for a missing or
    // unreadable file, which a write then creates.
    static Form formOfFile(const QString &path);
    // UTF-8 text holding a NUL byte among its first 8,000 bytes is binary,
    // as version control counts it.
    static Decoded decode(QByteArrayView bytes);
    static QByteArray encode(const QString &text, Form form);
};

} // namespace orvane
