#pragma once
// _object: a node of an object tree. It has a parent (not owned) and owns its children, which it
// keeps in the order they were added. process, update, write and read are the operations a tree
// passes down; derived classes (simulations, key sets) override them.

#include <cstdint>
#include <memory>
#include <vector>

namespace zq {

class CSerialBuffer;

class _object {
public:
    _object();
    explicit _object(_object* parent);
    virtual ~_object();

    _object(const _object&) = delete;
    _object& operator=(const _object&) = delete;

    // Calls process(n) of every child in order.
    virtual void process(int32_t n);
    virtual void update();
    // The base class stores nothing: both answer false.
    virtual bool write(CSerialBuffer& buffer);
    virtual bool read(CSerialBuffer& buffer);

    _object* getParent() const { return m_parent; }
    int32_t getChildCount() const;
    // Null for an index outside 0 … count - 1.
    _object* getChild(int32_t index) const;

    // Takes ownership of child and makes this object its parent.
    void addChild(_object* child);
    // Takes the child out without deleting it (the caller owns it then); its parent becomes null
    // when it was this object. Indexes outside the range change nothing.
    void removeChild(int32_t index);
    // Hands the child over to newParent, with its whole subtree.
    void moveChild(int32_t index, _object* newParent);
    // Deletes every child (and so their subtrees).
    void deleteChildren();

    // Appends the descendants without children, depth-first in child order.
    void collectLeaves(std::vector<_object*>& list) const;
    // Appends every descendant, parents before their children.
    void collectAll(std::vector<_object*>& list) const;

private:
    _object* m_parent = nullptr;
    // Made when the first child is added.
    std::unique_ptr<std::vector<_object*>> m_children;
};

}  // namespace zq
