/*
 * Shows the agent's subtasks as a column of rows, each with a coloured glyph, a title, the model's
 * name and a line of detail. The constructor turns each activity into plain facts through
 * _taskFacts and builds its row from them alone, keeping the row's widgets in m_rows. A task that
 * has not ended gets a shimmer over its detail. Below the rows a waiting notice is added when the
 * reply is both streaming and live and _hasRunning finds a task still at work.
 */
#include "app/ai/blocks/ai_cursor_task_group_widget.h"

#include "app/ui/custom_text_size.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_paragraph.h"
#include "app/ui/orvane_shimmer.h"
#include "app/ui/theme_values.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSet>
#include <QVBoxLayout>

namespace orvane {
namespace {

constexpr QRgb kTaskGroupSuccessGreen = 0xFF3FB950;
constexpr int kTaskGroupGlyphSize = 12;

// The lookup in these three sets is exact, so a status has to be trimmed and lowercased before it
// is tested; _taskFacts does both.
const QSet<QString> &taskGroupDoneStatuses()
{
    static const QSet<QString> statuses{QStringLiteral("done"), QStringLiteral("completed"),
                                        QStringLiteral("complete"), QStringLiteral("success")};
    return statuses;
}

const QSet<QString> &taskGroupFailedStatuses()
{
    static const QSet<QString> statuses{QStringLiteral("failed"), QStringLiteral("error")};
    return statuses;
}

const QSet<QString> &taskGroupCancelledStatuses()
{
    static const QSet<QString> statuses{QStringLiteral("cancelled"), QStringLiteral("canceled")};
    return statuses;
}

// Returns the first candidate with visible text, trimmed: an unset value, then "  ", then " Find
// tests " gives "Find tests". When all are unset or blank the result is an empty string.
QString taskGroupFirstNonBlank(std::initializer_list<std::optional<QString>> candidates)
{
    for (const std::optional<QString> &candidate : candidates) {
        if (candidate && !candidate->trimmed().isEmpty())
            return candidate->trimmed();
    }
    return QString();
}

// Four dots in a diamond around the centre of a 12 x 12 box.
class TaskGroupDiamondDots final : public QWidget {
public:
    explicit TaskGroupDiamondDots(const QColor &color) : m_color(color)
    {
        setFixedSize(kTaskGroupGlyphSize, kTaskGroupGlyphSize);
    }

    QColor color() const { return m_color; }
    void setColor(const QColor &color)
    {
        // An unchanged colour asks for no repaint.
        if (color == m_color)
            return;
        m_color = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setOpacity(0.9);
        p.setBrush(m_color);
        const QPointF centre(width() / 2.0, height() / 2.0);
        // Each dot reaches 3.2 + 1.4 = 4.6 pixels from the centre, inside the 6 pixels that half
        // of the box allows.
        constexpr double offset = 3.2;
        constexpr double radius = 1.4;
        for (const QPointF &delta : {QPointF(0, -offset), QPointF(offset, 0), QPointF(0, offset), QPointF(-offset, 0)})
            p.drawEllipse(centre + delta, radius, radius);
    }

private:
    QColor m_color;
};

} // namespace

// Derives everything a row shows from one activity. A status of " Completed " becomes "completed",
// which counts as done: a green glyph, no shimmer, and "Completed" as the detail unless the task
// brought its own text. The three status sets do not overlap, so at most one of done, failed and
// cancelled is true.
AiCursorTaskGroupWidget::TaskFacts AiCursorTaskGroupWidget::_taskFacts(const AiExploreActivity &task)
{
    TaskFacts facts;
    facts.title = taskGroupFirstNonBlank({task.taskDescription, task.query, task.label});
    // A missing status is read as running. A blank one stays empty, but it matches none of the
    // sets and so counts as working too.
    facts.status = task.taskStatus ? task.taskStatus->trimmed().toLower() : QStringLiteral("running");
    const bool done = taskGroupDoneStatuses().contains(facts.status);
    const bool failed = taskGroupFailedStatuses().contains(facts.status);
    const bool cancelled = taskGroupCancelledStatuses().contains(facts.status);
    const QString detail = task.taskDetail.value_or(QString()).trimmed();
    // The task's own detail wins in every state; the fixed words only fill the gap.
    if (!detail.isEmpty())
        facts.detail = detail;
    else if (done)
        facts.detail = QStringLiteral("Completed");
    else if (failed)
        facts.detail = QStringLiteral("Failed");
    else if (cancelled)
        facts.detail = QStringLiteral("Cancelled");
    else
        facts.detail = QStringLiteral("Working…");
    // Any status outside the three sets counts as working, including words this code does not
    // know.
    facts.working = !done && !failed && !cancelled;
    const QString model = task.taskAgent.value_or(QString()).trimmed();
    facts.modelLabel = model.isEmpty() ? QStringLiteral("Agent") : model;
    // A failed task keeps the running orange: both ask for the user's eye.
    facts.accent = rgba(done ? kTaskGroupSuccessGreen : cancelled ? OrvaneColors::faintText : OrvaneColors::accent);
    return facts;
}

// Narrower than the working flag of _taskFacts: only a missing or blank status, "running" and
// "in_progress" count here. An unknown word such as "queued" shimmers in its row but does not
// bring up the waiting notice. An empty list gives false.
bool AiCursorTaskGroupWidget::_hasRunning(const QList<AiExploreActivity> &tasks)
{
    for (const AiExploreActivity &task : tasks) {
        const QString status = task.taskStatus.value_or(QString()).trimmed().toLower();
        if (status.isEmpty() || status == QLatin1String("running") || status == QLatin1String("in_progress"))
            return true;
    }
    return false;
}

// The glyph's class is local to this source file, so its colour is read through this cast. A row
// whose glyph is null or of another type gives an invalid QColor.
QColor AiCursorTaskGroupWidget::glyphColor(const RowView &row)
{
    const auto *dots = dynamic_cast<const TaskGroupDiamondDots *>(row.glyph);
    return dots ? dots->color() : QColor();
}

AiCursorTaskGroupWidget::AiCursorTaskGroupWidget(const QList<AiExploreActivity> &tasks, bool streaming, bool live,
                                                 QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // An empty group keeps its layout but has no rows and no notice.
    if (tasks.isEmpty())
        return;

    TextStyleSpec titleStyle;
    titleStyle.size = CustomTextSize::size12(this);
    titleStyle.weight = 600;
    titleStyle.lineHeight = 1.3;
    titleStyle.color = rgba(OrvaneColors::text);
    TextStyleSpec modelStyle;
    modelStyle.size = CustomTextSize::size11(this);
    modelStyle.color = rgba(OrvaneColors::faintText);
    TextStyleSpec detailStyle = modelStyle;
    detailStyle.lineHeight = 1.35;
    // Takes 90% of the colour's own alpha instead of setting a fixed one, so a colour that is
    // already translucent stays in proportion.
    detailStyle.color = withAlphaColor(OrvaneColors::faintText, qAlpha(OrvaneColors::faintText) / 255.0 * 0.9);

    for (const AiExploreActivity &task : tasks) {
        const TaskFacts facts = _taskFacts(task);
        RowView view;
        view.row = new QWidget(this);
        auto *rowLayout = new QHBoxLayout(view.row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(10);

        auto *glyphColumn = new QVBoxLayout;
        glyphColumn->setContentsMargins(0, 3, 0, 0);
        view.glyph = new TaskGroupDiamondDots(facts.accent);
        // Aligned rather than pushed up by a spacer: a spacer would make the
        // whole group grow into any height its parent has to spare.
        glyphColumn->addWidget(view.glyph, 0, Qt::AlignTop);
        rowLayout->addLayout(glyphColumn);

        auto *column = new QVBoxLayout;
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        auto *titleLine = new QHBoxLayout;
        titleLine->setContentsMargins(0, 0, 0, 0);
        titleLine->setSpacing(10);
        view.title = new OrvaneParagraph(facts.title, titleStyle);
        view.title->setMaxLines(2);
        titleLine->addWidget(view.title, 1);
        view.model = new QLabel(facts.modelLabel);
        view.model->setTextFormat(Qt::PlainText);
        view.model->setFont(modelStyle.font());
        QPalette modelPalette = view.model->palette();
        modelPalette.setColor(QPalette::WindowText, *modelStyle.color);
        view.model->setPalette(modelPalette);
        titleLine->addWidget(view.model, 0, Qt::AlignTop);
        column->addLayout(titleLine);

        view.detail = new OrvaneParagraph(facts.detail, detailStyle);
        view.detail->setMaxLines(2);
        if (facts.working) {
            OrvaneParagraph *detail = view.detail;
            // The shimmer takes the paragraph's place in the column, while view.detail still
            // points to the paragraph itself. The callback hashes what decides how the text looks:
            // its words, line limit, font and colour. An unset line limit enters as -1 and an
            // unset colour as 0.
            view.detailShimmer = new OrvaneShimmer(detail, [detail] {
                const TextStyleSpec &style = detail->style();
                return std::optional<size_t>(qHashMulti(0, detail->text(), detail->maxLines().value_or(-1),
                                                        style.font().key(), style.color ? style.color->rgba() : 0u));
            });
            column->addWidget(view.detailShimmer);
        } else {
            column->addWidget(view.detail);
        }
        rowLayout->addLayout(column, 1);
        layout->addWidget(view.row);
        m_rows.append(view);
    }

    // All three conditions must hold, so a finished reply or one that is not live shows no notice
    // even if a task was left marked as running.
    if (streaming && live && _hasRunning(tasks)) {
        // The layout already puts 8 pixels between its items, so 10 - 8 = 2 more give a gap of 10
        // above the notice.
        layout->addSpacing(10 - layout->spacing());
        m_waitingNotice = new QLabel(QStringLiteral("Waiting for subagent"), this);
        m_waitingNotice->setTextFormat(Qt::PlainText);
        m_waitingNotice->setFont(modelStyle.font());
        QPalette palette = m_waitingNotice->palette();
        palette.setColor(QPalette::WindowText, *modelStyle.color);
        m_waitingNotice->setPalette(palette);
        layout->addWidget(m_waitingNotice);
    }
}

} // namespace orvane
