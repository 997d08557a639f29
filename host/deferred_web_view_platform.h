#pragma once

#include "app/platform/embedded_web_view_platform.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace orvane {

// The program's web view platform: the engine's module is loaded at the
// first page asked for, not at start-up. Before it loads, the OpenGL context
// the engine's pages share is made, as the engine would have made it when
// the application object started. A module that cannot be loaded fails that
// page and every later one with the same reason.
class DeferredWebViewPlatform final : public EmbeddedWebViewPlatform {
public:
    // Folders searched for the module: the program's own, then the library
    // folder beside it (bin/ and lib/ of an installed program).
    static QStringList moduleFolders();
    // Registers the platform when the engine may run here; logs once when it cannot.
    static void install();

    // Looks for the module in `folders`; none: in moduleFolders() at the first page.
    explicit DeferredWebViewPlatform(QStringList folders = {}) : m_folders(std::move(folders)) {}

    std::unique_ptr<EmbeddedWebViewController> createController() override;
    std::unique_ptr<EmbeddedWebViewController> createPreviewController() override;

private:
    EmbeddedWebViewPlatform &loaded();

    QStringList m_folders;
    std::shared_ptr<EmbeddedWebViewPlatform> m_loaded;
    QString m_failure;
};

} // namespace orvane
