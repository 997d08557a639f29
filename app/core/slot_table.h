#pragma once

#include "app/core/orvane_assert.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <tuple>
#include <type_traits>

namespace orvane {

// The names of a slot table's members, as the macro below spells them.
QStringList slotTableNames(const char *spelledNames);

// One slot of a bundle and whether it holds something.
struct SlotState {
    QString name;
    bool filled = false;
};

} // namespace orvane

namespace orvane::detail {

template<typename Tuple, std::size_t... I>
constexpr std::size_t slotSizesOf(std::index_sequence<I...>)
{
    return (sizeof(std::remove_cvref_t<std::tuple_element_t<I, Tuple>>) + ... + 0);
}

template<typename Tuple>
constexpr std::size_t slotSizes()
{
    return slotSizesOf<Tuple>(std::make_index_sequence<std::tuple_size_v<Tuple>>{});
}

} // namespace orvane::detail

// A bundle that the start-up fills names its slots once, inside its own
// declaration:
//
//     struct AccountHooks {
//         std::function<void()> onPersonalCursorApiKeyUpdated;
//         ...
//         ORVANE_SLOTS("AccountHooks", onPersonalCursorApiKeyUpdated, ...)
//     };
//
// The wiring check reads `slotStates()`; the build refuses a bundle whose
// members are not all named here (their sizes must add up to the bundle's),
// so a slot added later cannot escape the check.
#define ORVANE_SLOTS(bundleLabel, ...)                                                                   \
    static constexpr const char *slotBundleName = bundleLabel;                                           \
    QList<::orvane::SlotState> slotStates() const                                                        \
    {                                                                                                    \
        const auto members = std::forward_as_tuple(__VA_ARGS__);                                         \
        static_assert(::orvane::detail::slotSizes<decltype(members)>() == sizeof(*this),                 \
                      "every member of a slot bundle is named in its ORVANE_SLOTS");                     \
        const QStringList names = ::orvane::slotTableNames(#__VA_ARGS__);                                \
        QList<bool> filled;                                                                              \
        std::apply([&filled](const auto &...slot) { (filled.append(static_cast<bool>(slot)), ...); },    \
                   members);                                                                             \
        QList<::orvane::SlotState> states;                                                               \
        for (qsizetype i = 0; i < names.size(); ++i)                                                     \
            states.append({QString::fromLatin1(bundleLabel) + QLatin1Char('.') + names.at(i),            \
                           filled.value(i)});                                                            \
        return states;                                                                                   \
    }

namespace orvane {

// True when the slot holds something. The assembled program fills every
// slot of its bundles, so an empty one is a wiring fault: reported like
// ORVANE_ASSERT (loud in tests), and the caller skips the call.
inline bool slotFilled(bool filled, const char *slot, const char *file, int line)
{
    if (!filled)
        assertFailed(slot, file, line);
    return filled;
}

} // namespace orvane

#define ORVANE_FILLED(slot) ::orvane::slotFilled(static_cast<bool>(slot), #slot " is filled", __FILE__, __LINE__)
