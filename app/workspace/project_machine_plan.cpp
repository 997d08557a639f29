/*
 * Holds the fixed table of machine plans and the rules for choosing among them and describing
 * them. The lookups hand out references into that static table, which stay valid for the rest of
 * the program. Several rules rely on the position of the rows and on their order values, so a new
 * or moved row affects byId(), pickable() and nextUpgrade().
 */
#include "app/workspace/project_machine_plan.h"

#include "app/core/clock.h"

namespace orvane {

QString ProjectMachinePlan::priceLabel() const
{
    return surchargePercent == 0 ? QStringLiteral("Free") : QString::number(surchargePercent) + QLatin1Char('%');
}

QString ProjectMachinePlan::sizeLabel() const
{
    return QStringLiteral("%1 CPU · %2 GB").arg(cpuCount).arg(memoryGb);
}

QString ProjectMachinePlan::summary() const
{
    return QStringLiteral("%1 CPU · %2 GB · %3 agents").arg(cpuCount).arg(memoryGb).arg(agents);
}

const QList<ProjectMachinePlan> &ProjectMachinePlan::all()
{
    // The numbers are agents, CPUs, memory in GB, surcharge and order. "private" thus has 4
    // agents, 4 CPUs, 8 GB, 30% and rank 1.
    static const QList<ProjectMachinePlan> plans{
        {QStringLiteral("auto"), QStringLiteral("Auto"), 2, 2, 4, 0, -1, QStringLiteral("No extra charge")},
        {QStringLiteral("free"), QStringLiteral("Included"), 2, 2, 4, 0, 0, QStringLiteral("No extra charge on tokens")},
        {QStringLiteral("private"), QStringLiteral("Plus"), 4, 4, 8, 30, 1, QStringLiteral("More on each token")},
        {QStringLiteral("large"), QStringLiteral("Premium"), 8, 8, 16, 60, 2, QStringLiteral("More on each token")},
    };
    return plans;
}

const QList<ProjectMachinePlan> &ProjectMachinePlan::pickable()
{
    // Skips the first row, so "auto" has to stay in front.
    static const QList<ProjectMachinePlan> plans = all().mid(1);
    return plans;
}

const ProjectMachinePlan &ProjectMachinePlanHelper::byId(const QString &planId)
{
    for (const ProjectMachinePlan &plan : ProjectMachinePlan::all()) {
        if (plan.id == planId)
            return plan;
    }
    // Row 1 is "free", the fallback for an empty or unknown id.
    return ProjectMachinePlan::all().at(1);
}

const ProjectMachinePlan &ProjectMachinePlanHelper::effective(const std::optional<QDateTime> &paidThrough,
                                                              const QString &planId)
{
    const ProjectMachinePlan &plan = byId(planId);
    if (!plan.isPaid())
        return plan;
    // Without a date the paid plan is kept. A date equal to the present moment already counts as
    // passed.
    if (paidThrough && paidThrough->toUTC() <= Clock::instance().now())
        return byId(QStringLiteral("free"));
    return plan;
}

std::optional<ProjectMachinePlan> ProjectMachinePlanHelper::nextUpgrade(const ProjectMachinePlan &plan)
{
    // "auto" has order -1, so the search below would offer it "free", which is no larger. Both
    // free plans go straight to "private".
    if (plan.id == QLatin1String("auto") || plan.id == QLatin1String("free"))
        return byId(QStringLiteral("private"));
    // "private" with order 1 finds "large" with order 2; "large" looks for 3 and gets nothing.
    for (const ProjectMachinePlan &candidate : ProjectMachinePlan::all()) {
        if (candidate.order == plan.order + 1)
            return candidate;
    }
    return std::nullopt;
}

QString ProjectMachinePlanHelper::settingsStatusLine(const std::optional<QDateTime> &paidThrough,
                                                     const ProjectMachinePlan &plan, bool paidTimeRunning)
{
    // Gives, for example, "Plus is paid through 3 Mar 2027. After that it adds 30% on tokens."
    if (paidTimeRunning && paidThrough && plan.isPaid()) {
        return plan.label + QStringLiteral(" is paid through ") + untilLabel(*paidThrough) +
               QStringLiteral(". After that it adds ") + plan.priceLabel() + QStringLiteral(" on tokens.");
    }
    if (!plan.isPaid())
        return QStringLiteral("2 CPU, 4 GB, 2 agents. Free. No monthly fee.");
    return plan.summary() + QStringLiteral(". Adds ") + plan.priceLabel() + QStringLiteral(" on tokens. No monthly fee.");
}

QString ProjectMachinePlanHelper::untilLabel(const QDateTime &date)
{
    // Own month names keep the label in English whatever the system's language is; month() counts
    // from 1, so March reads slot 2.
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDate day = date.toLocalTime().date();
    return QStringLiteral("%1 %2 %3")
        .arg(day.day())
        .arg(QLatin1String(months[day.month() - 1]))
        .arg(day.year(), 4, 10, QLatin1Char('0'));
}

bool ProjectMachinePlanHelper::isOutOfMemory(const QString &text)
{
    // Finds the code in any case and anywhere in a longer error text.
    return text.toLower().contains(QLatin1String("out_of_memory"));
}

} // namespace orvane
