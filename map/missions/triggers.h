#pragma once
// Triggers: numbered flags that level scripts create and fire and that units' command lists wait
// for. Each waiting command counts itself on its trigger; a trigger goes when the count returns
// to 0 or when it is removed. The game keeps one list for the running level.

#include <bitset>
#include <cstdint>
#include <vector>

namespace zq {

// Help texts of the script functions over the triggers.
inline constexpr const char* kTriggerCreateHelp = "()";
inline constexpr const char* kTriggerIsFiredHelp = "(sTrigger)";
inline constexpr const char* kTriggerFireHelp = "(trigger)";

class CTrigger {
public:
    CTrigger(uint16_t id, int16_t value, uint8_t fired) : id(id), value(value), fired(fired) {}
    virtual ~CTrigger() = default;
    CTrigger(const CTrigger&) = default;
    CTrigger& operator=(const CTrigger&) = default;

    uint16_t id;
    int16_t value;  // commands waiting for the trigger
    uint8_t fired;  // 0 or 1
};

class CTriggers {
public:
    static constexpr int32_t kIdCount = 65536;

    CTriggers() = default;
    virtual ~CTriggers() = default;
    CTriggers(const CTriggers&) = delete;
    CTriggers& operator=(const CTriggers&) = delete;

    // Appends a trigger {id, 0, 0} with the next id that no live trigger holds and answers the
    // id; -1 when every id is held.
    int32_t create();
    // The trigger with the id (compared as 16 bits); null when none.
    CTrigger* find(int32_t id);
    // Removes the trigger with the id, keeping the others' order; true when one was removed.
    bool remove(int32_t id);
    // Adds delta to the trigger's value and removes it when the value is then 0.
    void addValue(int32_t id, int16_t delta);
    // Removes every trigger; the next id is 0.
    void clear();

    // The fired flag; 1 for an id no trigger has (its waiters are done).
    int32_t isFired(int32_t id);
    // Sets the fired flag (nothing for an unknown id); answers 1.
    int32_t fire(int32_t id);

    // The saved form: the triggers in creation order and the next id.
    const std::vector<CTrigger>& triggers() const { return m_triggers; }
    uint16_t nextId() const { return m_nextId; }
    // Replaces the list and the next id with saved ones.
    void restore(std::vector<CTrigger> triggers, uint16_t nextId);

private:
    std::vector<CTrigger> m_triggers;
    std::bitset<kIdCount> m_held;
    uint16_t m_nextId = 0;
};

// The running level's triggers (created on first use unless a list is installed).
CTriggers& gameTriggers();
// Installs a list (null: back to the game's own).
void setGameTriggers(CTriggers* triggers);

}  // namespace zq
