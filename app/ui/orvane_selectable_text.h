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

// Makes the labels of a subtree selectable with the mouse (with Qt's copy
// menu), from the second frame on.
class OrvaneSelectionArea : public QWidget {
    Q_OBJECT
public:
    explicit OrvaneSelectionArea(QWidget *child, bool enabled = true, QWidget *parent = nullptr);
    bool isReady() const { return m_ready; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void apply();
    QWidget *m_child;
    bool m_enabled;
    bool m_ready = false;
};

} // namespace orvane
