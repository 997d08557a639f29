#pragma once

#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace orvane {

// Where an editor stood: its scroll offsets and selection.
struct IdeEditorViewport {
    double verticalOffset = 0;
    double horizontalOffset = 0;
    int selectionBase = 0;
    int selectionExtent = 0;

    // None unless all four are numbers and neither offset is NaN; negative
    // values read as 0.
    static std::optional<IdeEditorViewport> fromMap(const QVariant &value);
    QVariantMap toMap() const;
    // Whether a live scroll position already shows this one (within 2 px
    // per axis; a missing live offset matches a stored one of at most 2).
    bool matchesLiveOffsets(std::optional<double> liveVertical, std::optional<double> liveHorizontal) const;

    friend bool operator==(const IdeEditorViewport &, const IdeEditorViewport &) = default;
};

} // namespace orvane
