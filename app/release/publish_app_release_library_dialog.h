#pragma once

#include "app/release/app_release_library_artifact_model.h"
#include "app/ui/orvane_dialog_shell.h"

#include <QList>
#include <QPointer>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

class QLabel;
class QVBoxLayout;

namespace orvane {

class ControllerAppRelease;
class OrvaneButton;

// One library entry: platform badge, version and chips, file name, details,
// download and delete buttons, and the radio mark of the highlighted entry.
class PublishAppReleaseLibraryTileWidget : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> tap;
        std::function<void()> doubleTap;
        std::function<void()> download;
        std::function<void()> remove;
    };

    PublishAppReleaseLibraryTileWidget(const AppReleaseLibraryArtifactModel &artifact, bool highlighted, bool latest,
                                       bool inUse, bool downloading, bool deleting, Actions actions,
                                       QWidget *parent = nullptr);

    const AppReleaseLibraryArtifactModel &artifact() const { return m_artifact; }
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);
    // The chip labels shown after the version: the file kind, "Latest", "In use".
    const QStringList &chips() const { return m_chips; }
    QString detailsText() const;
    OrvaneButton *downloadButton() const { return m_download; }
    OrvaneButton *deleteButton() const { return m_delete; }

    // ".tar.gz" style kinds are not split: the part from the last "." on,
    // lower-cased; empty without a usable dot.
    static QString fileKindLabel(const QString &fileName);
    static QString detailsLine(const AppReleaseLibraryArtifactModel &artifact);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    AppReleaseLibraryArtifactModel m_artifact;
    bool m_highlighted;
    Actions m_actions;
    QStringList m_chips;
    OrvaneButton *m_download = nullptr;
    OrvaneButton *m_delete = nullptr;
    QLabel *m_badge = nullptr;
    QLabel *m_radio = nullptr;
};

// The cloud library of one platform: pick an archive to attach to a release,
// download one to a file, or delete one. Closes with the chosen artifact
// ("Use this build", Enter or a double tap), otherwise with none.
class PublishAppReleaseLibraryDialogWidget : public OrvaneDialogShell {
    Q_OBJECT
public:
    PublishAppReleaseLibraryDialogWidget(bool forMac, std::optional<QString> chosenId,
                                         ControllerAppRelease &controller, double windowHeight = 0,
                                         QWidget *parent = nullptr);

    bool isLoading() const { return m_loading; }
    const QList<AppReleaseLibraryArtifactModel> &artifacts() const { return m_artifacts; }
    const std::optional<QString> &error() const { return m_error; }
    const std::optional<QString> &highlightedId() const { return m_highlightedId; }
    QList<PublishAppReleaseLibraryTileWidget *> tiles() const;
    OrvaneButton *useButton() const { return m_use; }
    QString subtitleText() const;
    // What the body shows when there are no tiles ("" otherwise).
    QString bodyText() const;

    QCoro::Task<void> load();
    // The actions of a tile, also reachable by tests.
    QCoro::Task<void> downloadArtifact(AppReleaseLibraryArtifactModel artifact);
    QCoro::Task<void> deleteArtifact(AppReleaseLibraryArtifactModel artifact);
    void highlight(const QString &artifactId);
    void choose(const QString &artifactId);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    struct Parts {
        QWidget *body = nullptr;
        OrvaneButton *use = nullptr;
        OrvaneButton *cancel = nullptr;
    };
    PublishAppReleaseLibraryDialogWidget(bool forMac, std::optional<QString> chosenId,
                                         ControllerAppRelease &controller, double windowHeight, QWidget *parent,
                                         Parts parts);
    static OrvaneDialogShellOptions shellOptions(bool forMac, double windowHeight, Parts &parts);
    std::optional<AppReleaseLibraryArtifactModel> _highlighted() const;
    void _rebuild();
    void _rebuildBody();

    bool m_forMac;
    std::optional<QString> m_chosenId;
    ControllerAppRelease &m_controller;
    QWidget *m_body;
    OrvaneButton *m_use;
    QList<QPointer<PublishAppReleaseLibraryTileWidget>> m_tiles;
    bool m_loading = true;
    QList<AppReleaseLibraryArtifactModel> m_artifacts;
    std::optional<QString> m_error;
    std::optional<QString> m_highlightedId;
    std::optional<QString> m_downloadingId;
    std::optional<QString> m_deletingId;
    QString m_bodyText;
};

// Opens the library of one platform; the chosen artifact, or none.
QCoro::Task<std::optional<AppReleaseLibraryArtifactModel>>
showPublishAppReleaseLibraryDialog(QWidget *context, bool forMac, std::optional<QString> chosenId);

} // namespace orvane

Q_DECLARE_METATYPE(orvane::AppReleaseLibraryArtifactModel)
