#pragma once

#include "app/ai/blocks/code_diff_palette.h"
#include "app/ai/model/ai_activity_item.h"
#include "app/ai/model/intra_line_diff_helper.h"

#include <QList>
#include <QTextLayout>
#include <QWidget>

#include <memory>

namespace orvane {

// How the rows of one diff list are measured: the font and the shared
// gutter width.
struct CodeDiffRowMetrics {
    int gutterWidth = 16;
    double fontSize = 11;
    double lineHeight = 1.45;
    // The language the code is highlighted as; empty draws it plain.
    QString languageId;
};

// One painted row of a diff listing: the accent bar, the line number, the
// sign and the highlighted code, its changed characters on a stronger
// ground. The code is laid out as plain text and wraps; number and sign
// stay at the top.
class CodeDiffLineRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kEdgeWidth = 4;
    static constexpr int kSignWidth = 14;
    static constexpr int kCodeRightPadding = 8;
    static constexpr int kSeparatorPadding = 4;

    // A piece of the code drawn on its own: before, inside or after a
    // changed range.
    struct Piece {
        QString text;
        bool changed = false;
        friend bool operator==(const Piece &, const Piece &) = default;
    };

    CodeDiffLineRow(const AiDiffLine &line, const IntraLineRanges &changed, const CodeDiffRowMetrics &metrics,
                    const CodeDiffPalette &palette, QWidget *parent = nullptr);

    static bool isSeparatorLine(const AiDiffLine &line);
    // The highlight language of a path by its extension; empty when none fits.
    static QString languageForPath(const QString &path);

    const AiDiffLine &line() const { return m_line; }
    bool isSeparator() const { return m_separator; }
    QString numberText() const;
    QString signText() const;
    // What the code column shows: an empty line is a single space.
    QString codeText() const;
    const QList<Piece> &pieces() const { return m_pieces; }
    // The row's ground; invalid for unchanged lines and separators.
    QColor background() const;
    QColor accent() const;
    QColor numberColour() const;
    QColor signColour() const;
    // The text formats the code is drawn with, in positions of codeText().
    const QList<QTextLayout::FormatRange> &codeFormats() const { return m_formats; }
    int codeLeft() const;
    double singleLineHeight() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void buildPieces(const IntraLineRanges &changed);
    // The code laid out for a row of `width`; the last one is kept, as
    // height queries and painting ask for the same width in turn.
    const QTextLayout &layoutCode(int width) const;
    QFont codeFont(bool semibold = false) const;

    AiDiffLine m_line;
    CodeDiffRowMetrics m_metrics;
    CodeDiffPalette m_palette;
    bool m_separator = false;
    QList<Piece> m_pieces;
    QList<QTextLayout::FormatRange> m_formats;
    mutable std::unique_ptr<QTextLayout> m_layout;
    mutable int m_layoutWidth = -1;
};

} // namespace orvane
