/*
 * Flattens a laid-out QTextDocument into plain text that tests can compare as one string. It walks
 * the blocks in document order, writes a line with each block's table position, margins and custom
 * box or rule properties, then an indented line for each run of equal character format. Three
 * small lambdas fix how numbers, brushes and text are spelled, so equal formats give equal text.
 */
#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include "app/ui/orvane_rich_text_view.h"

namespace orvane::test {

// A document's text and formats, one line per block and per run, for
// comparing what two renderings put into their documents. Values taken from
// font metrics (proportional line heights, the width of a list marker) are
// left out, so the dump does not depend on the fonts installed.
inline QString markdownDocumentDump(const QTextDocument &document)
{
    // Six significant digits hide floating-point noise and drop trailing zeros: 8.28 stays "8.28"
    // and 64.0 becomes "64".
    const auto number = [](double value) { return QString::number(value, 'g', 6); };
    // A brush that was never set still reports black as its colour, so its style is tested first
    // and "-" keeps it apart from real black. HexArgb keeps the alpha.
    const auto color = [](const QBrush &brush) {
        return brush.style() == Qt::NoBrush ? QStringLiteral("-") : brush.color().name(QColor::HexArgb);
    };
    // A line break inside a paragraph is U+2028 in the block's text. Spelling it out makes it
    // visible in the dump.
    const auto shown = [](QString text) {
        text.replace(QChar(QChar::LineSeparator), QStringLiteral("\\u2028"));
        return text;
    };
    QStringList lines;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat format = block.blockFormat();
        QString line = QStringLiteral("block");
        const QTextCursor at(block);
        // currentTable() is null outside a table, so ordinary blocks get no cell part. Rows and
        // columns count from 0: "cell=0,1/3x3" is the second cell of the first row.
        if (QTextTable *table = at.currentTable()) {
            const QTextTableCell cell = table->cellAt(at);
            line += QStringLiteral(" cell=%1,%2/%3x%4 border=%5")
                        .arg(cell.row())
                        .arg(cell.column())
                        .arg(table->rows())
                        .arg(table->columns())
                        .arg(number(table->format().border()));
        }
        // Only the sign of the text indent is written, as its size is the marker's width. Line
        // heights that are not proportional print as type:value, so a fixed height of 0 gives
        // "2:0".
        line += QStringLiteral(" left=%1 top=%2 bottom=%3 right=%4 marker=%5 align=%6 height=%7")
                    .arg(number(format.leftMargin()), number(format.topMargin()), number(format.bottomMargin()),
                         number(format.rightMargin()), format.textIndent() < 0 ? QStringLiteral("yes") : QStringLiteral("no"))
                    .arg(int(format.alignment()))
                    .arg(format.lineHeightType() == QTextBlockFormat::ProportionalHeight
                             ? QStringLiteral("proportional")
                             : QStringLiteral("%1:%2").arg(format.lineHeightType()).arg(number(format.lineHeight())));
        for (const auto property :
             {OrvaneRichTextView::BoxGroupProperty, OrvaneRichTextView::BoxColorProperty,
              OrvaneRichTextView::BoxRadiusProperty, OrvaneRichTextView::BoxLeftProperty,
              OrvaneRichTextView::BoxPaddingProperty, OrvaneRichTextView::RulesProperty,
              OrvaneRichTextView::RuleColorProperty, OrvaneRichTextView::HorizontalRuleProperty}) {
            // Absent properties are skipped, which keeps unset apart from a stored 0 or false.
            if (!format.hasProperty(property))
                continue;
            const QVariant value = format.property(property);
            QString text;
            // QVariant::toString() gives an empty string for a list, so the elements are joined
            // here: 0, 14 and 28 become "[0,14,28]".
            if (value.typeId() == QMetaType::QVariantList) {
                QStringList xs;
                for (const QVariant &x : value.toList())
                    xs << number(x.toDouble());
                text = QLatin1Char('[') + xs.join(QLatin1Char(',')) + QLatin1Char(']');
            } else if (value.typeId() == QMetaType::QColor) {
                text = value.value<QColor>().name(QColor::HexArgb);
            } else {
                text = value.toString();
            }
            // The label is the distance from BoxGroupProperty, so changing the spacing of those
            // ids changes the dump.
            line += QStringLiteral(" p%1=%2").arg(int(property - OrvaneRichTextView::BoxGroupProperty)).arg(text);
        }
        lines << line;
        // An empty block has no fragments and leaves just its block line.
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat chars = fragment.charFormat();
            const QFont font = chars.font();
            // Qt reports -1 for whichever of point and pixel size is not set, so "size=9/-1" means
            // 9 points. The quotes make leading and trailing spaces visible.
            lines << QStringLiteral("  \"%1\" size=%2/%3 weight=%4 italic=%5 strike=%6 underline=%7 fixed=%8 fg=%9 bg=%10 href=%11")
                         .arg(shown(fragment.text()), number(font.pointSizeF()))
                         .arg(font.pixelSize())
                         .arg(font.weight())
                         .arg(int(font.italic()))
                         .arg(int(font.strikeOut()))
                         .arg(int(font.underline()))
                         .arg(int(chars.fontFixedPitch()))
                         .arg(color(chars.foreground()), color(chars.background()),
                              chars.isAnchor() ? chars.anchorHref() : QStringLiteral("-"));
        }
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace orvane::test
