#pragma once

#include <QString>
#include <QWidget>

#include <optional>

namespace orvane {

// One person of a sales team with what they earned and sold.
class SalesTeamMemberEarningsRow : public QWidget {
    Q_OBJECT
public:
    SalesTeamMemberEarningsRow(const QString &name, const QString &subtitle, double mainUsd, double secondaryUsd,
                               const std::optional<QString> &badge, QWidget *parent = nullptr);
};

} // namespace orvane
