#pragma once

#include "app/core/clock.h"
#include "app/design/design_screen_preview_helper.h"
#include "app/ide/design/design_color_token_cache.h"

#include <QWidget>


class QLabel;
class QHBoxLayout;

namespace orvane {

class ControllerIdeSession;
class DesignCanvasProject;

// The brand of the open project as a card: its name, four colour swatches
// that copy their hex code, and a type sample, in the project's own colours.
class DesignCanvasStyleGuideWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 refreshDelayMs = 500;
    static constexpr qint64 copiedResetMs = 1400;
    // The project's files are read from `project` (not owned, outlives the
    // card); none: the session's open files only.
    DesignCanvasStyleGuideWidget(ControllerIdeSession &session, const DesignCanvasProject *project,
                                 QWidget *parent = nullptr);

    void setProjectName(const QString &name);
    // Asks for fresh sources: at once the first time, else 500 ms later.
    void scheduleRefresh();
    const DesignScreenPreviewHelper::BrandSources &sources() const { return m_sources; }
    QString titleText() const;
    QList<QWidget *> swatches() const { return m_swatches; }
    const DesignColorTokenCache &tokenCache() const { return m_tokens; }

private:
    void refresh();
    void rebuildCard();
    DesignScreenPreviewHelper::BrandSources gatherSources();

    ControllerIdeSession &m_session;
    const DesignCanvasProject *m_project;
    QString m_projectName;
    DesignScreenPreviewHelper::BrandSources m_sources;
    DesignColorTokenCache m_tokens;
    bool m_refreshedOnce = false;
    TimerHandle m_refresh;
    QWidget *m_card = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QLabel *m_sample = nullptr;
    QWidget *m_swatchBox = nullptr;
    QHBoxLayout *m_swatchRow = nullptr;
    QList<QWidget *> m_swatches;
};

} // namespace orvane
