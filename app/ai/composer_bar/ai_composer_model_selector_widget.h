#pragma once

#include "app/ui/orvane_text_controller.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace orvane {

class ControllerAiAssistant;
class OrvaneModalRoute;
struct AiModelOption;

// The model split button of the composer toolbar: the model the next turn
// uses, its cost badge, a settings segment when the selection has settings,
// and the model menu (Auto, MAX, search, the catalogue by family). It keeps
// only the search text; the selection is the assistant's.
class AiComposerModelSelectorWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int menuWidth = 320;
    static constexpr int menuMaxHeight = 480;

    explicit AiComposerModelSelectorWidget(ControllerAiAssistant &assistant, QWidget *parent = nullptr);
    ~AiComposerModelSelectorWidget() override;

    // The tag a model carries in the menu, empty for most.
    static QString modelTag(const QString &modelId);

    QString label() const;
    QWidget *mainSegment() const { return m_main; }
    QWidget *settingsSegment() const { return m_settings; }
    OrvaneTextController &searchController() { return m_search; }

    // Opens the menu at the button with an empty search; completes when closed.
    void openMenu();
    QWidget *menu() const { return m_menu; }
    // Opens the model settings at the button; the popup keeps its barrier.
    void openSettings();
    QWidget *settingsPanel() const { return m_settingsPanel; }

private:
    void refresh();
    // Shows a popup at the button and clears `shown` once it has closed.
    void showAnchored(std::function<QWidget *(OrvaneModalRoute *)> builder, int maxHeight, int width,
                      QPointer<QWidget> AiComposerModelSelectorWidget::*shown, const QString &label);

    ControllerAiAssistant &m_assistant;
    OrvaneTextController m_search;
    QWidget *m_settings = nullptr;
    QWidget *m_divider = nullptr;
    QWidget *m_main = nullptr;
    QLabel *m_label = nullptr;
    QPointer<QWidget> m_menu;
    QPointer<QWidget> m_settingsPanel;
};

} // namespace orvane
