#pragma once

#include <QList>
#include <QPointF>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace orvane {

// The click rules of the editor's pointer input. Offsets count Unicode
// scalars, so the text is handed over as UTF-32.
class ScrivetPointerSelectHelper {
public:
    using WordTest = std::function<bool(char32_t)>;
    using Range = std::pair<qint64, qint64>;

    static constexpr qint64 kDoubleClickMinUs = 40'000;
    static constexpr qint64 kDoubleClickMaxUs = 600'000;
    static constexpr double kDoubleClickMaxDy = 10;
    static constexpr double kDoubleClickSlop = 32;

    // Qt's button bits: 1 primary, 2 secondary.
    static bool isPrimarySelectionClick(int buttons);
    static bool shouldStartWordDoubleClick(const WordTest &isWordChar, qint64 nowUs, qint64 offset, QPointF position,
                                           std::optional<qint64> previousTimeUs, bool hasPreviousTime,
                                           std::optional<qint64> previousOffset,
                                           std::optional<QPointF> previousPosition, bool previousCollapsed,
                                           const std::u32string &text);
    static bool isWordDoubleClick(const WordTest &isWordChar, qint64 nowUs, qint64 offset, QPointF position,
                                  std::optional<qint64> previousTimeUs, std::optional<qint64> previousOffset,
                                  std::optional<QPointF> previousPosition, const std::u32string &text);
    static std::optional<Range> wordSelectionRange(const WordTest &isWordChar, qint64 offset,
                                                   const std::u32string &text);
    static bool _isWhitespace(char32_t c);
    // The editor's word characters: ASCII word characters plus the Hebrew,
    // Arabic, kana, CJK and Hangul blocks.
    static bool isWordChar(char32_t c);
    static double colorBoxOffsetForColumn(const QList<int> &chipColumns, int column, double chipWidth);
};

} // namespace orvane
