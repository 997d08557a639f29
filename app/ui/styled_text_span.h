#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace orvane {

// The look of a run of text; unset fields follow the enclosing style.
struct SpanStyle {
    std::optional<QColor> background;
    std::optional<QColor> foreground;
    std::optional<int> weight;
    std::optional<double> size;
    // Line height as a multiple of the size.
    std::optional<double> height;
    bool underline = false;

    friend bool operator==(const SpanStyle &, const SpanStyle &) = default;
};

// One run of a field's styled text. A run with a tap shows the click cursor
// and calls the tap when clicked; the runs' texts joined are the field's text.
struct StyledTextSpan {
    QString text;
    SpanStyle style;
    std::function<void()> onTap;

    bool hasTap() const { return bool(onTap); }
};

using StyledTextSpans = QList<StyledTextSpan>;

} // namespace orvane
