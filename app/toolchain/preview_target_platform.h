#pragma once

namespace orvane {

// The device frame a preview is shown in. Only ide, macos and ios are
// offered; the others come from older settings and are normalised away.
enum class PreviewTargetPlatform { ide, macos, windows, ios, android, chrome, safari, edge };

} // namespace orvane
