/*
 * Rebuilds the text after one platform change, clamping its positions to the old text.
 */
#include "scrivet/core/ime_editing_value.h"

namespace orvane {

QString TextEditingDelta::apply() const
{
    const qsizetype size = oldText.size();
    switch (kind) {
    case Kind::Insertion: {
        const qsizetype at = std::clamp<qsizetype>(insertionOffset, 0, size);
        return oldText.left(at) + text + oldText.mid(at);
    }
    case Kind::Deletion:
    case Kind::Replacement: {
        const qsizetype a = std::clamp<qsizetype>(range.start, 0, size);
        // The lower bound is a, so a reversed range such as {5, 2} over ten units gives 5 and 5
        // and removes nothing.
        const qsizetype b = std::clamp<qsizetype>(range.end, a, size);
        return oldText.left(a) + (kind == Kind::Replacement ? text : QString()) + oldText.mid(b);
    }
    case Kind::NonTextUpdate:
        break;
    }
    return oldText;
}

} // namespace orvane
