#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;

namespace orvane {

class OrvaneHoverRegion;
class OrvaneTextController;
class OrvaneTextField;
class OrvaneSearchFieldClearButton;

// The search box of lists and panels: a magnifier, the text, and a clear
// button while there is text. 34 px high; inside the window bar it becomes a
// slimmer 28 px box with its own bare editor and no focus look.
//
// changed(text) follows each user edit and a clear; in the window bar it
// follows every change of the controller (code included), so a clear is
// reported twice there. submitted(text) follows Enter.
class OrvaneSearchTextField : public QWidget {
    Q_OBJECT
public:
    explicit OrvaneSearchTextField(OrvaneTextController *controller, const QString &hintText = QString(),
                                   QWidget *parent = nullptr);
    ~OrvaneSearchTextField() override;

    OrvaneSearchTextField &setOnRaisedSurface(bool raised);
    // None: as wide as the parent allows.
    OrvaneSearchTextField &setFieldWidth(std::optional<double> width);
    OrvaneSearchTextField &setAutofocus(bool autofocus);
    // Another controller (owned by the caller) takes over.
    void setController(OrvaneTextController *controller);

    OrvaneTextController *controller() const { return m_controller; }
    QString hintText() const { return m_hintText; }
    bool isHovered() const { return m_hovered; }
    bool isWindowBarVariant() const { return m_windowBar; }
    // The clear button while one is shown, else none.
    QWidget *clearButton() const;
    // The hint of the window-bar variant (none in the normal one, whose
    // field paints its own hint).
    QLabel *windowBarHint() const { return m_barHint; }
    // The widget that takes the typing in the current variant.
    QWidget *editorWidget() const;
    OrvaneTextField *textField() const { return m_field; }

    void clear() { handleClear(); }

    QSize sizeHint() const override;

Q_SIGNALS:
    void changed(const QString &text);
    void submitted(const QString &text);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();
    void buildNormal();
    void buildWindowBar();
    void refreshNormalLook();
    void refreshWindowBarLook();
    void setHovered(bool hovered);
    void handleClear();
    void onControllerChangedInBar();

    QPointer<OrvaneTextController> m_controller;
    QString m_hintText;
    bool m_onRaisedSurface = false;
    std::optional<double> m_width;
    bool m_autofocus = false;
    bool m_hovered = false;
    bool m_windowBar = false;
    bool m_built = false;

    QWidget *m_content = nullptr;
    OrvaneHoverRegion *m_region = nullptr;
    OrvaneTextField *m_field = nullptr;
    OrvaneSearchFieldClearButton *m_clear = nullptr;
    QLineEdit *m_barEditor = nullptr;
    QLabel *m_barHint = nullptr;
    QWidget *m_barTrailingSpacer = nullptr;
    QMetaObject::Connection m_controllerConnection;
    bool m_syncingBar = false;
};

// The search box at the top of a popup menu: on a raised surface, focused
// when shown.
class PopupSearchField : public OrvaneSearchTextField {
    Q_OBJECT
public:
    PopupSearchField(OrvaneTextController *controller, const QString &hintText, QWidget *parent = nullptr);
};

} // namespace orvane
