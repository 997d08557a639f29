#pragma once

namespace orvane {

// The two faces of the IDE workbench; opening the editor always shows design.
enum class WorkbenchSurface { design, dev };

} // namespace orvane
