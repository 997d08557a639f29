#pragma once

#include <QTextFormat>
#include <QWidget>

#include <array>
#include <optional>
#include <utility>

class QTextCharFormat;
class QTextCursor;
class QTextDocument;

namespace orvane {

// Read-only rich text drawn from a document that the program fills itself,
// through QTextCursor and formats: nothing is ever parsed into it as HTML or
// markdown, and its document loads no resource (an image name from outside
// reads no file and reaches no network). It wraps at its width and is as
// tall as its text, or, without wrapping, as wide as its longest line.
//
// Blocks may carry decorations the document layout cannot draw, as block
// properties: a rounded box behind a run of blocks, vertical rules at their
// left and a horizontal rule through an empty block.
//
// Inside an OrvaneSelectionArea the area selects in it and activates its
// links; on its own a click on a link (press and release without a drag)
// activates it.
class OrvaneRichTextView : public QWidget {
    Q_OBJECT
public:
    enum BlockProperty {
        // int > 0: neighbouring blocks with the same value share one box.
        BoxGroupProperty = QTextFormat::UserProperty + 0x4f00,
        BoxColorProperty,   // QColor
        BoxRadiusProperty,  // qreal
        BoxLeftProperty,    // qreal: the left edge; the box runs to the right edge
        BoxPaddingProperty, // qreal: room above the first and below the last block
        RulesProperty,      // QVariantList of qreal: x of each vertical rule
        RuleColorProperty,  // QColor, for the vertical and horizontal rules
        HorizontalRuleProperty, // bool: a line through the middle of the block
    };

    explicit OrvaneRichTextView(QWidget *parent = nullptr);
    ~OrvaneRichTextView() override;

    // The document shown; the view owns it. Fill it through a QTextCursor,
    // outside text through insertText.
    QTextDocument *document() const { return m_document; }
    // Inserts `text` at the cursor as text only: its line breaks become line
    // separators inside the block, and the characters the document keeps
    // for its own structure (frame marks, the object mark) become U+FFFD.
    static void insertText(QTextCursor &cursor, const QString &text, const QTextCharFormat &format);
    bool isEmpty() const;
    QString plainText() const;

    bool wordWrap() const { return m_wordWrap; }
    void setWordWrap(bool wrap);

    // Offsets are document positions: a block break, a frame mark, a table
    // cell and an emoji (drawn as one object) each take one. textBetween and
    // plainText give the emoji's own text.
    int textLength() const;
    int offsetAt(const QPoint &pos) const;
    std::pair<int, int> wordAt(int offset) const;
    QString textBetween(int from, int to) const;
    // The link target under `pos`; empty when there is none.
    QString linkAt(const QPoint &pos) const;

    // The selection painted (behind the text, in the palette's highlight).
    void setSelection(int start, int length);
    bool hasSelectedText() const { return m_selectionLength > 0; }
    QString selectedText() const;
    // Whether the pointer shows the text cursor over text that is not a link.
    void setTextSelectable(bool selectable);

    // Emits linkActivated for `target`.
    void activateLink(const QString &target);

    bool hasHeightForWidth() const override { return m_wordWrap; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void linkActivated(const QString &target);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    struct Height {
        int width = -1;
        int height = 0;
    };

    void contentsChanged();
    // Lays the document out at the width it is shown at.
    void ensureShownWidth() const;
    // Asks the layout for this view's height again in the next frame.
    void remeasureNextFrame() const;
    QSizeF naturalSize() const;
    void paintDecorations(QPainter &painter) const;
    // The document's layouts drop their shaped glyphs once laid out, so each
    // paint shaped the text it drew again: the blocks a paint draws keep
    // theirs until they are laid out anew. Blocks never drawn keep nothing.
    void keepShapedGlyphs(const QRect &clip) const;
    void updateCursorShape(const QPoint &pos);

    QTextDocument *m_document;
    bool m_wordWrap = true;
    bool m_textSelectable = false;
    int m_selectionStart = 0;
    int m_selectionLength = 0;
    QString m_pressedLink;
    QPoint m_pressedAt;
    mutable std::array<Height, 3> m_heights;
    mutable size_t m_nextHeight = 0;
    // The height of the last width laid out, kept for a width this frame
    // has no room to lay out.
    mutable std::optional<int> m_lastHeight;
    mutable bool m_remeasureQueued = false;
    mutable std::optional<QSizeF> m_naturalSize;
};

} // namespace orvane
