#pragma once
// CGameIllos: the registry of the live illustration variables of the scripts, in order of
// registration. A variable adds itself when it is made and removes itself when it dies; the game
// empties the registry when a map starts or restarts, a save game is loaded and the game ends, and
// the in-game frame animates and draws every registered illustration.

#include <vector>

namespace zq {

class CScriptVar;

class CGameIllos {
public:
    CGameIllos() = default;
    CGameIllos(const CGameIllos&) = delete;
    CGameIllos& operator=(const CGameIllos&) = delete;
    virtual ~CGameIllos() = default;

    void add(CScriptVar* illo) { m_illos.push_back(illo); }
    // Erases the first entry of the variable, keeping the order of the rest; false when absent.
    bool remove(const CScriptVar* illo);
    void clear() { m_illos.clear(); }

    const std::vector<CScriptVar*>& illos() const { return m_illos; }
    auto begin() const { return m_illos.begin(); }
    auto end() const { return m_illos.end(); }

private:
    std::vector<CScriptVar*> m_illos;
};

// The game's registry.
CGameIllos& gameIllos();

}  // namespace zq
