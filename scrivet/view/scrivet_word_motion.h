#pragma once

#include <QtGlobal>

#include <optional>
#include <utility>

namespace orvane {

class ScrivetController;

// Where the word moves land and what the word deletes remove, on the
// controller's document (offsets in Unicode scalars). Moves stop at every
// boundary of word, punctuation and whitespace runs with the editor's word
// characters (CJK included); deletes use ASCII word characters only.
class ScrivetWordMotion {
public:
    static std::optional<qint64> moveWordRightTarget(const ScrivetController &controller, qint64 caret);
    static std::optional<qint64> moveWordLeftTarget(const ScrivetController &controller, qint64 caret);
    // The range to remove, or none when nothing is removed.
    static std::optional<std::pair<qint64, qint64>> deleteWordForwardRange(const ScrivetController &controller,
                                                                          qint64 caret);
    static std::optional<std::pair<qint64, qint64>> deleteWordBackwardRange(const ScrivetController &controller,
                                                                           qint64 caret);
};

} // namespace orvane
