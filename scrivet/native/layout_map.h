#pragma once

#include "scrivet/native/native_records.h"

#include <cstdint>
#include <vector>

namespace orvane {

// One entry per document line (length in UTF-16 units, height in logical
// pixels, folded flag). Kept as an implicit treap with subtree counts and
// height sums, so inserting, removing and finding the line under a pixel
// position cost O(log n) expected.
class LayoutMap {
public:
    struct Entry {
        quint64 length = 0;
        float height = 0;
        bool folded = false;
    };

    LayoutMap();

    void clear();
    void pushLine(quint64 length, float height, bool folded);
    // Replaces every line at once, in linear time: a whole document's lines
    // pushed one by one each walk the tree's right edge.
    void assign(const std::vector<Entry> &entries);
    void insertLine(quint64 index, quint64 length, float height, bool folded);
    void removeLine(quint64 index);
    void updateLine(quint64 index, quint64 length, float height, bool folded);
    ViewportFrame buildViewportFrame(double scrollTop, double viewportBottom, double lineHeight) const;

    qint64 count() const;
    Entry entry(quint64 index) const;
    // Sum of the heights of the lines before `index`.
    double topOf(quint64 index) const;
    // The line whose span holds y (the last line beyond the end).
    qint64 lineAtY(double y) const;

private:
    struct Node {
        Entry entry;
        std::uint32_t priority = 0;
        int left = -1;
        int right = -1;
        qint64 size = 1;
        double heightSum = 0;
    };

    int newNode(const Entry &entry);
    void update(int t);
    qint64 sizeOf(int t) const { return t < 0 ? 0 : m_nodes[size_t(t)].size; }
    double sumOf(int t) const { return t < 0 ? 0.0 : m_nodes[size_t(t)].heightSum; }
    int merge(int a, int b);
    void split(int t, qint64 k, int &a, int &b);
    int nodeAt(quint64 index) const;

    std::vector<Node> m_nodes;
    std::vector<int> m_free;
    int m_root = -1;
    std::uint32_t m_seed = 0x9E3779B9u;
};

} // namespace orvane
