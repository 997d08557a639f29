#pragma once

#include "app/ide/editor/code_editor_theme_palette.h"
#include "app/ide/session/controller_ide_session.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;

namespace orvane {

class Scrivet;
class ScrivetController;

// The page's editor zone until the editor host fills it: the session's
// selected file in one code view with its language's colours. Typing goes
// through the session, whose debounced save writes the file.
class ProjectEditorCodeZone : public QWidget {
    Q_OBJECT
public:
    // The writer of one path's text; by default the project's workspace
    // write that refuses to wipe a file with an empty text.
    using WriterFactory = std::function<ControllerIdeSession::DiskWriter(const QString &path)>;

    ProjectEditorCodeZone(ControllerIdeSession &session, CodeEditorThemeId theme, QWidget *parent = nullptr,
                          WriterFactory writers = {});
    ~ProjectEditorCodeZone() override;

    const std::optional<QString> &shownPath() const { return m_path; }
    Scrivet *editor() const { return m_editor; }

private:
    std::optional<QString> selectedPath() const;
    void sync();
    void showPath(const QString &path);
    void dropEditor();
    void onCodeChanged();
    std::optional<QString> sessionText(const QString &path) const;
    ControllerIdeSession::DiskWriter writerFor(const QString &path) const;

    // The session can go before the page in tests that reset the container.
    QPointer<ControllerIdeSession> m_session;
    CodeEditorThemeId m_theme;
    WriterFactory m_writers;
    QVBoxLayout *m_layout = nullptr;
    bool m_waitingForText = false;
    std::optional<QString> m_path;
    std::unique_ptr<ScrivetController> m_controller;
    int m_listenerId = -1;
    qint64 m_loadedVersion = -1;
    Scrivet *m_editor = nullptr;
};

} // namespace orvane
