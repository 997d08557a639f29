#pragma once

#include "app/ui/orvane_text_controller.h"

#include <QString>

#include <optional>

namespace orvane {

// Drops a second copy of a paste that the field made itself when the same
// paste arrives again within 800 ms (some platforms deliver the paste key to
// both the field's own handler and the toolkit). Sees every edit of the field.
class DuplicatePasteGuardFormatter {
public:
    static constexpr qint64 windowMs = 800;

    // Arms the guard: `pasted` was just added to `base`. Empty pastes arm nothing.
    void arm(const QString &base, const QString &pasted);
    bool isArmed() const { return m_base && m_pasted && m_expiresAtMs; }

    TextEditingValue format(const TextEditingValue &oldValue, const TextEditingValue &newValue);

private:
    void disarm();

    std::optional<QString> m_base;
    std::optional<QString> m_pasted;
    std::optional<qint64> m_expiresAtMs;
};

} // namespace orvane
