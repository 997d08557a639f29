#pragma once

#include <QObject>
#include <QTextObjectInterface>

class QTextCursor;
class QTextCharFormat;

namespace orvane {

// Colour emoji drawn in rich text as inline objects. Qt keeps no glyph cache
// for a colour bitmap font (its FreeType engine turns the cache off for such
// faces), so every emoji in a text costs a glyph load and a PNG decode each
// time the text is shaped, measured at a line break or painted: a reply of
// thousands of emoji froze the window for seconds. As an object, an emoji is
// measured and drawn once for each distinct emoji, font and pixel ratio, and
// laid out at the cost of one character.
//
// The object keeps the emoji's text, so copying gives the emoji back.
class RichTextEmojiObject : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    static constexpr int kObjectType = QTextFormat::UserObject + 0x4f0;
    // QString: the emoji the object stands for.
    static constexpr int kTextProperty = QTextFormat::UserProperty + 0x4f10;

    explicit RichTextEmojiObject(QObject *parent = nullptr);

    // Inserts `text` at the cursor, each colour emoji in it (a cluster that
    // starts at U+1F000 or later, or that asks for emoji presentation) as an
    // object in `format`'s font, the rest as text in `format`.
    static void insert(QTextCursor &cursor, const QString &text, const QTextCharFormat &format);
    // Whether `text` holds a colour emoji.
    static bool mayHoldEmoji(const QString &text);
    // The emoji of an object's format; empty for any other format.
    static QString textOf(const QTextFormat &format);

    QSizeF intrinsicSize(QTextDocument *document, int posInDocument, const QTextFormat &format) override;
    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *document, int posInDocument,
                    const QTextFormat &format) override;
};

} // namespace orvane
