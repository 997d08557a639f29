/*
 * Builds a diff view once, in its constructor: a ground colour, the list of painted rows, and
 * below it an optional row announcing further changed lines. The rows are either placed straight
 * in the layout, so the view grows with them, or put in a scroll area. Everything later read
 * through the getters is set here, and the two child pointers stay null where nothing was built.
 */
#include "app/ai/blocks/code_diff_view_widget.h"

#include "app/ui/orvane_ink_well.h"
#include "app/ui/orvane_scroll_area_focus_ring.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvane {

// Delegates with default options: the rows scroll inside the view and no closing row is added.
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
    // Without lines the layout stays empty and the closing row is skipped too, even when the
    // options ask for one with a count above 0.
    if (m_lines.isEmpty())
        return;

    setAutoFillBackground(true);
    // `this->` is needed because the parameter `palette` hides the widget's own palette() here.
    QPalette ground = this->palette();
    ground.setColor(QPalette::Window, palette.background);
    setPalette(ground);

    // Zero or negative sizes fall back to the defaults; 11 pixels at 1.45 give a line height of
    // 15.95 pixels.
    const double fontSize = m_options.fontSize > 0 ? m_options.fontSize : 11;
    const double lineHeight = m_options.lineHeight > 0 ? m_options.lineHeight : 1.45;
    // Created without a parent: the layout or the scroll area below takes ownership, so each
    // branch has to place it.
    m_lineList = new CodeDiffLineList(m_path, m_lines, palette, fontSize, lineHeight);
    if (m_options.fitToLines) {
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        layout->addWidget(m_lineList);
    } else {
        auto *scroll = new QScrollArea(this);
        scroll->setObjectName(QStringLiteral("codeDiffScroll"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->viewport()->setAutoFillBackground(false);
        m_lineList->setAutoFillBackground(false);
        scroll->setWidget(m_lineList);
        OrvaneScrollAreaFocusRing::install(scroll);
        // The stretch gives the spare height to the scroll area and keeps the closing row at the
        // bottom edge.
        layout->addWidget(scroll, 1);
    }

    if (m_options.showMore && m_options.hiddenCount > 0) {
        auto *label = new QLabel;
        label->setObjectName(QStringLiteral("codeDiffShowMoreText"));
        label->setTextFormat(Qt::PlainText);
        label->setText(showMoreText(m_options.hiddenCount));
        QFont font(QStringLiteral("monospace"));
        font.setStyleHint(QFont::Monospace);
        font.setPixelSize(10);
        label->setFont(font);
        label->setAlignment(Qt::AlignHCenter);
        label->setContentsMargins(0, 6, 0, 6);
        QPalette colours = label->palette();
        colours.setColor(QPalette::WindowText, palette.muted);
        label->setPalette(colours);
        if (m_options.onTap) {
            auto *row = new OrvaneClickable(label, Qt::PointingHandCursor, this);
            connect(row, &OrvaneClickable::tapped, this, [this] {
                // The tap may replace this view: the callback is copied first.
                const std::function<void()> tap = m_options.onTap;
                // The view may be gone once this returns, so nothing after it may touch a member.
                tap();
            });
            m_showMoreRow = row;
        } else {
            label->setParent(this);
            m_showMoreRow = label;
        }
        // Without a tap callback the row is the label itself, so this name replaces
        // "codeDiffShowMoreText"; with one, wrapper and label have separate names.
        m_showMoreRow->setObjectName(QStringLiteral("codeDiffShowMore"));
        layout->addWidget(m_showMoreRow);
    }
}

QString CodeDiffViewWidget::showMoreText(qint64 count)
{
    // Only a count of exactly 1 takes the singular; 0 would read "lines".
    return QStringLiteral("··· ") + QString::number(count) + QStringLiteral(" more changed line")
           + (count == 1 ? QString() : QStringLiteral("s"));
}

int CodeDiffViewWidget::codeDiffLineNumberGutterWidth(const QList<AiDiffLine> &lines)
{
    return CodeDiffLineList::gutterWidthFor(lines);
}

} // namespace orvane
