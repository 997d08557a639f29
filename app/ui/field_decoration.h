#pragma once

#include "app/ui/theme_values.h"
#include "app/ui/widget_state.h"

#include <QColor>
#include <QMarginsF>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

namespace orvane {

// An icon of the kit's icon font placed before or after the text of a field.
struct FieldIcon {
    QString name; // icon font name ("search")
    double size = 18.0;
    QColor color;
    double paddingBefore = 0.0;
    double paddingAfter = 0.0;
    QSizeF minimumArea;
};

// The look of a text field: fill, outline per state, and the texts around the
// text (label, hint, helper, error, prefix, suffix). The field paints it; its
// error state is "an error text is given".
// The texts around a field's text; "none" shows nothing.
struct FieldTexts {
    std::optional<QString> labelText;
    std::optional<QString> hintText;
    std::optional<QString> helperText;
    std::optional<QString> errorText;
    std::optional<QString> prefixText;
    std::optional<QString> suffixText;
    bool alignLabelWithHint = false;
};

struct FieldDecoration : FieldTexts {
    QColor labelColor;
    QColor floatingLabelColor;
    double floatingLabelSize = 12.0;
    QColor hintColor;
    std::optional<double> hintSize;
    std::optional<double> hintLineHeight;
    bool floatingLabelAuto = true;

    QMarginsF contentPadding;
    bool dense = false;
    bool collapsed = false;
    bool filled = false;
    QColor fillColor;

    // Outline for the state set; an empty property (or a side of width 0)
    // draws no outline.
    StateProperty<BorderSide> borderSide;
    double borderRadius = 8.0;
    // Above 0, the outline eases from one state's side to the next over this
    // many milliseconds instead of switching at once.
    qint64 borderAnimationMs = 0;

    std::optional<FieldIcon> prefixIcon;
    // Widget shown after the text (a clear button); owned by whoever places it.
    QPointer<QWidget> suffixWidget;
    QSizeF suffixMinimumArea;

    bool hasError() const { return errorText.has_value(); }
    std::optional<BorderSide> sideFor(WidgetStates s) const
    {
        if (!borderSide)
            return std::nullopt;
        BorderSide b = borderSide(s);
        if (b.width <= 0)
            return std::nullopt;
        return b;
    }
};

} // namespace orvane
