#pragma once
// The cells of the item database: a plain integer, float or text; a list of sub-cells; a value
// drawn from a parameter the game supplies at the moment of reading; a value chosen at random
// from a list; or (in text databases) a reference to a value of another cell.
//
// Every read answers a safe default (0, 0.0, null) when the cell has no such value, so look-ups
// never fail. getType answers 1 … 7 (long, float, text, parameter long, parameter float,
// multi-value, random); the type bytes of the item file are numbered differently (0 … 7, see
// CIdbCell::readCell).

#include <cstdint>
#include <memory>
#include <vector>

namespace zq {

class CItemDb;

class CIDbCell {
public:
    static constexpr int16_t kTypeLong = 1;
    static constexpr int16_t kTypeFloat = 2;
    static constexpr int16_t kTypeString = 3;
    static constexpr int16_t kTypeParameterLong = 4;
    static constexpr int16_t kTypeParameterFloat = 5;
    static constexpr int16_t kTypeMultiValue = 6;
    static constexpr int16_t kTypeRandom = 7;

    CIDbCell() = default;
    CIDbCell(const CIDbCell&) = delete;
    CIDbCell& operator=(const CIDbCell&) = delete;
    virtual ~CIDbCell() = default;

    virtual int32_t getLong(int16_t index) const;
    virtual float getFloat(int16_t index) const;
    virtual const char* getString(int16_t index) const;
    virtual int32_t getCount() const;
    virtual int16_t getType() const = 0;
    virtual bool containsLong(int32_t x) const;
    virtual bool containsFloat(float x) const;
    virtual bool isMultiValue() const;
    virtual void deleteValue(int16_t index);
    virtual CIDbCell* getCell(int16_t index) const;
    // Stores `cell` as value `index`; answers whether it was stored (the cell then owns it).
    virtual bool setCell(int16_t index, CIDbCell* cell);

    // Range reads: a value between the first two values (a single value as it is).
    static float getRandomFloat(const CIDbCell* cell);
    static int32_t getRandomLong(const CIDbCell* cell);
};

class CIDbCellLong : public CIDbCell {
public:
    explicit CIDbCellLong(int32_t v = 0) : value(v) {}
    int32_t getLong(int16_t index) const override;
    float getFloat(int16_t index) const override;
    int32_t getCount() const override { return 1; }
    int16_t getType() const override { return kTypeLong; }
    bool containsLong(int32_t x) const override;
    bool containsFloat(float x) const override;

    int32_t value;
};

class CIDbCellFloat : public CIDbCell {
public:
    explicit CIDbCellFloat(float v = 0.0f) : value(v) {}
    int32_t getLong(int16_t index) const override;
    float getFloat(int16_t index) const override;
    int32_t getCount() const override { return 1; }
    int16_t getType() const override { return kTypeFloat; }
    bool containsLong(int32_t x) const override;
    bool containsFloat(float x) const override;

    float value;
};

class CIDbCellString : public CIDbCell {
public:
    CIDbCellString() = default;
    explicit CIDbCellString(const char* text) { setString(text); }
    const char* getString(int16_t index) const override;
    int32_t getCount() const override { return 1; }
    int16_t getType() const override { return kTypeString; }

    // Frees the old text and keeps a copy of `text` (null clears it).
    void setString(const char* text);
    // Keeps a copy of `length` bytes followed by a zero.
    void setString(const char* text, size_t length);

private:
    std::unique_ptr<char[]> m_text;
};

class CIDbCellParameterLong : public CIDbCell {
public:
    CIDbCellParameterLong(int16_t parameterId, float low, float high, const CItemDb* owner);
    int32_t getLong(int16_t index) const override;
    float getFloat(int16_t index) const override;
    int32_t getCount() const override { return 1; }
    int16_t getType() const override { return kTypeParameterLong; }
    bool containsLong(int32_t x) const override;
    bool containsFloat(float x) const override;

    int16_t parameterId;
    float low;
    float high;
    bool scaled;
    const CItemDb* owner;

private:
    int32_t value() const;
};

class CIDbCellParameterFloat : public CIDbCell {
public:
    CIDbCellParameterFloat(int16_t parameterId, float low, float high, const CItemDb* owner);
    int32_t getLong(int16_t index) const override;
    float getFloat(int16_t index) const override;
    int32_t getCount() const override { return 1; }
    int16_t getType() const override { return kTypeParameterFloat; }
    bool containsLong(int32_t x) const override;
    bool containsFloat(float x) const override;

    int16_t parameterId;
    const CItemDb* owner;
    float low;
    float high;
    bool scaled;

private:
    float value() const;
};

class CIDbCellMV : public CIDbCell {
public:
    explicit CIDbCellMV(int16_t count);
    ~CIDbCellMV() override;
    int32_t getLong(int16_t index) const override;
    float getFloat(int16_t index) const override;
    const char* getString(int16_t index) const override;
    int32_t getCount() const override { return m_count; }
    int16_t getType() const override { return kTypeMultiValue; }
    bool containsLong(int32_t x) const override;
    bool containsFloat(float x) const override;
    bool isMultiValue() const override { return true; }
    // Deletes sub-cell `index` and leaves an empty slot (the count stays).
    void deleteValue(int16_t index) override;
    CIDbCell* getCell(int16_t index) const override;
    // Stores `cell` at `index` (0 <= index < count) without deleting what was there.
    bool setCell(int16_t index, CIDbCell* cell) override;

private:
    int16_t m_count;
    std::vector<CIDbCell*> m_cells;  // owned; entries may be null
};

class CIDbCellRandom : public CIDbCell {
public:
    // With an owner (file type 7) the owner's choice source picks; without one, zq::rand().
    CIDbCellRandom(std::vector<int32_t> choices, const CItemDb* owner);
    int32_t getLong(int16_t index) const override;
    float getFloat(int16_t index) const override;
    int32_t getCount() const override { return 1; }
    int16_t getType() const override { return kTypeRandom; }

    const std::vector<int32_t>& getChoices() const { return m_choices; }

private:
    std::vector<int32_t> m_choices;
    const CItemDb* m_owner;
};

// A value of another cell of the same database: value `valueIndex` of the multi-value cell at
// (item, property), resolved at every call, so the reference sees the current contents.
class CIDbCellReference : public CIDbCell {
public:
    CIDbCellReference(const CItemDb* owner, int16_t item, int16_t property, int16_t valueIndex);
    int32_t getLong(int16_t index) const override;
    float getFloat(int16_t index) const override;
    const char* getString(int16_t index) const override;
    int32_t getCount() const override;
    int16_t getType() const override;
    bool containsLong(int32_t x) const override;
    bool containsFloat(float x) const override;
    bool isMultiValue() const override;
    void deleteValue(int16_t index) override;
    CIDbCell* getCell(int16_t index) const override;
    bool setCell(int16_t index, CIDbCell* cell) override;

    // The cell the reference stands for now; null when there is none (or when following it
    // would lead back through references too deeply).
    CIDbCell* target() const;

    int16_t item;
    int16_t property;
    int16_t valueIndex;

private:
    const CItemDb* m_owner;
};

}  // namespace zq
