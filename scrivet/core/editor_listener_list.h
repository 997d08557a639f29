#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace orvane {

// Change callbacks of the editor's small state objects, called in the order
// they were added. A callback may add or remove callbacks: the round in progress
// calls the ones present when it began.
class EditorListenerList {
public:
    int add(std::function<void()> fn)
    {
        m_entries.emplace_back(m_next, std::move(fn));
        return m_next++;
    }
    void remove(int id)
    {
        std::erase_if(m_entries, [id](const auto &entry) { return entry.first == id; });
    }
    void clear() { m_entries.clear(); }
    void notify() const
    {
        const auto round = m_entries;
        for (const auto &entry : round)
            entry.second();
    }

private:
    std::vector<std::pair<int, std::function<void()>>> m_entries;
    int m_next = 1;
};

} // namespace orvane
