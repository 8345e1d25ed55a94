#pragma once
// The cluster solver: groups points into circular clusters by merging the two closest clusters
// again and again while the merged cluster stays within a size limit. Clusters form an object
// tree: a leaf is a point with its own radius, an inner cluster owns the clusters merged into it.

#include "zqgen_lib/containers/object.h"

#include <cstdint>

namespace zq {

class CSerialBuffer;

class _cluster : public _object {
public:
    _cluster() = default;
    _cluster(float x, float y, float radius) : m_x(x), m_y(y), m_radius(radius) {}
    // Deletes the subtree without recursion (a stored tree may be deep).
    ~_cluster() override;

    // With children: the centre becomes the mean of the leaves' centres and the radius the largest
    // (distance to a leaf's centre + its radius + the radius before the update). Without children
    // nothing changes.
    void update() override;
    // x, y, radius (f32 each), u32 child count, then each child in the same form.
    bool write(CSerialBuffer& buffer) override;
    // Replaces the children by the stored ones. False (children deleted, values as before) on a
    // short or damaged form: a child count beyond the bytes left or a value that is not finite.
    bool read(CSerialBuffer& buffer) override;

    float x() const { return m_x; }
    float y() const { return m_y; }
    float radius() const { return m_radius; }
    void set(float x, float y, float radius)
    {
        m_x = x;
        m_y = y;
        m_radius = radius;
    }

private:
    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_radius = 0.0f;
};

// Deletes every cluster below root, without recursion.
void deleteClusterTree(_object& root);

// True when the limit is at least the centre distance plus both radii.
bool clustersFitWithin(const _cluster& a, const _cluster& b, float limit);

class _clusterSolver : public _object {
public:
    // The closest pair search starts from this distance.
    static constexpr float kStartDistance = 10000000.0f;

    _clusterSolver() = default;
    ~_clusterSolver() override;

    // Deletes every cluster and clears the solved flag.
    void reset();
    // reset, then one leaf per point (radius 0) and the size limit.
    void initialise(const float* xy, int32_t points, float maxRadius);
    // Adds a leaf cluster at the top level.
    void addPoint(float x, float y, float radius = 0.0f);

    // At most n merge steps: the closest pair of top-level clusters (the first pair in (i, j)
    // order among equal distances) becomes one cluster while it fits the limit; the solver is
    // solved when no pair is left or the closest one does not fit.
    void process(int32_t n) override;
    // Solved flag (u8), size limit (f32), u32 cluster count, then the clusters.
    bool write(CSerialBuffer& buffer) override;
    // Replaces the solver's state; false (the solver reset) on a short or damaged form.
    bool read(CSerialBuffer& buffer) override;

    bool isSolved() const { return m_solved; }
    float sizeLimit() const { return m_sizeLimit; }
    void setSizeLimit(float limit) { m_sizeLimit = limit; }
    int32_t clusterCount() const { return getChildCount(); }
    // The top-level cluster at the index; null outside the range.
    _cluster* cluster(int32_t index) const;

private:
    float m_sizeLimit = 0.0f;
    bool m_solved = false;
};

}  // namespace zq
