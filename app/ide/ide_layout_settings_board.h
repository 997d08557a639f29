#pragma once

#include "app/ide/workbench/ide_user_config_model.h"

#include <QList>
#include <QWidget>

class QHBoxLayout;

namespace orvane {

class ControllerIdeSettings;
class IdeLayoutSlot;

// The side-panels section: the three workbench zones in their order, each
// as wide as its share; dropping one slot onto another swaps the two zones.
class IdeLayoutSettingsBoard : public QWidget {
    Q_OBJECT
public:
    static constexpr int slotGap = 6;

    explicit IdeLayoutSettingsBoard(ControllerIdeSettings &settings, QWidget *parent = nullptr);

    QList<IdeLayoutZoneId> shownOrder() const { return m_shown; }
    // The slot at `index` of the shown order.
    IdeLayoutSlot *slotAt(int index) const;

private:
    void showOrder();

    ControllerIdeSettings &m_settings;
    QWidget *m_row = nullptr;
    QHBoxLayout *m_rowLayout = nullptr;
    QList<IdeLayoutZoneId> m_shown;
    QList<IdeLayoutSlot *> m_slots;
};

} // namespace orvane
