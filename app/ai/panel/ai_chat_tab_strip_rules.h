#pragma once

#include <QRectF>
#include <QString>

#include <algorithm>
#include <cmath>
#include <optional>

namespace orvane {

// The decisions of the chat tab strip that do not need its widgets: where a
// dragged tab ends up, what a rename passes on, when a tab is scrolled into
// view and when a scrolled strip snaps back.
class AiChatTabStripRules {
public:
    // A tab this close to an edge of the viewport, or beyond it, is hidden.
    static constexpr double revealInset = 6.0;
    static constexpr double snapTolerance = 0.5;
    static constexpr int revealAnimationMs = 200;

    // The kit's strip counts the drop position before the dragged tab is
    // taken out; the controller wants the tab's final index.
    static int finalReorderIndex(int oldIndex, int insertionIndex)
    {
        return insertionIndex > oldIndex ? insertionIndex - 1 : insertionIndex;
    }

    // What a rename commit passes on: nothing for blank text and nothing for
    // the stored title itself, so that a field left as it was renames nothing
    // (the field shows the stored title, never the display title cut short).
    static std::optional<QString> renameToPass(const QString &storedTitle, const QString &text)
    {
        const QString trimmed = text.trimmed();
        if (trimmed.isEmpty() || trimmed == storedTitle.trimmed())
            return std::nullopt;
        return trimmed;
    }

    // Screen boxes; none while not laid out.
    static bool tabNeedsScrollToReveal(const std::optional<QRectF> &tab, const std::optional<QRectF> &viewport)
    {
        if (!tab || !viewport || tab->isEmpty() || viewport->isEmpty())
            return true;
        const bool leftHidden = tab->left() - viewport->left() < revealInset;
        const bool rightHidden = viewport->right() - tab->right() < revealInset;
        return leftHidden || rightHidden;
    }

    // New entries reveal the selected tab when it or the number of tabs
    // changed; animated unless tabs went away.
    struct Reveal {
        bool reveal = false;
        bool animated = false;
    };
    static Reveal revealForNewEntries(const std::optional<QString> &previousSelected,
                                      const std::optional<QString> &selected, int previousCount, int count)
    {
        Reveal reveal;
        reveal.reveal = previousSelected != selected || previousCount != count;
        reveal.animated = reveal.reveal && count >= previousCount;
        return reveal;
    }

    // Where a strip whose content shrank jumps to, or none when it may stay.
    static std::optional<double> snappedOffset(double offset, double maxExtent)
    {
        const double clamped = std::clamp(offset, 0.0, std::max(0.0, maxExtent));
        if (std::abs(clamped - offset) > snapTolerance)
            return clamped;
        return std::nullopt;
    }

    // When every tab fits, a strip scrolled away from its start goes back to
    // it; none when not every tab fits or it is at the start already.
    static bool allTabsFit(double maxExtent) { return maxExtent <= snapTolerance; }
    static std::optional<double> offsetWhenAllFit(double offset, double maxExtent)
    {
        if (allTabsFit(maxExtent) && std::abs(offset) > snapTolerance)
            return 0.0;
        return std::nullopt;
    }
};

} // namespace orvane
