// The cluster solver and its clusters: merging, update and the serial form.
#include "movement/clustersolver.h"

#include "zqgen_lib/io/serialbuffer.h"

#include <cmath>
#include <utility>
#include <vector>

namespace zq {

namespace {

// x, y, radius and the child count.
constexpr int32_t kClusterHeadBytes = 16;

float centreDistance(const _cluster& a, const _cluster& b)
{
    const float dx = a.x() - b.x();
    const float dy = a.y() - b.y();
    return std::sqrt(dx * dx + dy * dy);
}

struct ClusterHead {
    float x = 0.0f;
    float y = 0.0f;
    float radius = 0.0f;
    uint32_t children = 0;
};

// One cluster's own fields; false when they run short, are not finite or announce more children
// than the bytes left could hold.
bool readHead(CSerialBuffer& buffer, ClusterHead& head)
{
    head.x = buffer.readFloat();
    head.y = buffer.readFloat();
    head.radius = buffer.readFloat();
    head.children = buffer.readULong();
    if (buffer.hasFailed() || !std::isfinite(head.x) || !std::isfinite(head.y) || !std::isfinite(head.radius))
        return false;
    return head.children <= uint32_t(buffer.getRemaining() / kClusterHeadBytes);
}

void writeHead(CSerialBuffer& buffer, const _cluster& cluster)
{
    buffer.writeFloat(cluster.x());
    buffer.writeFloat(cluster.y());
    buffer.writeFloat(cluster.radius());
    buffer.writeULong(uint32_t(cluster.getChildCount()));
}

// Writes the clusters below parent depth-first, parents before children, without recursion.
bool writeChildren(CSerialBuffer& buffer, const _object& parent)
{
    std::vector<std::pair<const _object*, int32_t>> stack{{&parent, 0}};
    while (!stack.empty()) {
        auto& [node, next] = stack.back();
        if (next >= node->getChildCount()) {
            stack.pop_back();
            continue;
        }
        const auto* child = static_cast<const _cluster*>(node->getChild(next++));
        writeHead(buffer, *child);
        if (child->getChildCount() > 0)
            stack.emplace_back(child, 0);
    }
    return !buffer.hasFailed();
}

// Reads count clusters (each with its subtree) into parent with an explicit stack, so that the
// depth of a stored tree never becomes the depth of the call stack.
bool readChildren(CSerialBuffer& buffer, _object& parent, uint32_t count)
{
    std::vector<std::pair<_object*, uint32_t>> stack;
    if (count > 0)
        stack.emplace_back(&parent, count);
    while (!stack.empty()) {
        auto& [node, left] = stack.back();
        if (left == 0) {
            stack.pop_back();
            continue;
        }
        --left;
        ClusterHead head;
        if (!readHead(buffer, head))
            return false;
        auto* child = new _cluster(head.x, head.y, head.radius);
        node->addChild(child);
        if (head.children > 0)
            stack.emplace_back(child, head.children);
    }
    return true;
}

// The leaves below root, depth-first in child order, without recursion.
std::vector<const _cluster*> leavesOf(const _object& root)
{
    std::vector<const _cluster*> leaves;
    std::vector<std::pair<const _object*, int32_t>> stack{{&root, 0}};
    while (!stack.empty()) {
        auto& [node, next] = stack.back();
        if (next >= node->getChildCount()) {
            stack.pop_back();
            continue;
        }
        const _object* child = node->getChild(next++);
        if (child->getChildCount() == 0)
            leaves.push_back(static_cast<const _cluster*>(child));
        else
            stack.emplace_back(child, 0);
    }
    return leaves;
}

}  // namespace

void deleteClusterTree(_object& root)
{
    std::vector<_object*> pending;
    const auto detachChildren = [&pending](_object& node) {
        for (int32_t i = node.getChildCount() - 1; i >= 0; --i) {
            pending.push_back(node.getChild(i));
            node.removeChild(i);
        }
    };
    detachChildren(root);
    while (!pending.empty()) {
        _object* node = pending.back();
        pending.pop_back();
        detachChildren(*node);
        delete node;
    }
}

_cluster::~_cluster()
{
    deleteClusterTree(*this);
}

_clusterSolver::~_clusterSolver()
{
    deleteClusterTree(*this);
}

bool clustersFitWithin(const _cluster& a, const _cluster& b, float limit)
{
    return limit >= centreDistance(a, b) + a.radius() + b.radius();
}

void _cluster::update()
{
    const std::vector<const _cluster*> leaves = leavesOf(*this);
    if (leaves.empty())
        return;
    float sumX = 0.0f;
    float sumY = 0.0f;
    for (const _cluster* leaf : leaves) {
        sumX += leaf->x();
        sumY += leaf->y();
    }
    const float previousRadius = m_radius;
    m_x = sumX / float(leaves.size());
    m_y = sumY / float(leaves.size());
    float radius = 0.0f;
    for (const _cluster* leaf : leaves) {
        const float reach = centreDistance(*this, *leaf) + leaf->radius() + previousRadius;
        if (reach > radius)
            radius = reach;
    }
    m_radius = radius;
}

bool _cluster::write(CSerialBuffer& buffer)
{
    writeHead(buffer, *this);
    return writeChildren(buffer, *this);
}

bool _cluster::read(CSerialBuffer& buffer)
{
    deleteClusterTree(*this);
    ClusterHead head;
    if (!readHead(buffer, head) || !readChildren(buffer, *this, head.children)) {
        deleteClusterTree(*this);
        return false;
    }
    set(head.x, head.y, head.radius);
    return true;
}

void _clusterSolver::reset()
{
    deleteClusterTree(*this);
    m_solved = false;
}

void _clusterSolver::initialise(const float* xy, int32_t points, float maxRadius)
{
    reset();
    for (int32_t i = 0; i < points; ++i)
        addPoint(xy[2 * i], xy[2 * i + 1]);
    m_sizeLimit = maxRadius;
}

void _clusterSolver::addPoint(float x, float y, float radius)
{
    addChild(new _cluster(x, y, radius));
}

_cluster* _clusterSolver::cluster(int32_t index) const
{
    return static_cast<_cluster*>(getChild(index));
}

namespace {

// The closest later cluster of every top-level cluster (by list position), so that a merge step
// looks at each cluster once instead of at every pair. Ties keep the earlier partner, and the
// step takes the earliest cluster among equal distances: the pair is the first in (i, j) order,
// as a scan over all pairs would find it.
class ClosestLater {
public:
    explicit ClosestLater(const _clusterSolver& solver) : m_solver(solver)
    {
        const int32_t count = solver.clusterCount();
        m_partner.assign(size_t(count), -1);
        m_distance.assign(size_t(count), _clusterSolver::kStartDistance);
        for (int32_t i = 0; i < count; ++i)
            search(i);
    }

    // The closest pair (i < j) and its distance; i = -1 when no pair is closer than the start
    // distance.
    void best(int32_t& i, int32_t& j, float& distance) const
    {
        i = j = -1;
        distance = _clusterSolver::kStartDistance;
        for (size_t k = 0; k < m_distance.size(); ++k) {
            if (m_distance[k] < distance) {
                distance = m_distance[k];
                i = int32_t(k);
                j = m_partner[k];
            }
        }
    }

    // Clusters i < j left the list and their merge was appended at its end.
    void merged(int32_t i, int32_t j)
    {
        m_partner.erase(m_partner.begin() + j);
        m_distance.erase(m_distance.begin() + j);
        m_partner.erase(m_partner.begin() + i);
        m_distance.erase(m_distance.begin() + i);
        const int32_t last = m_solver.clusterCount() - 1;
        const _cluster& added = *m_solver.cluster(last);
        for (int32_t k = 0; k < last; ++k) {
            int32_t& partner = m_partner[size_t(k)];
            if (partner == i || partner == j) {
                search(k);
                continue;
            }
            partner -= (partner > i ? 1 : 0) + (partner > j ? 1 : 0);
            const float distance = centreDistance(*m_solver.cluster(k), added);
            if (distance < m_distance[size_t(k)]) {
                m_distance[size_t(k)] = distance;
                partner = last;
            }
        }
        m_partner.push_back(-1);
        m_distance.push_back(_clusterSolver::kStartDistance);
    }

private:
    void search(int32_t i)
    {
        const int32_t count = m_solver.clusterCount();
        const _cluster& a = *m_solver.cluster(i);
        int32_t partner = -1;
        float best = _clusterSolver::kStartDistance;
        for (int32_t j = i + 1; j < count; ++j) {
            const float distance = centreDistance(a, *m_solver.cluster(j));
            if (distance < best) {
                best = distance;
                partner = j;
            }
        }
        m_partner[size_t(i)] = partner;
        m_distance[size_t(i)] = best;
    }

    const _clusterSolver& m_solver;
    std::vector<int32_t> m_partner;
    std::vector<float> m_distance;
};

}  // namespace

void _clusterSolver::process(int32_t n)
{
    if (getChildCount() == 0)
        m_solved = true;
    if (m_solved || n <= 0)
        return;
    ClosestLater closest(*this);
    while (!m_solved && n > 0) {
        int32_t bestI = -1;
        int32_t bestJ = -1;
        float best = kStartDistance;
        closest.best(bestI, bestJ, best);
        if (bestI < 0 || m_sizeLimit < best + cluster(bestI)->radius() + cluster(bestJ)->radius()) {
            m_solved = true;
            break;
        }
        auto* merged = new _cluster();
        addChild(merged);
        // j lies behind i, so moving it first leaves i's index as it was.
        moveChild(bestJ, merged);
        moveChild(bestI, merged);
        merged->update();
        closest.merged(bestI, bestJ);
        --n;
    }
}

bool _clusterSolver::write(CSerialBuffer& buffer)
{
    buffer.writeUChar(m_solved ? 1 : 0);
    buffer.writeFloat(m_sizeLimit);
    buffer.writeULong(uint32_t(getChildCount()));
    return writeChildren(buffer, *this);
}

bool _clusterSolver::read(CSerialBuffer& buffer)
{
    reset();
    const uint8_t solved = buffer.readUChar();
    const float limit = buffer.readFloat();
    const uint32_t count = buffer.readULong();
    if (buffer.hasFailed() || !std::isfinite(limit) || count > uint32_t(buffer.getRemaining() / kClusterHeadBytes) ||
        !readChildren(buffer, *this, count)) {
        reset();
        return false;
    }
    m_solved = solved != 0;
    m_sizeLimit = limit;
    return true;
}

}  // namespace zq
