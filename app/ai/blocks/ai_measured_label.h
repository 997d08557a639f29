#pragma once

#include <QLabel>
#include <QPointer>
#include <QString>

#include <array>

class QTextDocument;

namespace orvane {

// A label that remembers its heights for the last few widths asked. Qt's
// layouts ask a wrapped label for its height at every pass over their items
// (the minimum height of a layout item is never cached), and a layout's size
// hint asks again at its own natural width, so one pass alternates between
// two widths; each answer laid the whole text out again, and a reply with
// hundreds of labels paid that on every frame although none had changed.
//
// A label whose text can be selected paints through a text document, and
// the document's layouts drop their shaped glyphs once laid out, so every
// paint shaped the whole text again. This label keeps them until the text
// is laid out anew.
class AiMeasuredLabel : public QLabel {
public:
    explicit AiMeasuredLabel(QWidget *parent = nullptr);

    int heightForWidth(int width) const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // What the heights depend on besides the width.
    struct Shape {
        QString text;
        bool wordWrap = false;
        int margin = 0;
        int indent = 0;
        Qt::TextFormat format = Qt::AutoText;
        Qt::Alignment alignment;
        bool operator==(const Shape &) const = default;
    };
    struct Height {
        int width = -1;
        int height = 0;
    };

    void forget() const;
    void keepShapedGlyphs();

    mutable Shape m_shape;
    mutable std::array<Height, 3> m_heights;
    mutable size_t m_next = 0;
    // The document a selectable label paints its text with.
    QPointer<QTextDocument> m_document;
};

} // namespace orvane
