#include "app/ai/blocks/code_diff_view_widget.h"

#include "app/ai/model/intra_line_diff_helper.h"
#include "app/ai/model/text_diff_helper.h"
#include "app/ui/orvane_ink_well.h"

#include <QAbstractTextDocumentLayout>
#include <QFontDatabase>
#include <QLabel>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {

// The number a row shows: the new one for added lines, otherwise the old
// one, or the new one when there is no old one.
std::optional<qint64> codeDiffShownNumber(const AiDiffLine &line)
{
    if (line.type == AiDiffLineType::add)
        return line.newLine;
    return line.oldLine ? line.oldLine : line.newLine;
}

int codeDiffNumberDigits(const QList<AiDiffLine> &lines)
{
    int digits = 1;
    for (const AiDiffLine &line : lines) {
        const std::optional<qint64> number = line.newLine ? line.newLine : line.oldLine;
        if (number)
            digits = std::max(digits, int(QString::number(*number).size()));
    }
    return digits;
}

bool codeDiffIsSeparator(const AiDiffLine &line)
{
    return line.type == AiDiffLineType::context && line.text == TextDiffHelper::hunkSeparator() && !line.oldLine
           && !line.newLine;
}

QColor codeDiffFaded(QColor colour, double opacity)
{
    colour.setAlphaF(float(colour.alphaF() * opacity));
    return colour;
}

} // namespace

CodeDiffViewWidget::CodeDiffViewWidget(const QString &path, const QList<AiDiffLine> &lines,
                                       const CodeDiffPalette &palette, QWidget *parent)
    : CodeDiffViewWidget(path, lines, palette, CodeDiffViewOptions{}, parent)
{
}

CodeDiffViewWidget::CodeDiffViewWidget(const QString &path, const QList<AiDiffLine> &lines,
                                       const CodeDiffPalette &palette, CodeDiffViewOptions options, QWidget *parent)
    : QWidget(parent), m_path(path), m_lines(lines), m_options(std::move(options))
{
    setObjectName(QStringLiteral("codeDiffView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_lineView = new QTextEdit(this);
    m_lineView->setObjectName(QStringLiteral("codeDiffLines"));
    m_lineView->setReadOnly(true);
    m_lineView->setAcceptRichText(false);
    m_lineView->setLineWrapMode(QTextEdit::NoWrap);
    m_lineView->setFrameShape(QFrame::NoFrame);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (m_options.fontSize > 0)
        font.setPixelSize(int(std::lround(m_options.fontSize)));
    m_lineView->setFont(font);
    m_lineView->document()->setDefaultFont(font);
    m_lineView->setStyleSheet(QStringLiteral("QTextEdit { background: %1; color: %2; }")
                                  .arg(palette.background.name(QColor::HexArgb), palette.text.name(QColor::HexArgb)));
    fillLines(palette);
    layout->addWidget(m_lineView);

    if (m_options.showMore && m_options.hiddenCount > 0) {
        auto *label = new QLabel;
        label->setObjectName(QStringLiteral("codeDiffShowMoreText"));
        label->setTextFormat(Qt::PlainText);
        label->setText(showMoreText(m_options.hiddenCount));
        label->setFont(font);
        label->setContentsMargins(8, 4, 8, 6);
        QPalette colours = label->palette();
        colours.setColor(QPalette::WindowText, palette.muted);
        label->setPalette(colours);
        if (m_options.onTap) {
            auto *row = new OrvaneClickable(label, Qt::PointingHandCursor, this);
            connect(row, &OrvaneClickable::tapped, this, [this] {
                // The tap may replace this view: the callback is copied first.
                const std::function<void()> tap = m_options.onTap;
                tap();
            });
            m_showMoreRow = row;
        } else {
            label->setParent(this);
            m_showMoreRow = label;
        }
        m_showMoreRow->setObjectName(QStringLiteral("codeDiffShowMore"));
        m_showMoreRow->setAutoFillBackground(true);
        QPalette ground = m_showMoreRow->palette();
        ground.setColor(QPalette::Window, palette.background);
        m_showMoreRow->setPalette(ground);
        layout->addWidget(m_showMoreRow);
    }

    if (m_options.fitToLines) {
        m_lineView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_lineView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // A horizontal bar takes height from the lines; the view grows by it.
        connect(m_lineView->horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this] { fitHeight(); });
        fitHeight();
    }
}

QString CodeDiffViewWidget::showMoreText(qint64 count)
{
    return QStringLiteral("··· ") + QString::number(count) + QStringLiteral(" more changed line")
           + (count == 1 ? QString() : QStringLiteral("s"));
}

int CodeDiffViewWidget::codeDiffLineNumberGutterWidth(const QList<AiDiffLine> &lines)
{
    return int(std::ceil(codeDiffNumberDigits(lines) * 7.15)) + 6 + 2;
}

IntraLineRanges CodeDiffViewWidget::changedRangesOfRow(const QList<AiDiffLine> &lines, qsizetype row)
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

void CodeDiffViewWidget::fillLines(const CodeDiffPalette &palette)
{
    const int digits = codeDiffNumberDigits(m_lines);
    QTextCursor cursor(m_lineView->document());
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const AiDiffLine &line = m_lines.at(i);
        if (i > 0)
            cursor.insertBlock();
        QTextBlockFormat block;
        if (m_options.lineHeight > 0 && m_options.lineHeight != 1.0)
            block.setLineHeight(m_options.lineHeight * 100, QTextBlockFormat::ProportionalHeight);
        if (codeDiffIsSeparator(line)) {
            block.setAlignment(Qt::AlignHCenter);
            block.setTopMargin(4);
            block.setBottomMargin(4);
            cursor.setBlockFormat(block);
            QTextCharFormat dots;
            dots.setForeground(palette.muted);
            cursor.insertText(QStringLiteral("···"), dots);
            continue;
        }
        const bool changed = line.type != AiDiffLineType::context;
        const QColor accent = line.type == AiDiffLineType::add ? palette.addition : palette.deletion;
        if (changed)
            block.setBackground(line.type == AiDiffLineType::add ? palette.addedBackground : palette.removedBackground);
        cursor.setBlockFormat(block);

        const std::optional<qint64> number = codeDiffShownNumber(line);
        QTextCharFormat numberFormat;
        numberFormat.setForeground(changed ? codeDiffFaded(accent, 0.85) : codeDiffFaded(palette.muted, 0.7));
        cursor.insertText((number ? QString::number(*number) : QString()).rightJustified(digits, QLatin1Char(' '))
                              + QLatin1Char(' '),
                          numberFormat);
        QTextCharFormat signFormat;
        signFormat.setForeground(changed ? accent : codeDiffFaded(palette.muted, 0.5));
        signFormat.setFontWeight(QFont::DemiBold);
        const QChar sign = line.type == AiDiffLineType::add      ? QLatin1Char('+')
                           : line.type == AiDiffLineType::remove ? QLatin1Char('-')
                                                                 : QLatin1Char(' ');
        cursor.insertText(QString(sign) + QLatin1Char(' '), signFormat);

        QTextCharFormat body;
        body.setForeground(palette.text);
        if (line.text.isEmpty()) {
            // A space keeps the row as high as the others.
            cursor.insertText(QStringLiteral(" "), body);
            continue;
        }
        QTextCharFormat marked = body;
        marked.setBackground(line.type == AiDiffLineType::add ? palette.addedHighlight : palette.removedHighlight);
        qsizetype at = 0;
        for (const IntraLineRange &range : changedRangesOfRow(m_lines, i)) {
            cursor.insertText(line.text.mid(at, range.start - at), body);
            cursor.insertText(line.text.mid(range.start, range.length()), marked);
            at = range.end;
        }
        cursor.insertText(line.text.mid(at), body);
    }
    m_lineView->moveCursor(QTextCursor::Start);
}

void CodeDiffViewWidget::fitHeight()
{
    const QScrollBar *bar = m_lineView->horizontalScrollBar();
    const int barHeight = bar->maximum() > 0 ? bar->sizeHint().height() : 0;
    const qreal documentHeight = m_lineView->document()->documentLayout()->documentSize().height();
    m_lineView->setFixedHeight(int(std::ceil(documentHeight)) + 2 * m_lineView->frameWidth() + barHeight);
}

} // namespace orvane
