/*
 * Hands out increasing numbers for shared objects from one table keyed by address. The slots hold
 * weak pointers, so the table keeps no object alive, and one mutex covers lookup, numbering and
 * pruning.
 */
#include "app/ai/model/ai_identity_token.h"

#include <mutex>
#include <unordered_map>

namespace orvane {
namespace {

struct IdentityTokenSlot {
    std::weak_ptr<const void> object;
    qint64 token = 0;
};

struct IdentityTokenTable {
    std::mutex mutex;
    std::unordered_map<const void *, IdentityTokenSlot> entriesByAddress;
    qint64 nextToken = 0;
    size_t pruneAt = 1024;

    void pruneExpired()
    {
        for (auto it = entriesByAddress.begin(); it != entriesByAddress.end();) {
            if (it->second.object.expired())
                it = entriesByAddress.erase(it);
            else
                ++it;
        }
        // Doubling the survivors spaces out the full sweeps: 3000 live slots put the next one past
        // 6000 entries.
        pruneAt = std::max<size_t>(1024, entriesByAddress.size() * 2);
    }
};

IdentityTokenTable &identityTokenTable()
{
    static IdentityTokenTable table;
    return table;
}

} // namespace

qint64 aiIdentityToken(const std::shared_ptr<const void> &object)
{
    if (!object)
        return 0;
    IdentityTokenTable &table = identityTokenTable();
    const std::lock_guard<std::mutex> lock(table.mutex);
    // A new address gets a slot with an empty weak pointer, which counts as expired, so it takes
    // the same renewal path as a reused address.
    IdentityTokenSlot &slot = table.entriesByAddress[object.get()];
    // Same address, other control block: the old object is gone.
    const bool same = !slot.object.owner_before(object) && !object.owner_before(slot.object) && !slot.object.expired();
    if (!same) {
        slot.object = object;
        slot.token = ++table.nextToken;
    }
    const qint64 token = slot.token;
    if (table.entriesByAddress.size() > table.pruneAt)
        table.pruneExpired();
    return token;
}

} // namespace orvane
