/*
 * Shows the workbench zones as a row of slots in the order the IDE settings hold. A drop makes the
 * settings swap two positions, and the row is rebuilt when the settings announce a change; the
 * board does not reorder slots by itself. m_shown is the order last drawn, and m_slots runs
 * parallel to it.
 */
#include "app/ide/ide_layout_settings_board.h"

#include "app/ide/controller_ide_settings.h"
#include "app/ide/ide_layout_slot.h"
#include "app/ide/ide_layout_zone_info.h"
#include "app/project/project_view_widgets.h"
#include "app/ui/orvane_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace orvane {

IdeLayoutSettingsBoard::IdeLayoutSettingsBoard(ControllerIdeSettings &settings, QWidget *parent)
    : QWidget(parent), m_settings(settings)
{
    setObjectName(QStringLiteral("ideLayoutSettingsBoard"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    QLabel *hint = projectViewLabel(QStringLiteral("Drag columns to reorder Design and Dev. Design hides the explorer "
                                                   "and uses the canvas as the editor."),
                                    12, 400, OrvaneColors::mutedText, this);
    hint->setWordWrap(true);
    column->addWidget(hint);
    auto *frame = new ProjectTintedBox(rgba(OrvaneColors::hairline), this);
    auto *frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(8, 8, 8, 8);
    m_row = new QWidget(frame);
    m_rowLayout = new QHBoxLayout(m_row);
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(slotGap);
    frameLayout->addWidget(m_row);
    column->addWidget(frame);
    column->addStretch(1);
    connect(&m_settings, &ChangeNotifier::changed, this, [this] { showOrder(); });
    showOrder();
}

IdeLayoutSlot *IdeLayoutSettingsBoard::slotAt(int index) const
{
    // An index outside the row gives null.
    return index >= 0 && index < m_slots.size() ? m_slots[index] : nullptr;
}

void IdeLayoutSettingsBoard::showOrder()
{
    const QList<IdeLayoutZoneId> order = m_settings.layoutOrder();
    // The settings announce other changes too, such as the auto-save switch. Those keep the slots,
    // and with them a drag in progress.
    if (order == m_shown && !m_slots.isEmpty())
        return;
    m_shown = order;
    // A drop lands here from inside the slot's own drop handler, so the old
    // slots go after the event.
    for (IdeLayoutSlot *old : m_slots) {
        // The old slots live on until the event loop deletes them, so they leave the layout and
        // hide now, or they would share the row with the new ones.
        m_rowLayout->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    m_slots.clear();
    for (int i = 0; i < order.size(); ++i) {
        // A slot keeps the index it is built with, which is why a new order needs new slots and
        // not moved ones.
        auto *slot = new IdeLayoutSlot(
            i, order[i], [this](int dragged, int target) { m_settings.swapLayoutSlots(dragged, target); }, m_row);
        // The stretch factor sets the width: with 20, 55 and 25, slots that share 600 px get 120,
        // 330 and 150.
        m_rowLayout->addWidget(slot, IdeLayoutZoneInfo::of(order[i]).relativeWidth);
        m_slots.append(slot);
    }
}

} // namespace orvane
