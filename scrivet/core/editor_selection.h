#pragma once

#include <QtGlobal>

#include <algorithm>

namespace orvane {

// A selection over the editor document; the caret is the extent.
struct EditorSelection {
    qint64 baseOffset = 0;
    qint64 extentOffset = 0;

    constexpr EditorSelection() = default;
    constexpr EditorSelection(qint64 base, qint64 extent) : baseOffset(base), extentOffset(extent) {}
    static constexpr EditorSelection collapsed(qint64 offset) { return EditorSelection(offset, offset); }

    qint64 start() const { return std::min(baseOffset, extentOffset); }
    qint64 end() const { return std::max(baseOffset, extentOffset); }
    bool isCollapsed() const { return baseOffset == extentOffset; }
    // Both ends at a real position (platform selections use -1 for none).
    bool isValid() const { return baseOffset >= 0 && extentOffset >= 0; }

    friend bool operator==(const EditorSelection &, const EditorSelection &) = default;
};

// A half-open range of offsets; {-1, -1} is the empty range.
struct EditorRange {
    qint64 start = -1;
    qint64 end = -1;

    constexpr EditorRange() = default;
    constexpr EditorRange(qint64 s, qint64 e) : start(s), end(e) {}
    static constexpr EditorRange empty() { return EditorRange(); }

    bool isValid() const { return start >= 0 && end >= 0 && start != end; }
    bool isEmptyRange() const { return start == -1 && end == -1; }

    friend bool operator==(const EditorRange &, const EditorRange &) = default;
};

} // namespace orvane
