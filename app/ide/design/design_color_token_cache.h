#pragma once

#include "app/design/design_screen_preview_helper.h"

#include <QHash>
#include <QString>

namespace orvane {

// The CSS token maps of the style guide's candidate files, kept between
// refreshes by path and content hash: a refresh every 500 ms then parses
// only the files that changed.
class DesignColorTokenCache {
public:
    // The tokens of `css`, read from `path`; parsed again only when the text
    // of the path changed.
    const DesignColorTokens &cssTokens(const QString &path, const QString &css);
    // Forgets the paths no lookup asked for since the last sweep.
    void sweep();

    // How often a text was parsed, for telling a hit from a miss.
    int parses() const { return m_parses; }
    int size() const { return int(m_entries.size()); }

private:
    struct Entry {
        size_t hash = 0;
        qsizetype length = 0;
        DesignColorTokens tokens;
        bool used = false;
    };

    QHash<QString, Entry> m_entries;
    int m_parses = 0;
};

} // namespace orvane
