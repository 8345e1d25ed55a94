/*
 * Wraps a std::vector<int32_t> and forwards its calls straight to it, so the vector's own rules
 * hold. Element access, back and pop_back check nothing: the index must be below size() and the
 * vector must not be empty. Growth may move the elements, which invalidates iterators, references
 * and data() pointers taken earlier.
 */
#pragma once
// CLongVector: a growable vector of signed 32-bit values.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zq {

class CLongVector {
public:
    using iterator = std::vector<int32_t>::iterator;
    using const_iterator = std::vector<int32_t>::const_iterator;

    CLongVector() = default;
    virtual ~CLongVector();

    void push_back(int32_t value) { m_values.push_back(value); }
    void pop_back() { m_values.pop_back(); }
    void clear() { m_values.clear(); }
    void reserve(size_t n) { m_values.reserve(n); }
    // Only places added by growing get value: {5} resized to 3 with value 7 becomes {5, 7, 7}.
    void resize(size_t n, int32_t value = 0) { m_values.resize(n, value); }
    iterator erase(const_iterator at) { return m_values.erase(at); }
    iterator insert(const_iterator at, int32_t value) { return m_values.insert(at, value); }

    size_t size() const { return m_values.size(); }
    bool empty() const { return m_values.empty(); }
    int32_t& operator[](size_t i) { return m_values[i]; }
    int32_t operator[](size_t i) const { return m_values[i]; }
    int32_t& back() { return m_values.back(); }
    int32_t back() const { return m_values.back(); }
    int32_t* data() { return m_values.data(); }
    const int32_t* data() const { return m_values.data(); }

    iterator begin() { return m_values.begin(); }
    iterator end() { return m_values.end(); }
    const_iterator begin() const { return m_values.begin(); }
    const_iterator end() const { return m_values.end(); }

private:
    std::vector<int32_t> m_values;
};

}  // namespace zq
