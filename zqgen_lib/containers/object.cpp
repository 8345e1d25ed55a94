// _object: the children of an object tree node and the operations passed down the tree.

#include "zqgen_lib/containers/object.h"

namespace zq {

_object::_object() = default;

// Sets only the back pointer; the parent's list gets this object through addChild.
_object::_object(_object* parent) : m_parent(parent) {}

_object::~_object()
{
    // Only the subtree below is deleted. The parent's list is not touched, so an object still
    // listed there must be taken out with removeChild before it is deleted directly.
    deleteChildren();
}

void _object::process(int32_t n)
{
    if (!m_children)
        return;
    // The loop runs over the live list, so a child's process must not add or remove children of
    // this object.
    for (_object* child : *m_children)
        child->process(n);
}

void _object::update() {}

bool _object::write(CSerialBuffer&)
{
    return false;
}

bool _object::read(CSerialBuffer&)
{
    return false;
}

int32_t _object::getChildCount() const
{
    return m_children ? int32_t(m_children->size()) : 0;
}

_object* _object::getChild(int32_t index) const
{
    // Without a list the count is 0, so every index is refused before m_children is dereferenced.
    if (index < 0 || index >= getChildCount())
        return nullptr;
    return (*m_children)[size_t(index)];
}

void _object::addChild(_object* child)
{
    if (!m_children)
        m_children = std::make_unique<std::vector<_object*>>();
    m_children->push_back(child);
    child->m_parent = this;
}

void _object::removeChild(int32_t index)
{
    if (index < 0 || index >= getChildCount())
        return;
    _object* child = (*m_children)[size_t(index)];
    m_children->erase(m_children->begin() + index);
    // During moveChild the child already names its new parent, and this test keeps that.
    if (child && child->m_parent == this)
        child->m_parent = nullptr;
}

void _object::moveChild(int32_t index, _object* newParent)
{
    _object* child = getChild(index);
    if (!child || !newParent)
        return;
    // Appending first keeps index valid even within one object: moving index 0 of {A, B, C} gives
    // {A, B, C, A}, then {B, C, A}.
    newParent->addChild(child);
    removeChild(index);
    // A move to this same object has just cleared the parent again.
    child->m_parent = newParent;
}

void _object::deleteChildren()
{
    if (!m_children)
        return;
    // Detached first, so that a child's destructor never sees a half-deleted list.
    std::unique_ptr<std::vector<_object*>> children = std::move(m_children);
    for (_object* child : *children)
        delete child;
}

void _object::collectLeaves(std::vector<_object*>& list) const
{
    if (!m_children)
        return;
    for (_object* child : *m_children) {
        // Tests the count, not the pointer, so a child whose list has been emptied is a leaf too.
        if (child->getChildCount() == 0)
            list.push_back(child);
        child->collectLeaves(list);
    }
}

void _object::collectAll(std::vector<_object*>& list) const
{
    if (!m_children)
        return;
    for (_object* child : *m_children) {
        list.push_back(child);
        child->collectAll(list);
    }
}

}  // namespace zq
