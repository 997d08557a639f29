#pragma once

#include "app/ui/orvane_text_field.h"

#include <QPointer>

namespace orvane {

// Read-only text whose selection is drawn with the rounded highlight; Ctrl+A
// selects everything and typing changes nothing.
class OrvaneSelectableText : public OrvaneTextField {
    Q_OBJECT
public:
    explicit OrvaneSelectableText(const QString &text, std::optional<TextStyleSpec> style = std::nullopt,
                                  QWidget *parent = nullptr);
    // A different text replaces the shown one and puts the caret at 0; the
    // same text keeps the user's selection.
    void setText(const QString &text);
    QString text() const;

private:
    OrvaneTextController *m_ownController;
};

} // namespace orvane
