/*
 * Builds the list of changed files and keeps it in step with the host's inputs. setInputs takes a
 * snapshot and shows a busy mark, a short text or a fresh row widget per change; rows are
 * replaced, not updated. The selection belongs to the host: a tap or a key step only calls
 * onSelect, and the highlight moves when new inputs arrive. Callbacks should be set before the
 * inputs, because whether rows get a discard control is decided while they are built.
 */
#include "app/project/version/cloud_sync_changed_files_pane.h"

#include "app/project/version/cloud_sync_file_change_kind_icon.h"
#include "app/project/version/cloud_sync_panel_box.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_icons.h"
#include "app/ui/orvane_shimmer.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvane {

namespace {

QLabel *changedFileLabel(const QString &text, const char *name, int pixelSize, bool bold, const QColor &color,
                         QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    // Plain text keeps a file name that contains markup characters from being rendered as rich
    // text.
    label->setTextFormat(Qt::PlainText);
    // The ignored width lets a long name or folder be cut off instead of widening the row.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(color.name(QColor::HexArgb)));
    return label;
}

} // namespace

CloudSyncChangedFileRow::CloudSyncChangedFileRow(const Options &options, std::function<void()> onTap,
                                                 std::function<void()> onDiscard, QWidget *parent)
    : QWidget(parent), m_options(options), m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("changedFileRow"));
    setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 6, 6);
    row->setSpacing(8);
    row->addWidget(new CloudSyncFileChangeKindIcon(options.change.kind, CloudSyncFileChangeKindIcon::defaultSize, this));

    // The path is split at its last slash: "src/ui/main.cpp" has it at 6, giving the name
    // "main.cpp" and the folder "src/ui". "README.md" has none (-1), so the whole path is the name
    // and no folder line is added.
    const QString path = options.change.path;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    auto *column = new QVBoxLayout;
    column->setSpacing(1);
    column->addWidget(changedFileLabel(slash >= 0 ? path.mid(slash + 1) : path, "fileName", 13, true,
                                       rgba(OrvaneColors::text), this));
    if (slash >= 0)
        column->addWidget(changedFileLabel(path.left(slash), "fileFolder", 11, false, rgba(OrvaneColors::mutedText), this));
    row->addLayout(column, 1);

    if (options.showDiscard) {
        // The busy mark takes the button's place, so a second discard cannot be started from this
        // row while one runs.
        if (options.isDiscarding) {
            auto *busy = new OrvaneBusyMark(16, this);
            busy->setObjectName(QStringLiteral("discardBusy"));
            busy->setToolTip(QStringLiteral("Discard changes to this file"));
            row->addWidget(busy);
        } else {
            m_discard = new QToolButton(this);
            m_discard->setObjectName(QStringLiteral("discardFileButton"));
            m_discard->setAutoRaise(true);
            m_discard->setToolTip(QStringLiteral("Discard changes to this file"));
            m_discard->setIcon(QIcon(OrvaneIcons::pixmap(QStringLiteral("undo"), 16, rgba(OrvaneColors::red))));
            m_discard->setCursor(Qt::PointingHandCursor);
            connect(m_discard, &QToolButton::clicked, this, [onDiscard = std::move(onDiscard)] {
                if (onDiscard)
                    onDiscard();
            });
            row->addWidget(m_discard);
        }
    }
}

void CloudSyncChangedFileRow::paintEvent(QPaintEvent *)
{
    if (!m_options.isSelected)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(withAlphaColor(OrvaneColors::accent, 0.45), 1));
    painter.setBrush(rgba(OrvaneColors::hoverSurface));
    // A 1 px pen is centred on its path, so the half-pixel inset keeps the whole border inside the
    // widget and on full pixels.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

void CloudSyncChangedFileRow::mouseReleaseEvent(QMouseEvent *event)
{
    // The release has to land inside the row, so dragging off before letting go cancels the tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
        m_onTap();
}

CloudSyncChangedFilesPane::CloudSyncChangedFilesPane(QWidget *parent) : CloudSyncListPaneBase(parent)
{
    setObjectName(QStringLiteral("changedFilesList"));
}

CloudSyncChangedFileRow *CloudSyncChangedFilesPane::row(int index) const
{
    if (index < 0 || index >= rows().size())
        return nullptr;
    // The cast holds because setInputs puts nothing but CloudSyncChangedFileRow widgets into the
    // list; another row type would break it.
    return static_cast<CloudSyncChangedFileRow *>(rows().at(index));
}

void CloudSyncChangedFilesPane::setInputs(const Inputs &inputs)
{
    // This must be compared before m_inputs is overwritten. The first call counts as a change even
    // if nothing is selected.
    const bool selectionChanged = !m_hasInputs || inputs.selectedPath != m_inputs.selectedPath;
    m_inputs = inputs;
    m_hasInputs = true;
    if (inputs.isLoading) {
        setRows({}, cloudSyncCentredBusy("filesLoading"));
        applyFocusRules(inputs.autofocus, inputs.focusRequest, 0);
        return;
    }
    if (inputs.changes.isEmpty()) {
        setRows({}, cloudSyncCentredText(QStringLiteral("No file changes"), "noFileChanges"));
        applyFocusRules(inputs.autofocus, inputs.focusRequest, 0);
        return;
    }
    QList<QWidget *> built;
    // Stays -1 when nothing is selected or the selected path is not among the changes.
    int selectedIndex = -1;
    for (int i = 0; i < inputs.changes.size(); ++i) {
        const CloudPushFileChangeView &change = inputs.changes.at(i);
        CloudSyncChangedFileRow::Options options;
        options.change = change;
        options.isSelected = inputs.selectedPath && change.path == *inputs.selectedPath;
        options.showDiscard = bool(m_callbacks.onDiscard);
        options.isDiscarding = inputs.discardingPath && *inputs.discardingPath == change.path;
        if (options.isSelected)
            selectedIndex = i;
        // The change is captured by copy, since the row outlives the inputs reference. The
        // callbacks are looked up at tap time, so a later setCallbacks also reaches existing rows.
        auto onTap = [this, change] {
            setFocus(Qt::MouseFocusReason);
            if (m_callbacks.onSelect)
                m_callbacks.onSelect(change);
        };
        auto onDiscard = [this, change] {
            if (m_callbacks.onDiscard)
                m_callbacks.onDiscard(change);
        };
        built.append(new CloudSyncChangedFileRow(options, onTap, onDiscard));
    }
    placeRows(built, inputs.autofocus, inputs.focusRequest, selectedIndex, selectionChanged);
}

bool CloudSyncChangedFilesPane::sideKey(int key)
{
    if (key != Qt::Key_Left || !m_callbacks.onFocusHistory)
        return false;
    m_callbacks.onFocusHistory();
    return true;
}

// Steps from the selected file and stops at the ends without wrapping: with 5 files and index 4
// selected, a step of 1 is bounded back to 4 and nothing is reported. Without a valid selection a
// forward step picks the first file and a backward step does nothing. Needs at least one change in
// the list.
void CloudSyncChangedFilesPane::moveSelection(int step)
{
    int current = -1;
    for (int i = 0; i < m_inputs.changes.size(); ++i) {
        if (m_inputs.selectedPath && m_inputs.changes.at(i).path == *m_inputs.selectedPath) {
            current = i;
            break;
        }
    }
    if (current < 0) {
        if (step > 0 && m_callbacks.onSelect)
            m_callbacks.onSelect(m_inputs.changes.first());
        return;
    }
    const int next = qBound(0, current + step, int(m_inputs.changes.size()) - 1);
    if (next != current && m_callbacks.onSelect)
        m_callbacks.onSelect(m_inputs.changes.at(next));
}

} // namespace orvane
