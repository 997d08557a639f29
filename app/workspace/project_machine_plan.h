#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace orvane {

// One size of a project's cloud machine, with what it adds to the project's
// token charges.
struct ProjectMachinePlan {
    QString id;
    QString label;
    int agents = 0;
    int cpuCount = 0;
    int memoryGb = 0;
    // Percent added to token charges; 0 means none.
    int surchargePercent = 0;
    // Size rank used for upgrades.
    int order = 0;
    QString note;

    bool isPaid() const { return surchargePercent > 0; }
    // "Free", or the surcharge as "30%".
    QString priceLabel() const;
    // "4 CPU · 8 GB".
    QString sizeLabel() const;
    // "8 CPU · 16 GB · 8 agents".
    QString summary() const;

    // "auto", "free", "private", "large", in this order.
    static const QList<ProjectMachinePlan> &all();
    // The plans a user may pick; "auto" is never offered.
    static const QList<ProjectMachinePlan> &pickable();
};

class ProjectMachinePlanHelper {
public:
    // Exact match on the id; "free" when nothing matches.
    static const ProjectMachinePlan &byId(const QString &planId);
    // A paid plan whose paid-through date has passed falls back to "free".
    static const ProjectMachinePlan &effective(const std::optional<QDateTime> &paidThrough, const QString &planId);
    static std::optional<ProjectMachinePlan> nextUpgrade(const ProjectMachinePlan &plan);
    static QString settingsStatusLine(const std::optional<QDateTime> &paidThrough, const ProjectMachinePlan &plan,
                                      bool paidTimeRunning);
    // "3 Mar 2027", in local time.
    static QString untilLabel(const QDateTime &date);
    static bool isOutOfMemory(const QString &text);
};

} // namespace orvane
