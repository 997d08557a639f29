#pragma once

#include "app/ide/editor/development_code_editor_body.h"

#include <memory>
#include <optional>

class QVBoxLayout;

namespace orvane {

class Scrivet;
class ScrivetController;

// The code editor body until the bound editor replaces it: one Scrivet view
// per shown path, its text given by the editor zone.
class InterimScrivetCodeBody : public DevelopmentCodeEditorBody {
    Q_OBJECT
public:
    explicit InterimScrivetCodeBody(QWidget *parent = nullptr);
    ~InterimScrivetCodeBody() override;

    void bind(const QString &path, const QString &text, CodeEditorThemeId theme, bool readOnly) override;
    QString shownPath() const override { return m_path; }
    QString text() const override;
    bool isReadOnly() const override { return m_readOnly; }
    Scrivet *editor() const { return m_editor; }
    ScrivetController *controller() const { return m_controller.get(); }

private:
    void dropEditor();
    void onControllerChanged();

    struct Pending {
        QString path;
        QString text;
        CodeEditorThemeId theme;
        bool readOnly;
    };
    // What to show once the text core is up.
    std::optional<Pending> m_pending;
    bool m_waitingForCore = false;
    QVBoxLayout *m_layout = nullptr;
    QString m_path;
    CodeEditorThemeId m_theme = CodeEditorThemeId::orvane;
    bool m_readOnly = false;
    std::unique_ptr<ScrivetController> m_controller;
    int m_listenerId = -1;
    qint64 m_loadedVersion = -1;
    Scrivet *m_editor = nullptr;
};

} // namespace orvane
