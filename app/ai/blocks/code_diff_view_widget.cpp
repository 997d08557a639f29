#include "app/ai/blocks/code_diff_view_widget.h"

#include "app/ui/orvane_ink_well.h"

#include <QAbstractTextDocumentLayout>
#include <QFontDatabase>
#include <QLabel>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cmath>

namespace orvane {

namespace {

QString codeDiffNumber(const std::optional<qint64> &line)
{
    return (line ? QString::number(*line) : QString()).rightJustified(5, QLatin1Char(' '));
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
        colours.setColor(QPalette::WindowText, palette.gutter);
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

void CodeDiffViewWidget::fillLines(const CodeDiffPalette &palette)
{
    QTextCursor cursor(m_lineView->document());
    for (int i = 0; i < m_lines.size(); ++i) {
        const AiDiffLine &line = m_lines.at(i);
        if (i > 0)
            cursor.insertBlock();
        QTextBlockFormat block;
        if (line.type == AiDiffLineType::add)
            block.setBackground(palette.addedBackground);
        else if (line.type == AiDiffLineType::remove)
            block.setBackground(palette.removedBackground);
        if (m_options.lineHeight > 0 && m_options.lineHeight != 1.0)
            block.setLineHeight(m_options.lineHeight * 100, QTextBlockFormat::ProportionalHeight);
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
