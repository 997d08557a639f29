#pragma once

#include "app/ide/workbench/ide_user_config_model.h"

#include <QWidget>

namespace orvane {

// The picture of one workbench zone on the layout board: a header strip with
// the short name and the share, the zone's icon below. Highlighted draws the
// accent border; lifted adds a shadow (the copy under the pointer); ghost
// draws at 40 % opacity (the slot a drag left).
class IdeLayoutMonitorBody : public QWidget {
    Q_OBJECT
public:
    static constexpr int headerHeight = 36;

    explicit IdeLayoutMonitorBody(IdeLayoutZoneId zone, QWidget *parent = nullptr);

    IdeLayoutZoneId zone() const { return m_zone; }
    bool isHighlighted() const { return m_highlighted; }
    bool isGhost() const { return m_ghost; }
    void setHighlighted(bool highlighted);
    void setLifted(bool lifted);
    void setGhost(bool ghost);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    IdeLayoutZoneId m_zone;
    bool m_highlighted = false;
    bool m_lifted = false;
    bool m_ghost = false;
    bool m_hovered = false;
};

} // namespace orvane
