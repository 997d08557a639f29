/*
 * Works as mark and sweep over a hash: a lookup marks its entry as used, and a sweep erases
 * unmarked entries and clears the marks on the rest.
 */
#include "app/ide/design/design_color_token_cache.h"

namespace orvane {

const DesignColorTokens &DesignColorTokenCache::cssTokens(const QString &path, const QString &css)
{
    // A fixed seed: the hash only has to tell this path's texts apart.
    const size_t hash = qHash(css, size_t(0x9e3779b9u));
    auto found = m_entries.find(path);
    if (found == m_entries.end() || found->hash != hash || found->length != css.size()) {
        found = m_entries.insert(path, Entry{hash, css.size(), DesignScreenPreviewHelper::cssColorTokensFromSource(css)});
        ++m_parses;
    }
    found->used = true;
    // The reference points into the hash, so use or copy it before the next lookup or sweep.
    return found->tokens;
}

void DesignColorTokenCache::sweep()
{
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (!it->used) {
            it = m_entries.erase(it);
        } else {
            it->used = false;
            ++it;
        }
    }
}

} // namespace orvane
