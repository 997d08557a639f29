/*
 * Drops a second copy of a paste that arrives shortly after the first: arm() records the paste and
 * a deadline, and format() compares each edit with them.
 */
#include "app/ui/duplicate_paste_guard_formatter.h"

#include "app/core/clock.h"

namespace orvane {

void DuplicatePasteGuardFormatter::arm(const QString &base, const QString &pasted)
{
    // With an empty paste, the length and ending test in format() would match every edit that
    // keeps the length.
    if (pasted.isEmpty())
        return;
    m_base = base;
    m_pasted = pasted;
    m_expiresAtMs = Clock::instance().nowMs() + windowMs;
}

void DuplicatePasteGuardFormatter::disarm()
{
    m_base.reset();
    m_pasted.reset();
    m_expiresAtMs.reset();
}

TextEditingValue DuplicatePasteGuardFormatter::format(const TextEditingValue &oldValue,
                                                      const TextEditingValue &newValue)
{
    if (!isArmed())
        return newValue;
    if (Clock::instance().nowMs() > *m_expiresAtMs) {
        disarm();
        return newValue;
    }
    // With base "a" and paste "bc", "abcbc" is refused; the second test also catches "xbc"
    // becoming "xbcbc", where the base differs.
    const QString &pasted = *m_pasted;
    // A rejection keeps the guard armed: every further copy within the window
    // is dropped too.
    if (newValue.text == *m_base + pasted + pasted)
        return oldValue;
    if (newValue.text.size() == oldValue.text.size() + pasted.size() && newValue.text.endsWith(pasted)
        && oldValue.text.endsWith(pasted))
        return oldValue;
    return newValue;
}

} // namespace orvane
