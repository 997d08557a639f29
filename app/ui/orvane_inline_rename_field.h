#pragma once

#include "app/ui/orvane_text_controller.h"
#include "app/ui/theme_values.h"

#include <QList>
#include <QWidget>

#include <functional>

namespace orvane {

class OrvaneTextField;

// An in-place text box that replaces a label while it is renamed. It takes
// focus and selects everything after its first frame; Enter, a tap outside
// or losing focus commits, Escape cancels. At most one of onSubmit and
// onCancel is ever called, once; being destroyed calls neither.
class OrvaneInlineRenameField : public QWidget {
    Q_OBJECT
public:
    OrvaneInlineRenameField(const QString &initialText, const TextStyleSpec &style,
                            std::function<void(const QString &)> onSubmit, std::function<void()> onCancel,
                            bool dense, const QList<TextInputFormatter> &inputFormatters = {},
                            QWidget *parent = nullptr);
    ~OrvaneInlineRenameField() override;

    // Owners that end a rename themselves call this; the once-only rule holds.
    void commit();

    bool isDone() const { return m_done; }
    bool isArmed() const { return m_armed; }
    OrvaneTextController *controller() const { return m_controller; }
    OrvaneTextField *field() const { return m_field; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void cancel();
    void handleFocusChange();
    static void removePrimaryFocus();

    OrvaneTextController *m_controller;
    OrvaneTextField *m_field;
    std::function<void(const QString &)> m_onSubmit;
    std::function<void()> m_onCancel;
    bool m_done = false;
    bool m_armed = false;
};

} // namespace orvane
