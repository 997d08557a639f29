#pragma once

#include "app/project/project_model.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

namespace orvane {

class SupportTileButton;

// The customer's apps at the left of the support desk: which app the
// conversation is about. Follows the dashboard's list as it is.
class SupportProjectsSidebarWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 76;

    SupportProjectsSidebarWidget(const QList<ProjectModel> &projects, const std::optional<QString> &selectedProjectId,
                                 std::function<void(const QString &projectUid)> onSelect, QWidget *parent = nullptr);

    const QList<SupportTileButton *> &tiles() const { return m_tiles; }

private:
    QList<SupportTileButton *> m_tiles;
};

} // namespace orvane
