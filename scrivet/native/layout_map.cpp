/*
 * Stores the lines in a treap where a node's in-order position is its line number, so no number is
 * stored or renumbered. Nodes sit in one vector and link by index, with -1 for no node. Edits cut
 * the tree with split and join it with merge, which refresh counts and height sums on the way back
 * up; the lookups steer their descent by those sums.
 */
#include "scrivet/native/layout_map.h"

#include <algorithm>

namespace orvane {

LayoutMap::LayoutMap() = default;

// Takes a freed slot before growing the vector. Growing can move every node, so no Node reference
// may be held across this call; indexes stay valid.
int LayoutMap::newNode(const Entry &entry)
{
    // xorshift: the priorities only need to look random to keep the depth low.
    m_seed ^= m_seed << 13;
    m_seed ^= m_seed >> 17;
    m_seed ^= m_seed << 5;
    Node node;
    node.entry = entry;
    node.priority = m_seed;
    node.heightSum = entry.height;
    if (!m_free.empty()) {
        const int index = m_free.back();
        m_free.pop_back();
        m_nodes[size_t(index)] = node;
        return index;
    }
    m_nodes.push_back(node);
    return int(m_nodes.size() - 1);
}

// Recomputes from the children, so they must be up to date first: callers work from the bottom up.
void LayoutMap::update(int t)
{
    Node &n = m_nodes[size_t(t)];
    n.size = 1 + sizeOf(n.left) + sizeOf(n.right);
    n.heightSum = double(n.entry.height) + sumOf(n.left) + sumOf(n.right);
}

// Every line of `a` comes before every line of `b`. The root with the higher priority stays on
// top, and on a tie `b` wins.
int LayoutMap::merge(int a, int b)
{
    if (a < 0)
        return b;
    if (b < 0)
        return a;
    if (m_nodes[size_t(a)].priority > m_nodes[size_t(b)].priority) {
        const int r = merge(m_nodes[size_t(a)].right, b);
        m_nodes[size_t(a)].right = r;
        update(a);
        return a;
    }
    const int l = merge(a, m_nodes[size_t(b)].left);
    m_nodes[size_t(b)].left = l;
    update(b);
    return b;
}

// The first k lines go to `a`, the rest to `b`. With 3 lines in the left subtree, k = 3 puts this
// node in `b`; k = 5 puts it in `a` with its left subtree, 4 lines, and splits the right subtree
// at 1.
void LayoutMap::split(int t, qint64 k, int &a, int &b)
{
    if (t < 0) {
        a = b = -1;
        return;
    }
    const qint64 leftSize = sizeOf(m_nodes[size_t(t)].left);
    if (k <= leftSize) {
        int l, r;
        split(m_nodes[size_t(t)].left, k, l, r);
        m_nodes[size_t(t)].left = r;
        update(t);
        a = l;
        b = t;
    } else {
        int l, r;
        split(m_nodes[size_t(t)].right, k - leftSize - 1, l, r);
        m_nodes[size_t(t)].right = l;
        update(t);
        a = t;
        b = r;
    }
}

void LayoutMap::clear()
{
    m_nodes.clear();
    m_free.clear();
    m_root = -1;
}

qint64 LayoutMap::count() const { return sizeOf(m_root); }

void LayoutMap::pushLine(quint64 length, float height, bool folded)
{
    m_root = merge(m_root, newNode({length, height, folded}));
}

void LayoutMap::assign(const std::vector<Entry> &entries)
{
    clear();
    m_nodes.reserve(entries.size());
    // The tree's right edge while lines are added in order, as pushLine's
    // merges would leave it: a node with a higher priority than the edge's
    // last ones takes them as its left subtree, which is then complete.
    std::vector<int> edge;
    for (const Entry &entry : entries) {
        const int node = newNode(entry);
        int left = -1;
        // `<=` matches merge, where the later node wins a tie. Priorities 5, 3, 4: the 4 takes the
        // 3 off the edge as its left child, then becomes the right child of the 5.
        while (!edge.empty() && m_nodes[size_t(edge.back())].priority <= m_nodes[size_t(node)].priority) {
            left = edge.back();
            edge.pop_back();
            update(left);
        }
        m_nodes[size_t(node)].left = left;
        if (!edge.empty())
            m_nodes[size_t(edge.back())].right = node;
        edge.push_back(node);
    }
    // Nodes still on the edge have gained right children since they were created. Each needs its
    // right child's final sums, hence last to first.
    for (auto it = edge.rbegin(); it != edge.rend(); ++it)
        update(*it);
    m_root = edge.empty() ? -1 : edge.front();
}

void LayoutMap::insertLine(quint64 index, quint64 length, float height, bool folded)
{
    // An index past the end appends.
    const qint64 at = std::min<qint64>(qint64(std::min<quint64>(index, quint64(count()))), count());
    int a, b;
    split(m_root, at, a, b);
    m_root = merge(merge(a, newNode({length, height, folded})), b);
}

void LayoutMap::removeLine(quint64 index)
{
    if (index >= quint64(count()))
        return;
    int a, rest, mid, b;
    split(m_root, qint64(index), a, rest);
    split(rest, 1, mid, b);
    // Splitting off one line leaves `mid` a single node, so its slot can be reused without
    // orphaning children.
    if (mid >= 0)
        m_free.push_back(mid);
    m_root = merge(a, b);
}

int LayoutMap::nodeAt(quint64 index) const
{
    if (index >= quint64(count()))
        return -1;
    int t = m_root;
    qint64 k = qint64(index);
    while (t >= 0) {
        const qint64 leftSize = sizeOf(m_nodes[size_t(t)].left);
        if (k < leftSize) {
            t = m_nodes[size_t(t)].left;
        } else if (k == leftSize) {
            return t;
        } else {
            k -= leftSize + 1;
            t = m_nodes[size_t(t)].right;
        }
    }
    return -1;
}

void LayoutMap::updateLine(quint64 index, quint64 length, float height, bool folded)
{
    if (index >= quint64(count()))
        return;
    // Heights are summed along the path, so the path is rebuilt by a split
    // and merge rather than patched in place.
    int a, rest, mid, b;
    split(m_root, qint64(index), a, rest);
    split(rest, 1, mid, b);
    // `mid` is a lone node here, so update sets its sum to the new height alone; the merges then
    // carry it upwards.
    m_nodes[size_t(mid)].entry = {length, height, folded};
    update(mid);
    m_root = merge(merge(a, mid), b);
}

LayoutMap::Entry LayoutMap::entry(quint64 index) const
{
    const int t = nodeAt(index);
    return t < 0 ? Entry{} : m_nodes[size_t(t)].entry;
}

double LayoutMap::topOf(quint64 index) const
{
    double top = 0;
    int t = m_root;
    // An index at or past the count gives the total height. Heights 10, 20, 30: index 2 gives 30,
    // index 3 gives 60.
    qint64 k = qint64(std::min<quint64>(index, quint64(count())));
    while (t >= 0) {
        const Node &n = m_nodes[size_t(t)];
        const qint64 leftSize = sizeOf(n.left);
        // Equality goes left too, as the line at `index` itself must not be counted.
        if (k <= leftSize) {
            t = n.left;
        } else {
            top += sumOf(n.left) + double(n.entry.height);
            k -= leftSize + 1;
            t = n.right;
        }
    }
    return top;
}

qint64 LayoutMap::lineAtY(double y) const
{
    qint64 index = 0;
    int t = m_root;
    while (t >= 0) {
        const Node &n = m_nodes[size_t(t)];
        const double leftSum = sumOf(n.left);
        if (y < leftSum) {
            t = n.left;
        } else if (y < leftSum + double(n.entry.height) || n.right < 0) {
            return index + sizeOf(n.left);
        } else {
            y -= leftSum + double(n.entry.height);
            index += sizeOf(n.left) + 1;
            t = n.right;
        }
    }
    return index;
}

ViewportFrame LayoutMap::buildViewportFrame(double scrollTop, double viewportBottom, double lineHeight) const
{
    Q_UNUSED(lineHeight);
    ViewportFrame frame;
    const qint64 n = count();
    if (n == 0)
        return frame;
    const qint64 first = std::clamp<qint64>(lineAtY(std::max(0.0, scrollTop)), 0, n - 1);
    // The range includes both ends. A bottom above the top is raised to `first`, so a map with
    // lines yields at least one.
    const qint64 last = std::clamp<qint64>(lineAtY(std::max(0.0, viewportBottom)), first, n - 1);
    frame.firstLine = qint32(first);
    frame.lastLine = qint32(last);
    // The top of the whole first line, which can lie above scrollTop when that line is partly
    // scrolled out.
    frame.top = topOf(quint64(first));
    QList<LineSummary> lines;
    lines.reserve(last - first + 1);
    for (qint64 i = first; i <= last; ++i) {
        const Entry e = entry(quint64(i));
        lines.append({e.length, e.height, quint64(i)});
    }
    // A new list each time, so frames from two calls compare unequal even with the same lines.
    frame.lines = std::make_shared<const QList<LineSummary>>(std::move(lines));
    return frame;
}

} // namespace orvane
