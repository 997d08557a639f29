/*
 * Compares tool versions by cleaning both texts with normalize() and weighing their first three
 * dot-separated numbers.
 */
#include "app/toolchain/orvane_runtime_version_helper.h"

#include <QStringList>

namespace orvane {

namespace {

// The whole part must be a number: "0-beta" is not read as a number and gives 0, as does a
// negative one.
int runtimeVersionPart(const QStringList &parts, int index)
{
    if (index >= parts.size())
        return 0;
    bool ok = false;
    const int value = parts.at(index).toInt(&ok);
    return ok && value >= 0 ? value : 0;
}

} // namespace

QString OrvaneRuntimeVersionHelper::normalize(const QString &version)
{
    QString text = version.trimmed();
    if (text.startsWith(QLatin1Char('v')) || text.startsWith(QLatin1Char('V')))
        text.remove(0, 1);
    qsizetype operators = 0;
    while (operators < text.size() && QStringLiteral("~^<>=").contains(text.at(operators)))
        ++operators;
    text.remove(0, operators);
    const qsizetype space = text.indexOf(QLatin1Char(' '));
    return space < 0 ? text : text.left(space);
}

bool OrvaneRuntimeVersionHelper::isAtLeast(const QString &version, const QString &minimum)
{
    const QStringList have = normalize(version).split(QLatin1Char('.'));
    const QStringList need = normalize(minimum).split(QLatin1Char('.'));
    // The first difference decides: "v13.2.0 (beta)" against ">=13" compares 13 with 13, then 2
    // with 0, and returns true.
    for (int i = 0; i < 3; ++i) {
        const int a = runtimeVersionPart(have, i);
        const int b = runtimeVersionPart(need, i);
        if (a != b)
            return a > b;
    }
    // Equal versions satisfy the minimum; a fourth part is not looked at.
    return true;
}

} // namespace orvane
