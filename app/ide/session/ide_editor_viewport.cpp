/*
 * Converts an editor's scroll offsets and selection to and from a stored map, and compares them
 * with a live scroll position. Reading is strict about types but lenient about range: a wrong type
 * rejects the whole map, while an out-of-range value is clamped.
 */
#include "app/ide/session/ide_editor_viewport.h"

#include <cmath>

namespace orvane {
namespace {

// Tests the stored type rather than convertibility: the string "12" and a bool are refused, though
// QVariant could turn both into a double.
bool ideViewportIsNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

bool ideViewportAxisMatches(std::optional<double> live, double stored)
{
    constexpr double tolerance = 2.0;
    if (!live)
        return stored <= tolerance;
    // Two infinite offsets of the same sign subtract to NaN, which counts as no match. For finite
    // ones, 100 against 101.5 matches and 100 against 103 does not.
    const double difference = std::abs(*live - stored);
    return !std::isnan(difference) && difference <= tolerance;
}

} // namespace

std::optional<IdeEditorViewport> IdeEditorViewport::fromMap(const QVariant &value)
{
    if (value.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = value.toMap();
    const QVariant vertical = map.value(QStringLiteral("verticalOffset"));
    const QVariant horizontal = map.value(QStringLiteral("horizontalOffset"));
    const QVariant base = map.value(QStringLiteral("selectionBase"));
    const QVariant extent = map.value(QStringLiteral("selectionExtent"));
    if (!ideViewportIsNumber(vertical) || !ideViewportIsNumber(horizontal) || !ideViewportIsNumber(base) ||
        !ideViewportIsNumber(extent))
        return std::nullopt;
    const double v = vertical.toDouble();
    const double h = horizontal.toDouble();
    if (std::isnan(v) || std::isnan(h))
        return std::nullopt;
    // A huge or infinite stored selection must not wrap into a negative int.
    auto selection = [](const QVariant &number) {
        const double d = number.toDouble();
        // Written as a negation so that NaN gives 0 too; converting NaN to int is undefined.
        if (!(d > 0))
            return 0;
        // 12.7 becomes 12, and 3e9 becomes 2147483647.
        return d >= 2147483647.0 ? 2147483647 : int(d);
    };
    return IdeEditorViewport{v < 0 ? 0 : v, h < 0 ? 0 : h, selection(base), selection(extent)};
}

QVariantMap IdeEditorViewport::toMap() const
{
    // The keys must stay the same as those fromMap() reads, or stored viewports are rejected.
    return {{QStringLiteral("verticalOffset"), verticalOffset},
            {QStringLiteral("horizontalOffset"), horizontalOffset},
            {QStringLiteral("selectionBase"), selectionBase},
            {QStringLiteral("selectionExtent"), selectionExtent}};
}

bool IdeEditorViewport::matchesLiveOffsets(std::optional<double> liveVertical,
                                           std::optional<double> liveHorizontal) const
{
    return ideViewportAxisMatches(liveVertical, verticalOffset) &&
           ideViewportAxisMatches(liveHorizontal, horizontalOffset);
}

} // namespace orvane
