#pragma once
// _shId: a cursor over a path of names separated by '/' ("a/b/c"). The current component reads
// as a text of its own: the '/' that ends it is replaced by a zero while it is current.

#include <memory>

namespace zq {

class _shId {
public:
    explicit _shId(const char* id);
    virtual ~_shId();

    _shId(const _shId&) = delete;
    _shId& operator=(const _shId&) = delete;

    const char* current() const { return m_current; }

    void first();
    bool next();      // false at the last component
    bool previous();  // false at the first component
    // Moves to the last component; when the current one is already the last, to the first.
    void last();
    // Puts the cut '/' back, so that the whole path reads again from the start.
    void restore();

private:
    void cutCurrent();

    std::unique_ptr<char[]> m_id;
    char* m_current = nullptr;
    char* m_cut = nullptr;
};

}  // namespace zq
