/*
 * Builds the index panel once in the constructor and afterwards only rewrites its texts, colours
 * and switches from the workspace. Change notices from the workspace, and from the project
 * controller when there is one, run refresh(), which reads everything anew. Switches and buttons
 * call the workspace directly and do not touch the labels, so what they change shows up through
 * the next notice. The workspace is held by reference and must outlive the panel, whereas the
 * project controller may vanish earlier and is checked on each use.
 */
#include "app/ai/composer_bar/codebase_index_panel.h"

#include "app/ai/composer_bar/ai_composer_switch_mark.h"
#include "app/ai/composer_bar/ai_composer_text_label.h"
#include "app/ai/composer_bar/codebase_index_chip.h"
#include "app/ai/markup/ai_path_display_helper.h"
#include "app/core/clock.h"
#include "app/core/spawn.h"
#include "app/project/controller_project.h"
#include "app/ui/custom_text_size.h"
#include "app/ui/dialog_close_button.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_popup_panel.h"
#include "app/ui/theme_helper.h"
#include "app/workspace/controller_cursor_workspace.h"

#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <functional>

namespace orvane {
namespace {

// The linear progress bar: 6 high, rounded ends, the status colour over a
// track of that colour at 20 %.
class IndexProgressBar final : public QWidget {
public:
    explicit IndexProgressBar(QWidget *parent) : QWidget(parent) { setFixedHeight(6); }

    void setState(double value, const QColor &color)
    {
        // Clamped here because paintEvent multiplies the width by this value; anything above 1
        // would run past the right edge.
        m_value = std::clamp(value, 0.0, 1.0);
        m_color = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        QColor track = m_color;
        track.setAlphaF(0.2f);
        p.setBrush(track);
        p.drawRoundedRect(QRectF(rect()), 3, 3);
        // The track is already drawn, so an empty bar still shows. Above zero the fill is a share
        // of the width: 0.5 of a 300 wide bar paints 150.
        if (m_value <= 0)
            return;
        p.setBrush(m_color);
        p.drawRoundedRect(QRectF(0, 0, width() * m_value, height()), 3, 3);
    }

private:
    double m_value = 0;
    QColor m_color;
};

QFrame *indexPanelDivider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    // HexArgb keeps the alpha in the colour name; the default name format would drop it and draw a
    // translucent line opaque.
    line->setStyleSheet(QStringLiteral("background: %1;").arg(QColor::fromRgba(OrvaneColors::hairline).name(QColor::HexArgb)));
    return line;
}

// Replaces the label's whole style sheet, so any other rule put on such a label is lost at the
// next refresh.
void indexPanelColor(QLabel *label, const QColor &color)
{
    label->setStyleSheet(QStringLiteral("color: %1;").arg(color.name(QColor::HexArgb)));
}

// Builds one setting row, with the texts taking the spare width and the switch at the right.
// `switchOut` must not be null: it receives the switch, which refresh() later needs in order to
// set it.
QWidget *indexToggleRow(const QString &title, const QString &description, QWidget **switchOut,
                        std::function<void(bool)> onChanged, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 2, 0, 2);
    line->setSpacing(10);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(AiComposerTextLabel::create(title, CustomTextSize::size12(parent), false, OrvaneColors::text, row));
    QLabel *note = AiComposerTextLabel::create(description, CustomTextSize::size10(parent), false, OrvaneColors::mutedText, row);
    note->setWordWrap(true);
    texts->addWidget(note);
    line->addLayout(texts, 1);
    // Starts off regardless of the setting; the refresh() at the end of the constructor puts in
    // the workspace's real value.
    auto *toggle = new AiComposerSwitchMark(false, std::move(onChanged), row);
    line->addWidget(toggle, 0, Qt::AlignVCenter);
    *switchOut = toggle;
    return row;
}

} // namespace

CodebaseIndexPanel::CodebaseIndexPanel(ControllerCursorWorkspace &workspace, ControllerProject *project,
                                       std::function<void()> onClose, QWidget *parent)
    : QWidget(parent), m_workspace(workspace), m_projectController(project), m_onClose(std::move(onClose))
{
    setObjectName(QStringLiteral("CodebaseIndexPanel"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(14, 12, 14, 14);
    column->setSpacing(8);

    auto *header = new QHBoxLayout;
    header->addWidget(AiComposerTextLabel::create(QStringLiteral("Codebase Indexing"), CustomTextSize::size12(this) + 1,
                                                  true, OrvaneColors::text, content),
                      1);
    auto *close = new DialogCloseButton([this] {
        if (m_onClose)
            m_onClose();
    });
    m_close = close;
    header->addWidget(close);
    column->addLayout(header);

    QLabel *note = AiComposerTextLabel::create(
        QStringLiteral("The agent indexes this project in the cloud. Sync lists files on the workspace. Add ignores in "
                       ".gitignore or .orvaneignore."),
        CustomTextSize::size10(this), false, OrvaneColors::mutedText, content);
    note->setWordWrap(true);
    column->addWidget(note);
    column->addWidget(AiComposerTextLabel::create(QStringLiteral("Cloud workspace"), CustomTextSize::size10(this), true,
                                                  OrvaneColors::text, content));

    auto *figures = new QHBoxLayout;
    m_percent = AiComposerTextLabel::create(QString(), CustomTextSize::size12(this), true, OrvaneColors::text, content);
    figures->addWidget(m_percent);
    figures->addStretch(1);
    m_synced = AiComposerTextLabel::create(QString(), CustomTextSize::size10(this), false, OrvaneColors::mutedText, content);
    figures->addWidget(m_synced);
    column->addLayout(figures);
    m_bar = new IndexProgressBar(content);
    column->addWidget(m_bar);
    m_status = AiComposerTextLabel::create(QString(), CustomTextSize::size10(this), false, OrvaneColors::text, content);
    m_status->setWordWrap(true);
    column->addWidget(m_status);
    m_project = AiComposerTextLabel::create(QString(), CustomTextSize::size10(this), false, OrvaneColors::mutedText, content);
    // The fixed font has to be set before the height limit below, which is measured from the
    // label's own metrics. With a line spacing of 15 the limit is 32, room for two lines of a long
    // path.
    m_project->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_project->setWordWrap(true);
    m_project->setMaximumHeight(m_project->fontMetrics().lineSpacing() * 2 + 2);
    column->addWidget(m_project);

    column->addWidget(indexPanelDivider(content));
    // The handlers below capture this pointer instead of the panel, so a sync that is still
    // running after the panel closes is not handed anything of the panel's.
    ControllerCursorWorkspace *target = &m_workspace;
    column->addWidget(indexToggleRow(QStringLiteral("Index after each change"),
                                     QStringLiteral("Re-sync the workspace index after file saves."), &m_autoSwitch,
                                     [target](bool on) { target->setAutoIndexEnabled(on); }, content));
    column->addWidget(indexToggleRow(QStringLiteral("Ignore files in .gitignore / .orvaneignore"),
                                     QStringLiteral("Honored when indexing the workspace."), &m_ignoreSwitch,
                                     [target](bool on) { target->setRespectIgnoreFiles(on); }, content));
    column->addWidget(indexPanelDivider(content));

    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    m_sync = new OrvaneButton(QStringLiteral("Sync"),
                              ThemeHelper::orvaneToolbarChipButtonStyle(QMarginsF(10, 6, 10, 6), QColor::fromRgba(OrvaneColors::accent)),
                              content);
    m_sync->setIconName(QStringLiteral("sync"));
    connect(m_sync, &QAbstractButton::clicked, this,
            [target] { spawn(target->sync(), QStringLiteral("CodebaseIndexPanel.sync")); });
    m_delete = new OrvaneButton(QStringLiteral("Delete Index"),
                                ThemeHelper::orvaneToolbarChipButtonStyle(QMarginsF(10, 6, 10, 6), QColor::fromRgba(OrvaneColors::red)),
                                content);
    m_delete->setIconName(QStringLiteral("delete"));
    // Runs at once on the click, unlike the sync above, which is a task handed to spawn.
    connect(m_delete, &QAbstractButton::clicked, this, [target] { target->deleteIndex(); });
    actions->addWidget(m_sync, 1);
    actions->addWidget(m_delete, 1);
    column->addLayout(actions);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new OrvanePopupPanel(content, double(panelWidth)));

    // Connected with the panel as receiver, so Qt drops both connections when the panel is
    // destroyed and refresh() can't run on a dead object.
    connect(&m_workspace, &ChangeNotifier::changed, this, &CodebaseIndexPanel::refresh);
    if (m_projectController)
        connect(m_projectController.data(), &ChangeNotifier::changed, this, &CodebaseIndexPanel::refresh);
    // Must stay last: refresh() writes to the labels, bar, switches and buttons without null
    // checks, so they all have to exist by now.
    refresh();
}

QString CodebaseIndexPanel::_formatSynced(const QDateTime &lastSync)
{
    // Both times are milliseconds since the epoch, so the time zone of `lastSync` has no effect. A
    // sync time ahead of the clock gives a negative age and reads as "just now".
    const qint64 elapsedMs = Clock::instance().nowMs() - lastSync.toMSecsSinceEpoch();
    const qint64 seconds = elapsedMs / 1000;
    if (seconds < 60)
        return QStringLiteral("Synced just now");
    const qint64 minutes = seconds / 60;
    if (minutes < 60)
        return QStringLiteral("Synced ") + QString::number(minutes) + QStringLiteral("m ago");
    // Whole division drops the remainder and hours are the largest unit: 119 minutes reads "1h
    // ago", and 1800 minutes "30h ago".
    return QStringLiteral("Synced ") + QString::number(minutes / 60) + QStringLiteral("h ago");
}

QString CodebaseIndexPanel::_readyLabel(int fileCount) { return QString::number(fileCount) + QStringLiteral(" files"); }

QColor CodebaseIndexPanel::statusColor() const
{
    // Shares the chip's rule, so the ring and the open panel show the same colour for the same
    // state.
    return CodebaseIndexChip::statusColor(m_workspace.phase(), m_workspace.percentComplete());
}

QColor CodebaseIndexPanel::statusTextColor() const { return m_statusTextColor; }

// Dividing by 100.0 keeps the fraction: 45 gives 0.45, where integer division would give 0 for
// everything below 100.
double CodebaseIndexPanel::progress() const { return std::clamp(m_workspace.percentComplete(), 0, 100) / 100.0; }

// Safe to call repeatedly, since it sets every value from the current state and adds no widgets.
// The "ago" text is worked out here and stands until the next call, as no timer drives it.
void CodebaseIndexPanel::refresh()
{
    const QColor color = statusColor();
    m_percent->setText(QString::number(m_workspace.percentComplete()) + QLatin1Char('%'));
    indexPanelColor(m_percent, color);
    const std::optional<QDateTime> &last = m_workspace.lastIndexedAt();
    m_synced->setVisible(last.has_value());
    m_synced->setText(last ? _formatSynced(*last) : QString());
    // m_bar is declared as a plain QWidget because the bar's type is local to this source; the
    // cast holds as long as the constructor puts an IndexProgressBar there.
    static_cast<IndexProgressBar *>(m_bar)->setState(progress(), color);

    switch (m_workspace.phase()) {
    case CodebaseIndexPhase::error:
        // The stock text stands in only when no message is set. The message takes the accent
        // colour, while the percentage and bar keep the one from statusColor().
        m_status->setText(m_workspace.errorMessage().value_or(QStringLiteral("Indexing failed")));
        m_statusTextColor = QColor::fromRgba(OrvaneColors::accent);
        break;
    case CodebaseIndexPhase::indexing:
        m_status->setText(m_workspace.statusLabel());
        m_statusTextColor = color;
        break;
    case CodebaseIndexPhase::idle:
    case CodebaseIndexPhase::ready:
        // Idle and ready look the same here: the file count in the normal text colour, with no
        // word about the phase.
        m_status->setText(_readyLabel(m_workspace.fileCount()));
        m_statusTextColor = QColor::fromRgba(OrvaneColors::text);
        break;
    }
    indexPanelColor(m_status, m_statusTextColor);

    const std::optional<QString> &root = m_workspace.projectRoot();
    // Without a root the line is hidden and its old text left in place; it is rewritten once a
    // root is there again.
    m_project->setVisible(root.has_value());
    if (root) {
        QString name;
        // The name is trimmed so that one made of blanks counts as empty and falls back to the
        // display form of the root path.
        if (m_projectController && m_projectController->currentProject())
            name = m_projectController->currentProject()->name.trimmed();
        m_project->setText(name.isEmpty() ? AiPathDisplayHelper::forProjectRoot(*root) : name);
    }

    // Sets the switches from the workspace each time, so a setting changed elsewhere shows here
    // after its notice.
    static_cast<AiComposerSwitchMark *>(m_autoSwitch)->setOn(m_workspace.autoIndexEnabled());
    static_cast<AiComposerSwitchMark *>(m_ignoreSwitch)->setOn(m_workspace.respectIgnoreFiles());
    // Only a running index locks the buttons; after an error both stay enabled, so the user can
    // sync again or delete the index.
    const bool idleEnough = m_workspace.phase() != CodebaseIndexPhase::indexing;
    m_sync->setEnabled(idleEnough);
    m_delete->setEnabled(idleEnough);
}

} // namespace orvane
