#pragma once

#include "app/ai/blocks/code_diff_line_row.h"

#include <QList>
#include <QWidget>

namespace orvane {

// The rows of one diff, top to bottom, sharing one gutter width.
class CodeDiffLineList : public QWidget {
    Q_OBJECT
public:
    CodeDiffLineList(const QString &path, const QList<AiDiffLine> &lines, const CodeDiffPalette &palette,
                     double fontSize, double lineHeight, QWidget *parent = nullptr);

    int gutterWidth() const { return m_gutterWidth; }
    const QList<CodeDiffLineRow *> &rows() const { return m_rows; }

    // Logical pixels for the widest line number of the list.
    static int gutterWidthFor(const QList<AiDiffLine> &lines);
    // The changed characters marked in a row: a removed line right before
    // an added one and that added line are compared; other rows have none.
    static IntraLineRanges changedRangesOfRow(const QList<AiDiffLine> &lines, qsizetype row);

private:
    int m_gutterWidth = 0;
    QList<CodeDiffLineRow *> m_rows;
};

} // namespace orvane
