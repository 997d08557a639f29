/*
 * Draws one shell command of the agent as a card, with a header row on top and, when open, a body
 * holding the commands and their output. The constructor works out the outcome once, reads the
 * remembered open state, builds the header and then fills in the state mark and the body. A tap
 * flips m_expanded and goes through the same mark, body and scroll steps, storing the new state
 * and announcing the layout change on the way. The body is deleted and built anew each time, so
 * the pointers into it are null while the card is closed.
 */
#include "app/ai/blocks/ai_command_block_widget.h"

#include "app/ai/blocks/ai_chat_user_layout_change_notification.h"
#include "app/ai/blocks/ai_work_log_duration_helper.h"
#include "app/ai/blocks/ai_work_log_expansion_store.h"
#include "app/ai/markup/ai_cursor_shell_helper.h"
#include "app/ai/markup/ai_shell_command_title_helper.h"
#include "app/core/after_frame.h"
#include "app/ui/custom_text_size.h"
#include "app/ui/ide_log_output_view.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_icons.h"
#include "app/ui/orvane_ink_well.h"
#include "app/ui/orvane_paragraph.h"
#include "app/ui/orvane_scroll_area_focus_ring.h"
#include "app/ui/orvane_shimmer.h"
#include "app/ui/theme_values.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace orvane {
namespace {

constexpr QRgb kCommandBlockSuccessGreen = 0xFF3FB950;
// Used twice: as the minimum height of the whole result section and as the lower bound of the
// scroll area inside it.
constexpr int kCommandBlockResultMinHeight = 48;
// The output scrolls inside the card beyond this height, so that a long log
// does not push the rest of the reply away; the card follows its end.
constexpr int kCommandBlockResultMaxHeight = 240;

TextStyleSpec commandBlockStyle(const QWidget *context, QRgb color, int weight = 400, bool mono = false)
{
    TextStyleSpec style;
    style.size = CustomTextSize::size11(context);
    style.weight = weight;
    style.color = rgba(color);
    if (mono)
        style.family = QStringLiteral("monospace");
    return style;
}

// Plain text format matters here because a label otherwise guesses the format, and text holding
// tags could be drawn as rich text. The label has no parent yet; the layout that receives it gives
// it one.
QLabel *commandBlockLabel(const QString &text, const TextStyleSpec &style)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(style.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.color.value_or(rgba(OrvaneColors::faintText)));
    label->setPalette(palette);
    return label;
}

// A bare QWidget paints no background of its own, so the line shows only because
// autoFillBackground is on and the Window role holds its colour.
QWidget *commandBlockDivider()
{
    auto *divider = new QWidget;
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    QPalette palette = divider->palette();
    palette.setColor(QPalette::Window, rgba(OrvaneColors::hairline));
    divider->setPalette(palette);
    return divider;
}

// A check or an exclamation mark in a circle outline, 14 logical pixels.
class CommandBlockOutcomeGlyph final : public QWidget {
public:
    CommandBlockOutcomeGlyph(bool succeeded, QRgb color) : m_succeeded(succeeded), m_color(rgba(color))
    {
        setFixedSize(14, 14);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(0.9);
        QPen pen(m_color, 1.4);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // The circle spans 1.5 to 12.5 and its 1.4 wide pen adds 0.7 on each side, so the outline
        // reaches from 0.8 to 13.2 and is not clipped by the 14 pixel box.
        p.drawEllipse(QRectF(1.5, 1.5, 11, 11));
        if (m_succeeded) {
            QPainterPath check;
            check.moveTo(4.5, 7.2);
            check.lineTo(6.3, 9.0);
            check.lineTo(9.6, 5.4);
            p.drawPath(check);
        } else {
            p.drawLine(QPointF(7, 4.2), QPointF(7, 7.8));
            p.setBrush(m_color);
            // The dot is filled without a pen, since the 1.4 wide outline would grow its radius
            // from 0.8 to 1.5.
            p.setPen(Qt::NoPen);
            p.drawEllipse(QPointF(7, 9.9), 0.8, 0.8);
        }
    }

private:
    bool m_succeeded;
    QColor m_color;
};

// As tall as the log up to the card's limit; taller logs scroll.
class CommandBlockOutputArea final : public QScrollArea {
public:
    CommandBlockOutputArea()
    {
        setFrameShape(QFrame::NoFrame);
        // The log is resized to the viewport's width, which goes with the horizontal bar being
        // off: the content adapts to the card instead of running out of reach to the right.
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // A scroll area would take any height its parent has to spare.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
        // Leaves the viewport unpainted so that the surface colour of the shell around it shows
        // behind the log.
        viewport()->setAutoFillBackground(false);
        OrvaneScrollAreaFocusRing::install(this);
    }
    // Asks the log for its height at the current viewport width. Before the first layout the
    // viewport may have no useful width, so 400 stands in for it. A result of zero or less, as
    // from a widget without height for width, falls back to the log's own size hint. The clamp
    // then gives 48 for a content height of 30, 120 for 120 and 240 for 900.
    QSize sizeHint() const override
    {
        const QWidget *content = widget();
        const int wanted = content ? content->heightForWidth(viewport()->width() > 1 ? viewport()->width() : 400)
                                   : 0;
        const int contentHeight = wanted > 0 ? wanted : (content ? content->sizeHint().height() : 0);
        return QSize(QScrollArea::sizeHint().width(),
                     std::clamp(contentHeight, kCommandBlockResultMinHeight, kCommandBlockResultMaxHeight));
    }
    // The minimum height equals the hint, so a tight parent cannot squeeze the log, while the
    // Maximum policy keeps it from growing past the hint. The width may shrink to 0.
    QSize minimumSizeHint() const override { return QSize(0, sizeHint().height()); }
};

} // namespace

// An exit code found in the output settles failure alone: code 0 means not failed even if the text
// looks like an error or the agent set its failed flag, and code 2 means failed even if the agent
// reported success. Without a code, either failing text or the flag is enough. Success is held
// back while the command runs, so succeeded is never true together with running or failed, but
// running and failed can both be true.
AiCommandBlockWidget::Outcome AiCommandBlockWidget::_outcome(const AiCommandActivity &activity, bool live)
{
    Outcome outcome;
    const std::optional<qint64> exitCode = AiCursorShellHelper::resolveExitCode(activity.outputLines);
    // An activity still flagged as running counts as running only in a live reply, so an old reply
    // does not show a busy mark for a command that never got its final state.
    outcome.running = activity.isRunning && live;
    if (exitCode)
        outcome.failed = *exitCode != 0;
    else
        outcome.failed = AiCursorShellHelper::outputLooksLikeFailure(activity.outputLines) || activity.failed;
    if (outcome.failed || outcome.running)
        outcome.succeeded = false;
    else
        outcome.succeeded = exitCode ? *exitCode == 0 : activity.succeeded;
    // All three fields can be false, when there is no exit code, no sign of failure and no success
    // flag; the header then falls back to the chevron, if there is something to open.
    return outcome;
}

QString AiCommandBlockWidget::_commandSummary(const QStringList &commands)
{
    return commands.size() > 1 ? QString::number(commands.size()) + QStringLiteral(" commands") : QString();
}

// Joins the lines and, while the command runs, puts "Running…" last, so lines "a" and "b" give
// "a", "b" and "Running…" on three rows. The chop takes trailing blank lines as well as the final
// newline, so finished output made only of blank lines becomes an empty text. Leading space is
// kept.
QString AiCommandBlockWidget::_outputLogText(bool running, const QStringList &outputLines)
{
    if (outputLines.isEmpty())
        return running ? QStringLiteral("Running…") : QString();
    QString text;
    for (const QString &line : outputLines)
        text += line + QLatin1Char('\n');
    if (running)
        text += QStringLiteral("Running…\n");
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    return text;
}

AiCommandBlockWidget::AiCommandBlockWidget(const AiCommandActivity &activity, bool live, const QString &messageId,
                                           const QString &blockId, QWidget *parent)
    : QWidget(parent), m_activity(activity), m_outcome(_outcome(activity, live)),
      m_expandable(!activity.commands.isEmpty() || !activity.outputLines.isEmpty()),
      m_storeKey(AiWorkLogExpansionStore::expansionStoreKey(messageId, blockId))
{
    // Set here rather than in the initializer list because m_expanded is declared before
    // m_storeKey and would be initialized before the key exists.
    m_expanded = AiWorkLogExpansionStore::instance().expandedForMount(m_storeKey);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *row = new QWidget;
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 4, 0, 4);
    rowLayout->setSpacing(0);
    auto *prompt = commandBlockLabel(QStringLiteral(">_"), commandBlockStyle(this, OrvaneColors::faintText, 600, true));
    rowLayout->addWidget(prompt, 0, Qt::AlignTop);
    rowLayout->addSpacing(8);

    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    TextStyleSpec titleStyle;
    titleStyle.size = CustomTextSize::size12(this);
    titleStyle.weight = 500;
    titleStyle.color = rgba(OrvaneColors::text);
    // The body gives each command in full, so the title can stop at two lines.
    m_title = new OrvaneParagraph(AiShellCommandTitleHelper::displayTitle(activity.commands, activity.title), titleStyle);
    m_title->setMaxLines(2);
    column->addWidget(m_title);
    if (const QString summary = _commandSummary(activity.commands); !summary.isEmpty()) {
        m_summary = commandBlockLabel(summary, commandBlockStyle(this, OrvaneColors::faintText, 400, true));
        column->addWidget(m_summary);
    }
    rowLayout->addLayout(column, 1);

    if (const std::optional<QString> duration = AiWorkLogDurationHelper::format(activity.durationMs)) {
        rowLayout->addSpacing(8);
        m_duration = commandBlockLabel(*duration, commandBlockStyle(this, OrvaneColors::faintText));
        rowLayout->addWidget(m_duration);
    }
    // An empty holder with its own layout, so that _syncStateMark can swap the mark without
    // touching the rest of the row. It has to exist before that method first runs.
    m_markBox = new QWidget;
    auto *markLayout = new QHBoxLayout(m_markBox);
    markLayout->setContentsMargins(8, 0, 0, 0);
    markLayout->setSpacing(0);
    rowLayout->addWidget(m_markBox);

    // With neither commands nor output there is nothing to open: the row gets a plain cursor and
    // no tap handler, so _toggleExpanded is never reached.
    if (m_expandable) {
        m_header = new OrvaneClickable(row, Qt::PointingHandCursor, this);
        connect(m_header, &OrvaneClickable::tapped, this, &AiCommandBlockWidget::_toggleExpanded);
    } else {
        m_header = new OrvaneClickable(row, Qt::ArrowCursor, this);
    }
    layout->addWidget(m_header);

    // These come after the header is in the layout, because _rebuildBody appends to that layout
    // and the body must land under the header.
    _syncStateMark();
    _rebuildBody();
    _scrollToBottomIfNeeded();
}

// Reads the paragraphs of the current body, so the list is empty while the card is closed. Each
// entry includes the leading "$ ".
QStringList AiCommandBlockWidget::shownCommandLines() const
{
    QStringList lines;
    for (const OrvaneParagraph *line : m_commandLines)
        lines << line->text();
    return lines;
}

// The flag is flipped first because both the chevron and the body are drawn from it. The
// notification goes out after the rebuild, when the card already has its new content. Without a
// store key the choice lasts only as long as this widget.
void AiCommandBlockWidget::_toggleExpanded()
{
    m_expanded = !m_expanded;
    _syncStateMark();
    _rebuildBody();
    if (m_storeKey)
        AiWorkLogExpansionStore::instance().setExpanded(*m_storeKey, m_expanded);
    AiChatUserLayoutChangeNotification::dispatch(this);
    _scrollToBottomIfNeeded();
}

void AiCommandBlockWidget::_syncStateMark()
{
    QLayout *markLayout = m_markBox->layout();
    // takeAt hands over the layout item but not its widget, so both are deleted here; otherwise
    // the old mark would stay a visible child of the box.
    while (QLayoutItem *item = markLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    QWidget *mark = nullptr;
    // Running is tested before failed, so a command that has printed an error but still runs keeps
    // the busy mark. The chevron appears only when no outcome is known, which means an expandable
    // card with a check or an exclamation mark has no arrow.
    if (m_outcome.running) {
        m_stateMark = StateMark::busy;
        mark = new OrvaneBusyMark(12);
    } else if (m_outcome.succeeded) {
        m_stateMark = StateMark::succeeded;
        mark = new CommandBlockOutcomeGlyph(true, kCommandBlockSuccessGreen);
    } else if (m_outcome.failed) {
        m_stateMark = StateMark::failed;
        mark = new CommandBlockOutcomeGlyph(false, OrvaneColors::accent);
    } else if (m_expandable) {
        m_stateMark = StateMark::chevron;
        auto *chevron = new QLabel;
        chevron->setFixedSize(16, 16);
        // The pixmap is asked for at the widget's device pixel ratio, so the 16 pixel icon can
        // stay sharp on a scaled screen.
        chevron->setPixmap(OrvaneIcons::pixmap(m_expanded ? QStringLiteral("expand_less") : QStringLiteral("expand_more"),
                                               16, rgba(OrvaneColors::faintText), devicePixelRatioF()));
        mark = chevron;
    } else {
        m_stateMark = StateMark::none;
    }
    // The box is hidden when empty because its 8 pixel left margin would otherwise still take room
    // at the end of the row.
    m_markBox->setVisible(mark != nullptr);
    if (mark)
        markLayout->addWidget(mark);
}

void AiCommandBlockWidget::_rebuildBody()
{
    // Deleting the body also deletes the children it owns and takes it out of the layout. The list
    // and pointers below refer to those children, so they must be cleared before the early return,
    // or a closed card would keep dangling pointers.
    delete m_body;
    m_body = nullptr;
    m_commandLines.clear();
    m_outputView = nullptr;
    m_outputScroll = nullptr;
    // Both flags are needed: the store may remember the card as open although this activity has
    // nothing to show.
    if (!m_expanded || !m_expandable)
        return;

    m_body = new QWidget(this);
    auto *bodyLayout = new QVBoxLayout(m_body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    bodyLayout->addWidget(commandBlockDivider());

    auto *shell = new QWidget;
    shell->setAutoFillBackground(true);
    QPalette shellPalette = shell->palette();
    shellPalette.setColor(QPalette::Window, rgba(OrvaneColors::baseSurface));
    shell->setPalette(shellPalette);
    auto *shellLayout = new QVBoxLayout(shell);
    shellLayout->setContentsMargins(0, 0, 0, 0);
    shellLayout->setSpacing(0);

    const bool running = m_outcome.running;
    const bool hasCommands = !m_activity.commands.isEmpty();
    if (hasCommands) {
        auto *section = new QWidget;
        auto *sectionLayout = new QVBoxLayout(section);
        sectionLayout->setContentsMargins(10, 8, 10, 8);
        sectionLayout->setSpacing(2);
        sectionLayout->addWidget(commandBlockLabel(QStringLiteral("Command"), commandBlockStyle(this, OrvaneColors::faintText, 500)));
        sectionLayout->addSpacing(2);
        TextStyleSpec commandStyle = commandBlockStyle(this, OrvaneColors::mutedText, 400, true);
        commandStyle.lineHeight = 1.45;
        for (const QString &command : m_activity.commands) {
            auto *line = new OrvaneParagraph(QStringLiteral("$ ") + command, commandStyle);
            sectionLayout->addWidget(line);
            m_commandLines.append(line);
        }
        shellLayout->addWidget(section);
    }

    // A finished command without output gets no result section, only its commands. A running one
    // gets the section at once, with "Running…" as its text.
    const bool resultShown = !m_activity.outputLines.isEmpty() || running;
    if (resultShown) {
        if (hasCommands)
            shellLayout->addWidget(commandBlockDivider());
        auto *section = new QWidget;
        section->setMinimumHeight(kCommandBlockResultMinHeight);
        auto *sectionLayout = new QVBoxLayout(section);
        sectionLayout->setContentsMargins(10, 8, 10, 8);
        sectionLayout->setSpacing(4);
        sectionLayout->addWidget(commandBlockLabel(QStringLiteral("Result"), commandBlockStyle(this, OrvaneColors::faintText, 500)));
        m_outputView = new IdeLogOutputView(_outputLogText(running, m_activity.outputLines),
                                            running ? QStringLiteral("Running…") : QStringLiteral("No output yet."));
        m_outputScroll = new CommandBlockOutputArea;
        m_outputScroll->setWidget(m_outputView);
        sectionLayout->addWidget(m_outputScroll);
        shellLayout->addWidget(section);
    }
    bodyLayout->addWidget(shell);
    layout()->addWidget(m_body);
}

// The scroll bar learns its maximum only once the new body has been laid out, so the jump waits
// for a frame. By then the card may have been deleted or closed again, hence the second look at
// both pointers.
void AiCommandBlockWidget::_scrollToBottomIfNeeded()
{
    if (!m_expanded || !m_outputScroll)
        return;
    afterFrame(this, [self = QPointer<AiCommandBlockWidget>(this)] {
        if (!self || !self->m_outputScroll)
            return;
        QScrollBar *bar = self->m_outputScroll->verticalScrollBar();
        bar->setValue(bar->maximum());
    });
}

} // namespace orvane
