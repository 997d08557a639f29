#pragma once

class QWidget;

namespace orvane {

class IdeCommandHost;

// What a running command is handed: the view that runs it (dialogs open
// over it) and the workbench it acts on.
struct IdeCommandInvocation {
    QWidget *context = nullptr;
    IdeCommandHost *host = nullptr;
};

} // namespace orvane
