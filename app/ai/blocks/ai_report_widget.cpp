/*
 * Builds the card of a reply's report once, in the constructor, adding a block only when its text
 * or list has content. Long texts go into a label that cuts itself again from its full text on
 * each resize, and score rows become chips that a flow widget wraps. No method replaces the report
 * afterwards. A click on the open link starts a coroutine that hands a copy of the report to a
 * dialog, which shows it whole.
 */
#include "app/ai/blocks/ai_report_widget.h"

#include "app/ai/blocks/ai_block_chrome.h"
#include "app/ai/blocks/ai_report_body_widget.h"
#include "app/core/spawn.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_dialog_shell.h"
#include "app/ui/orvane_dialogs.h"
#include "app/ui/theme_helper.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace orvane {
namespace {

constexpr int kReportChipCount = 4;

// A text cut to at most `lines` lines with an ellipsis at the end.
class ReportCardElidedLabel final : public QLabel {
public:
    ReportCardElidedLabel(const QString &text, int lines, QRgb color, int weight, QWidget *parent)
        : QLabel(parent), m_full(text), m_lines(lines)
    {
        // Markup in a report is shown as typed; by default QLabel would guess whether the text is
        // rich text.
        setTextFormat(Qt::PlainText);
        // Without wrapping QLabel takes the width of its whole text as its minimum, and a layout
        // could not shrink it to where the cut applies.
        setWordWrap(true);
        QPalette palette = this->palette();
        palette.setColor(QPalette::WindowText, rgba(color));
        setPalette(palette);
        QFont font = this->font();
        font.setWeight(QFont::Weight(weight));
        setFont(font);
        QLabel::setText(text);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    QString fullText() const { return m_full; }

protected:
    // Lines are broken by hand and joined with newlines, so their number, and with it the height,
    // is known. With two lines and room for "alpha beta", the text "alpha beta gamma" is first
    // tried at all 16 characters, steps back to the space at 10, and leaves "gamma" for the last
    // line, which elidedText shortens if needed.
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        const QFontMetrics metrics(font());
        const int width = std::max(1, contentsRect().width());
        QString shown;
        // Newlines in the source become single spaces here, so only the breaks made below count as
        // lines.
        QString rest = m_full.simplified();
        for (int line = 0; line < m_lines && !rest.isEmpty(); ++line) {
            if (line == m_lines - 1) {
                shown += metrics.elidedText(rest, Qt::ElideRight, width);
                break;
            }
            int cut = rest.size();
            while (cut > 0 && metrics.horizontalAdvance(rest.left(cut)) > width) {
                const qsizetype space = rest.lastIndexOf(QLatin1Char(' '), cut - 1);
                // A first word wider than the line has no space to step back to; it loses one
                // character at a time and is split across lines.
                cut = space > 0 ? int(space) : cut - 1;
            }
            // Where not even one character fits, the line still takes one, so that the rest gets
            // shorter.
            if (cut <= 0)
                cut = 1;
            shown += rest.left(cut).trimmed() + QLatin1Char('\n');
            rest = rest.mid(cut).trimmed();
        }
        // The new height can set off another resize; at the same width the cut comes out the same,
        // so the text is not set again and the size settles.
        if (text() != shown.trimmed())
            QLabel::setText(shown.trimmed());
        setFixedHeight(metrics.lineSpacing() * std::max<qsizetype>(1, text().count(QLatin1Char('\n')) + 1)
                       + contentsMargins().top() + contentsMargins().bottom());
    }

private:
    // The cut never overwrites this: text() holds what is shown, and a wider label gets its
    // dropped words back from here.
    QString m_full;
    int m_lines;
};

// Chips side by side, wrapped onto further lines: 6 apart within a line,
// 4 between lines.
class ReportCardChipFlow final : public QWidget {
public:
    explicit ReportCardChipFlow(QWidget *parent) : QWidget(parent)
    {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }

    void addChip(QWidget *chip)
    {
        chip->setParent(this);
        m_chips.append(chip);
        updateGeometry();
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return place(width, false); }
    QSize sizeHint() const override { return QSize(200, heightForWidth(200)); }

protected:
    void resizeEvent(QResizeEvent *) override { place(width(), true); }

private:
    // One walk both measures and moves, so the height reported for a width matches where the chips
    // land. At width 200, with chips 90, 90 and 60 wide and 20 high, the second spans 96 to 186;
    // the third would span 192 to 252, so it wraps to y 24 and the height is 44.
    int place(int width, bool move) const
    {
        int x = 0;
        int y = 0;
        int lineHeight = 0;
        for (QWidget *chip : m_chips) {
            const QSize size = chip->sizeHint();
            // A chip wider than the whole line stays put when it starts the line; moving it down
            // would gain no room.
            if (x > 0 && x + size.width() > width) {
                x = 0;
                y += lineHeight + 4;
                lineHeight = 0;
            }
            if (move)
                chip->setGeometry(QRect(QPoint(x, y), size));
            x += size.width() + 6;
            lineHeight = std::max(lineHeight, size.height());
        }
        return y + lineHeight;
    }

    QList<QWidget *> m_chips;
};

// `_ScoreChip`: the row's label and score in a small pill.
QWidget *reportCardScoreChip(const AiReportScoreRow &row, QWidget *parent)
{
    auto *chip = new QFrame(parent);
    chip->setObjectName(QStringLiteral("score-chip"));
    chip->setFrameShape(QFrame::StyledPanel);
    auto *layout = new QHBoxLayout(chip);
    layout->setContentsMargins(8, 3, 8, 3);
    QLabel *text = AiBlockChrome::plainLabel(AiReportWidget::_scoreChipText(row), OrvaneColors::text, chip,
                                             QFont::Normal, 0, false);
    text->setObjectName(QStringLiteral("chip-text"));
    layout->addWidget(text);
    return chip;
}

} // namespace

QString AiReportWidget::_scoreChipText(const AiReportScoreRow &row)
{
    if (row.score.trimmed().isEmpty())
        return row.label;
    return row.label + QLatin1Char(' ') + row.score;
}

QString AiReportWidget::_recommendationCountText(qsizetype count)
{
    if (count <= 0)
        return QString();
    return QString::number(count) + QStringLiteral(" recommendation") + (count == 1 ? QString() : QStringLiteral("s"));
}

AiReportWidget::AiReportWidget(const AiReport &report, QWidget *parent) : QFrame(parent), m_report(report)
{
    setObjectName(QStringLiteral("AiReportWidget"));
    // An empty report gets no layout and no children, just zero height; paintEvent makes the same
    // test.
    if (m_report.isEmpty()) {
        setFixedHeight(0);
        return;
    }
    auto *column = new QVBoxLayout(this);
    // 10 of the bottom margin lie below the box.
    column->setContentsMargins(12, 10, 12, 20);
    // Each block below adds its own gap inside its own condition, so a missing block leaves no
    // space behind.
    column->setSpacing(0);

    auto *header = new QHBoxLayout();
    header->setSpacing(6);
    header->addWidget(
        AiBlockChrome::plainLabel(QStringLiteral("\u25A4"), OrvaneColors::accent, this, QFont::DemiBold, 0, false));
    auto *title = new ReportCardElidedLabel(m_report.displayTitle(), 1, OrvaneColors::text, QFont::DemiBold, this);
    title->setObjectName(QStringLiteral("title"));
    header->addWidget(title, 1);
    if (!m_report.score.trimmed().isEmpty()) {
        QLabel *score = AiBlockChrome::plainLabel(m_report.score, OrvaneColors::accent, this, QFont::Bold, 0, false);
        score->setObjectName(QStringLiteral("score"));
        header->addWidget(score);
    }
    auto *open = new OrvaneButton(QStringLiteral("Open"), AiBlockChrome::linkStyle(), this);
    open->setObjectName(QStringLiteral("open"));
    header->addWidget(open);
    connect(open, &QAbstractButton::clicked, this,
            [this] { spawn(_openFullReport(), QStringLiteral("AiReportWidget._openFullReport")); });
    column->addLayout(header);

    const bool hasVerdict = !m_report.verdict.trimmed().isEmpty();
    if (hasVerdict) {
        column->addSpacing(6);
        auto *verdict = new ReportCardElidedLabel(m_report.verdict, 2, OrvaneColors::text, QFont::Medium, this);
        verdict->setObjectName(QStringLiteral("verdict"));
        column->addWidget(verdict);
    }
    if (!m_report.summary.trimmed().isEmpty()) {
        column->addSpacing(hasVerdict ? 4 : 6);
        auto *summary = new ReportCardElidedLabel(m_report.summary, 3, OrvaneColors::mutedText, QFont::Normal, this);
        summary->setObjectName(QStringLiteral("summary"));
        column->addWidget(summary);
    }
    if (!m_report.scoreRows.isEmpty()) {
        column->addSpacing(8);
        auto *chips = new ReportCardChipFlow(this);
        chips->setObjectName(QStringLiteral("chips"));
        // mid() stops at the end of a shorter list; rows past the limit appear only in the dialog.
        for (const AiReportScoreRow &row : m_report.scoreRows.mid(0, kReportChipCount))
            chips->addChip(reportCardScoreChip(row, chips));
        column->addWidget(chips);
    }
    if (!m_report.recommendations.isEmpty()) {
        column->addSpacing(8);
        QLabel *count =
            AiBlockChrome::plainLabel(_recommendationCountText(m_report.recommendations.size()),
                                      OrvaneColors::mutedText, this);
        count->setObjectName(QStringLiteral("recommendations"));
        column->addWidget(count);
    }
}

QCoro::Task<void> AiReportWidget::_openFullReport()
{
    // The builder captures this copy by value and nothing after the co_await reads the card, so
    // neither depends on m_report while the dialog is open.
    const AiReport report = m_report;
    DialogBuilder builder = [report](OrvaneModalRoute *route) -> QWidget * {
        auto *close = new OrvaneButton(QStringLiteral("Close"), ThemeHelper::orvaneOutlinedButtonStyle());
        close->setObjectName(QStringLiteral("close"));
        // The route may be gone by the time of a click; the pointer is null then and the click
        // does nothing.
        const QPointer<OrvaneModalRoute> owner(route);
        QObject::connect(close, &QAbstractButton::clicked, close, [owner] {
            if (owner)
                owner->pop();
        });
        OrvaneDialogShellOptions options;
        options.title = report.displayTitle();
        if (!report.score.trimmed().isEmpty())
            options.subtitle = QStringLiteral("Score ") + report.score;
        options.icon = QStringLiteral("assessment");
        options.iconColor = rgba(OrvaneColors::accent);
        options.maxWidth = 640;
        options.maxHeight = 720;
        options.scrollable = true;
        options.closeOnEscape = true;
        options.content = new AiReportBodyWidget(report);
        options.actions = QList<QWidget *>{close};
        auto *shell = new OrvaneDialogShell(options);
        shell->setObjectName(QStringLiteral("full-report"));
        return shell;
    };
    AppDialogOptions dialog;
    dialog.routeSettings = QStringLiteral("AiReportDialog");
    QCoro::Task<std::optional<QVariant>> shown = showAppDialog(this, std::move(builder), dialog);
    co_await std::move(shown);
}

void AiReportWidget::paintEvent(QPaintEvent *)
{
    if (!m_report.isEmpty())
        AiBlockChrome::paintCard(this, withAlphaColor(OrvaneColors::raisedSurface, 0.5), rgba(OrvaneColors::hairline),
                                 10);
}

} // namespace orvane
