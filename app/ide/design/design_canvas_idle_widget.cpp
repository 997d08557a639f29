/*
 * Fills the canvas while there is no preview to show, with a build wait, a failure or a prompt.
 * The whole column is thrown away and built again by rebuild() whenever the inputs or the busy
 * state change, so no label is patched in place except the status line. While building, a
 * one-second ticker calls tick() to refresh that line. Pressing the fix button runs pressFix(),
 * which marks the widget busy, rebuilds, waits for the project's request and rebuilds again.
 */
#include "app/ide/design/design_canvas_idle_widget.h"

#include "app/ide/design/design_canvas_project.h"

#include "app/core/spawn.h"
#include "app/design/design_canvas_idle_copy_helper.h"
#include "app/platform/runner_wait_copy.h"
#include "app/toolchain/hosted_preview_error_helper.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvane {
namespace {

QLabel *idleText(const QString &text, int size, int weight, const char *colour)
{
    auto *label = new QLabel(text);
    // Plain text keeps Qt from reading angle brackets in a message as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color:%1;font-size:%2px;font-weight:%3;").arg(QLatin1String(colour)).arg(size).arg(weight));
    return label;
}

QLabel *idleIcon(const QString &glyph, const char *colour)
{
    QLabel *icon = idleText(glyph, 36, 400, colour);
    // shownTexts() recognises the icon by this name and leaves it out.
    icon->setObjectName(QStringLiteral("design_canvas_idle_icon"));
    return icon;
}

} // namespace

DesignCanvasIdleWidget::DesignCanvasIdleWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("design_canvas_idle"));
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("background:transparent;"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    auto *page = new QWidget;
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(24, 24, 24, 24);
    // Equal stretches above and below keep the content in the vertical middle while there is room;
    // beyond that the scroll area takes over.
    pageLayout->addStretch(1);
    m_content = new QWidget;
    m_column = new QVBoxLayout(m_content);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    pageLayout->addWidget(m_content, 0, Qt::AlignHCenter);
    pageLayout->addStretch(1);
    scroll->setWidget(page);
    // Has to come last, since it uses m_content and m_column.
    rebuild();
}

void DesignCanvasIdleWidget::setInputs(Inputs inputs, DesignCanvasProject *project)
{
    // The busy flag is left alone, so inputs that arrive during a fix request still show the
    // disabled button.
    m_inputs = std::move(inputs);
    m_project = project;
    rebuild();
}

void DesignCanvasIdleWidget::rebuild()
{
    while (QLayoutItem *item = m_column->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        // takeAt() passes the item to the caller, and deleting the item doesn't delete its widget.
        delete item;
    }
    // These point at widgets now due for deletion, so they are reset before anything can read
    // them.
    m_links.clear();
    m_fix = nullptr;
    m_status = nullptr;
    // Stops the ticker of an earlier build; the building branch starts a new one.
    m_ticker.cancel();
    m_content->setFixedWidth(m_inputs.building || m_inputs.failed ? 420 : 280);

    if (m_inputs.building) {
        m_column->addWidget(idleIcon(QStringLiteral("☁"), "#ff8a3d"));
        m_column->addSpacing(14);
        const bool machine = m_inputs.waitingForMachine;
        m_column->addWidget(idleText(machine ? QStringLiteral("Getting this preview ready.") : QStringLiteral("Building on the cloud"),
                                     16, 600, "#e6e6ec"));
        m_column->addSpacing(10);
        m_column->addWidget(idleText(machine ? QStringLiteral("This usually takes about 4 minutes.")
                                             : QStringLiteral("We're compiling your Flutter web app on Orvane's workspace. "
                                                              "Stay on this screen — Play opens when it's ready. A first "
                                                              "compile often takes 2–4 minutes."),
                                     13, 400, "#9a9aa6"));
        m_column->addSpacing(14);
        m_status = idleText(QString(), 13, 600, "#e6e6ec");
        m_column->addWidget(m_status);
        // Fills the line right away, as the ticker's first call is a second off.
        tick();
        QPointer<DesignCanvasIdleWidget> self(this);
        m_ticker = Clock::instance().periodic(1000, this, [self](const TimerHandle &) {
            if (self)
                self->tick();
        });
        // Building takes precedence over failed: no message, links or fix button are added.
        return;
    }
    m_column->addWidget(m_inputs.failed ? idleIcon(QStringLiteral("⚠"), "#ff8a3d") : idleIcon(QStringLiteral("▶"), "#3ecf6e"));
    m_column->addSpacing(12);
    QLabel *prompt = idleText(HostedPreviewErrorHelper::displayMessage(m_inputs.message, m_inputs.locations), 13, 400, "#9a9aa6");
    prompt->setObjectName(QStringLiteral("design_canvas_idle_message"));
    m_column->addWidget(prompt);
    if (!m_inputs.locations.isEmpty() && m_inputs.opensLocations && m_project) {
        m_column->addSpacing(14);
        // mid() copes with short lists: seven locations give five links, two give two.
        for (const HostedPreviewErrorLocation &location : m_inputs.locations.mid(0, maxLocationLinks)) {
            auto *link = new QPushButton(QStringLiteral("Line ") + QString::number(location.line) + QStringLiteral(" · ") +
                                         location.path);
            link->setCursor(Qt::PointingHandCursor);
            link->setStyleSheet(QStringLiteral(
                "QPushButton{color:#ff8a3d;text-decoration:underline;background:rgba(255,138,61,0.08);"
                "border:1px solid rgba(255,138,61,0.5);border-radius:6px;padding:4px 8px;}"
                "QPushButton:hover{background:rgba(255,138,61,0.18);}"));
            // The location is captured by value because the loop's reference doesn't outlive the
            // loop, while the click comes later.
            connect(link, &QPushButton::clicked, this, [this, location] {
                if (m_project)
                    m_project->openLocation(location);
            });
            m_links.append(link);
            m_column->addWidget(link);
            m_column->addSpacing(6);
        }
    }
    if (m_inputs.offersFix && m_project) {
        m_column->addSpacing(16);
        // Text and enabled state both come from m_busy, so any rebuild during the request gives
        // the same disabled button.
        m_fix = new QPushButton(m_busy ? QStringLiteral("Opening…") : QStringLiteral("Fix it now"));
        m_fix->setObjectName(QStringLiteral("design_canvas_fix_button"));
        m_fix->setEnabled(!m_busy);
        connect(m_fix, &QPushButton::clicked, this, [this] { spawn(pressFix(), QStringLiteral("DesignCanvasIdleWidget.fix")); });
        m_column->addWidget(m_fix, 0, Qt::AlignHCenter);
    }
}

void DesignCanvasIdleWidget::tick()
{
    if (!m_status)
        return;
    const qint64 now = Clock::instance().nowMs();
    // Without a start time the wait counts as just begun, so the elapsed time stays 0 on each
    // tick.
    const qint64 started = m_inputs.buildStartedAt ? m_inputs.buildStartedAt->toMSecsSinceEpoch() : now;
    // A start time ahead of the clock would give a negative wait: 2 seconds ahead is -2000 ms,
    // shown as 0.
    const qint64 elapsed = std::max<qint64>(0, now - started);
    m_status->setText(m_inputs.waitingForMachine
                          ? RunnerWaitCopy::countdownLine(elapsed)
                          : DesignCanvasIdleCopyHelper::estimateLine(DesignCanvasIdleCopyHelper::Elapsed(elapsed)));
}

QCoro::Task<void> DesignCanvasIdleWidget::pressFix()
{
    // Checked again here, so a second press during a running request does nothing.
    if (m_busy || !m_inputs.offersFix || !m_project)
        co_return;
    // The widget can be destroyed while the request is awaited, so members are touched afterwards
    // only through this pointer.
    QPointer<DesignCanvasIdleWidget> self(this);
    m_busy = true;
    rebuild();
    std::exception_ptr failure;
    try {
        QCoro::Task<void> asking = m_project->askAiToFix();
        co_await std::move(asking);
    } catch (...) {
        // Kept instead of passed on at once, so the button is enabled again on failure too; the
        // exception is rethrown at the end to whoever runs the task.
        failure = std::current_exception();
    }
    if (self) {
        self->m_busy = false;
        self->rebuild();
    }
    if (failure)
        std::rethrow_exception(failure);
}

QStringList DesignCanvasIdleWidget::shownTexts() const
{
    QStringList out;
    for (int i = 0; i < m_column->count(); ++i) {
        QWidget *widget = m_column->itemAt(i)->widget();
        // Spacings are layout items without a widget, so they give null here.
        if (!widget || widget->objectName() == QLatin1String("design_canvas_idle_icon"))
            continue;
        if (auto *label = qobject_cast<QLabel *>(widget))
            out.append(label->text());
        else if (auto *button = qobject_cast<QPushButton *>(widget))
            out.append(button->text());
    }
    return out;
}

} // namespace orvane
