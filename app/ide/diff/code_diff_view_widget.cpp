/*
 * Writes the whole diff into the text document once, in the constructor. A diff line becomes one
 * text block, with its ground in the block format and separate character formats for the number
 * gutter and the body.
 */
#include "app/ide/diff/code_diff_view_widget.h"

#include <QFontDatabase>
#include <QTextBlock>
#include <QTextCursor>

namespace orvane {

namespace {

QString codeDiffNumber(const std::optional<qint64> &line)
{
    // 42 becomes three spaces and "42", and a missing number five spaces, which keeps the columns
    // aligned. Numbers over five digits are not cut and push the rest of the line right.
    return (line ? QString::number(*line) : QString()).rightJustified(5, QLatin1Char(' '));
}

} // namespace

CodeDiffViewWidget::CodeDiffViewWidget(const QString &path, const QList<AiDiffLine> &lines,
                                       const CodeDiffPalette &palette, QWidget *parent)
    : QPlainTextEdit(parent), m_path(path), m_lines(lines)
{
    setObjectName(QStringLiteral("codeDiffView"));
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setFrameShape(QFrame::NoFrame);
    setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; color: %2; }")
                      .arg(palette.background.name(QColor::HexArgb), palette.text.name(QColor::HexArgb)));

    QTextCursor cursor(document());
    for (int i = 0; i < lines.size(); ++i) {
        const AiDiffLine &line = lines.at(i);
        // A new document already holds one empty block, which the first line fills.
        if (i > 0)
            cursor.insertBlock();
        QTextBlockFormat block;
        if (line.type == AiDiffLineType::add)
            block.setBackground(palette.addedBackground);
        else if (line.type == AiDiffLineType::remove)
            block.setBackground(palette.removedBackground);
        // Set for unchanged lines too: a new block inherits the format of the one before it, so a
        // coloured ground would otherwise carry over.
        cursor.setBlockFormat(block);
        QTextCharFormat gutter;
        gutter.setForeground(palette.gutter);
        cursor.insertText(codeDiffNumber(line.oldLine) + codeDiffNumber(line.newLine) + QStringLiteral("  "), gutter);
        const QChar mark = line.type == AiDiffLineType::add      ? QLatin1Char('+')
                           : line.type == AiDiffLineType::remove ? QLatin1Char('-')
                                                                 : QLatin1Char(' ');
        QTextCharFormat body;
        body.setForeground(palette.text);
        cursor.insertText(QString(mark) + QLatin1Char(' ') + line.text, body);
    }
    // Inserting the text pushed the view's own cursor along, so it is moved back to show the first
    // line.
    moveCursor(QTextCursor::Start);
}

} // namespace orvane
