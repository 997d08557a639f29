/*
 * Stacks one row widget per diff line. The gutter width is computed from all lines before the
 * first row is made, and each row gets it through the shared metrics, so the code columns line up.
 */
#include "app/ai/blocks/code_diff_line_list.h"

#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace orvane {

CodeDiffLineList::CodeDiffLineList(const QString &path, const QList<AiDiffLine> &lines,
                                   const CodeDiffPalette &palette, double fontSize, double lineHeight,
                                   QWidget *parent)
    : QWidget(parent), m_gutterWidth(gutterWidthFor(lines))
{
    setObjectName(QStringLiteral("codeDiffLines"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Rows wrap, so their height depends on the width; the flag makes a parent layout ask for it.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const CodeDiffRowMetrics metrics{m_gutterWidth, fontSize, lineHeight, CodeDiffLineRow::languageForPath(path)};
    m_rows.reserve(lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // The rows belong to this widget as their parent; m_rows just points at them.
        auto *row = new CodeDiffLineRow(lines.at(i), changedRangesOfRow(lines, i), metrics, palette, this);
        layout->addWidget(row);
        m_rows.append(row);
    }
    // Rows keep their own height in a taller view.
    layout->addStretch(1);
}

int CodeDiffLineList::gutterWidthFor(const QList<AiDiffLine> &lines)
{
    int digits = 1;
    for (const AiDiffLine &line : lines) {
        const std::optional<qint64> number = line.newLine ? line.newLine : line.oldLine;
        if (number)
            digits = std::max(digits, int(QString::number(*number).size()));
    }
    // Three digits give ceil(21.45) = 22, plus 8 makes 30. The 6 and 2 are the margins left and
    // right of the number, which the row's paintEvent takes off again, so a change here needs one
    // there.
    return int(std::ceil(digits * 7.15)) + 6 + 2;
}

// For removed A, removed B, added C, added D, only B and C are compared; A and D get no ranges.
// Both branches pass the added text first, yet take the removed line's ranges from `first` and the
// added line's from `second`. `row` must be a valid index.
IntraLineRanges CodeDiffLineList::changedRangesOfRow(const QList<AiDiffLine> &lines, qsizetype row)
{
    const AiDiffLine &line = lines.at(row);
    const auto &helper = IntraLineDiffHelper::instance();
    // Only the pair that meets at a change is compared: the last removed
    // line of a block and the first added one after it.
    if (line.type == AiDiffLineType::remove && row + 1 < lines.size()
        && lines.at(row + 1).type == AiDiffLineType::add)
        return helper.rangesForPair(lines.at(row + 1).text, line.text).first;
    if (line.type == AiDiffLineType::add && row > 0 && lines.at(row - 1).type == AiDiffLineType::remove)
        return helper.rangesForPair(line.text, lines.at(row - 1).text).second;
    return {};
}

} // namespace orvane
