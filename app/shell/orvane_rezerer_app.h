#pragma once

#include <QWidget>

#include <memory>

namespace orvane {

class Navigator;
class Route;
class ScreenRenderObserver;
struct RouteSettings;

// The root view: the navigator with the route table of every screen, mounted
// once by the entry and alive until the process ends.
class OrvaneRezererApp : public QWidget {
    Q_OBJECT
public:
    explicit OrvaneRezererApp(QWidget *parent = nullptr);
    ~OrvaneRezererApp() override;

    Navigator *navigator() const { return m_navigator; }

    static inline const QString kTitle = QStringLiteral("Orvane Vivodur");

    // Builds "/ProjectEditorView" (no transition); none for any other name.
    static std::unique_ptr<Route> onGenerateRoute(const RouteSettings &settings);
    // Registers the named routes of the table on a navigator.
    static void registerRoutes(Navigator &navigator);

private:
    Navigator *m_navigator;
    std::unique_ptr<ScreenRenderObserver> m_screenRender;
};

} // namespace orvane
