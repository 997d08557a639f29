#pragma once

#include <QtGlobal>

namespace orvane {

// The seven brand colours of a project as 32-bit ARGB values.
struct DesignScreenPalette {
    quint32 background = 0xFF111318;
    quint32 surface = 0xFF1A1D24;
    quint32 surfaceElevated = 0xFF242830;
    quint32 accent = 0xFF4A90A4;
    quint32 textPrimary = 0xFFF2F2F2;
    quint32 textSecondary = 0xCCB8B8B8;
    quint32 textMuted = 0x99A0A0A0;

    friend bool operator==(const DesignScreenPalette &, const DesignScreenPalette &) = default;
};

} // namespace orvane
