// The game's script engines: registration of the game's classes, methods and functions.
#include "scriptif/engines/scriptig.h"

#include "gui/manager/guipanelfunctions.h"
#include "scriptif/classes/scriptvardisplaymodes.h"
#include "scriptif/classes/scriptvarguielem.h"
#include "scriptif/classes/scriptvarcombatzone.h"
#include "scriptif/classes/scriptvarillo.h"
#include "scriptif/classes/scriptvarneed.h"
#include "scriptif/classes/scriptvarpathobject.h"
#include "scriptif/classes/scriptvarpoint2d.h"
#include "scriptif/classes/scriptvarprice.h"
#include "scriptif/classes/scriptvarprobeobject.h"
#include "scriptif/classes/scriptvarsaveable.h"
#include "scriptif/classes/scriptvarsector.h"
#include "scriptif/classes/scriptvarsession.h"
#include "scriptif/classes/scriptvarvector2d.h"
#include "scriptif/developer/consolecommands.h"
#include "scriptif/developer/debugdrawfunctions.h"
#include "scriptif/developer/debugvariablefunctions.h"
#include "scriptif/engines/gamescriptrows.h"
#include "scriptif/gamefunctions/gamecontrolfunctions.h"
#include "scriptif/gamefunctions/screenfunctions.h"
#include "scriptif/gamefunctions/stagingfunctions.h"
#include "scriptif/gamefunctions/gamestatefunctions.h"
#include "scriptif/gamefunctions/gameobjectfunctions.h"
#include "scriptif/gamefunctions/mapfunctions.h"
#include "scriptif/gamefunctions/weaponparamfunctions.h"
#include "scriptif/gamefunctions/modefunctions.h"
#include "scriptif/gamefunctions/partyfunctions.h"
#include "scriptif/gamefunctions/opsidfunctions.h"
#include "scriptif/gamefunctions/unittypefunctions.h"
#include "scriptif/gamefunctions/databasefunctions.h"
#include "scriptif/gamefunctions/pickfunctions.h"
#include "scriptif/gamefunctions/sessionfunctions.h"
#include "scriptif/gamefunctions/settingsfunctions.h"
#include "scriptif/mediafunctions/gfxenginefunctions.h"
#include "scriptif/mediafunctions/gfxfunctions.h"
#include "scriptif/mediafunctions/inputfunctions.h"
#include "scriptif/mediafunctions/shortcutfunctions.h"
#include "scriptif/mediafunctions/soundfunctions.h"
#include "scriptif/mediafunctions/textrenderfunctions.h"
#include "scriptif/objectclasses/scriptvarobject.h"
#include "scriptif/objectclasses/scriptvarobjectarray.h"
#include "scriptif/objectclasses/scriptvarolss.h"
#include "scriptif/support/scriptstandin.h"
#include "zqscript_lib/values/scriptvararray.h"

#include <string>

namespace zq {

namespace {

struct GameClass {
    const char* name;
    ScriptVarFactory factory;
    // Null for a class that registers no members.
    ScriptMembersInit membersInit;
};

// Classes that later parts of the game fill in stand as classes without members.
constexpr GameClass kGameClasses[kGameClassCount] = {
    {"object", CScriptVarObject::factory, CScriptVarObject::membersInit},
    {"olss", CScriptVarOLSS::factory, nullptr},
    {"objectsector", CScriptVarSector::factory, CScriptVarSector::membersInit},
    {"saveable", CScriptVarSaveable::factory, nullptr},
    {"need", CScriptVarNeed::factory, CScriptVarNeed::membersInit},
    {"price", CScriptVarPrice::factory, CScriptVarPrice::membersInit},
    {"illo", CScriptVarIllo::factory, CScriptVarIllo::membersInit},
    {"vector2d", CScriptVarVector2D::factory, CScriptVarVector2D::membersInit},
    {"pt2d", CScriptVarPoint2D::factory, CScriptVarPoint2D::membersInit},
    {"guielem", CScriptVarGuiElement::factory, CScriptVarGuiElement::membersInit},
    {"combatzone", CScriptVarCombatZone::factory, CScriptVarCombatZone::membersInit},
    {"session", CScriptVarSession::factory, CScriptVarSession::membersInit},
    {"pathobject", CScriptVarPathObject::factory, nullptr},
    {"probeobject", CScriptVarProbeObject::factory, CScriptVarProbeObject::membersInit},
    {"displaymodes", CScriptVarDisplayModes::factory, CScriptVarDisplayModes::membersInit},
    {"clustersolver", CScriptVarClusterSolver::factory, nullptr}};

// The element class of each array class and the array's factory: arrays of objects and of object
// sectors are object arrays, the others generic arrays.
struct GameArrayClass {
    // The element's class name without "array."; it has to match a name in kGameClasses, because
    // addClasses looks the class up by it.
    const char* element;
    ScriptVarFactory factory;
};
// The array bound comes from the header, so the count there has to change together with the rows.
// A surplus row does not compile, but a missing one leaves an entry with null pointers that the
// loops would still visit.
constexpr GameArrayClass kArrayClasses[kGameArrayClassCount] = {
    {"object", CScriptVarObjectArray::factory}, {"objectsector", CScriptVarObjectArray::factory},
    {"need", CScriptVarArray::factory},         {"illo", CScriptVarArray::factory},
    {"price", CScriptVarArray::factory},        {"vector2d", CScriptVarArray::factory},
    {"pt2d", CScriptVarArray::factory},         {"combatzone", CScriptVarArray::factory},
    {"guielem", CScriptVarArray::factory},      {"session", CScriptVarArray::factory},
    {"pathobject", CScriptVarArray::factory},   {"probeobject", CScriptVarArray::factory},
    {"displaymodes", CScriptVarArray::factory}};

// The modules that provide script functions, asked in this order.
using ScriptFunctionLookup = ScriptCommandCallback (*)(const char* name);
// The first module that answers with a callback wins, so if two modules know the same name, the
// earlier one here decides. Method providers are asked with the full name, class prefix included.
constexpr ScriptFunctionLookup kProviders[] = {
    GameControlFunction,           SessionFunction,          SettingsFunction,
    ScreenFunction,                ShortcutFunction,
    DebugVariableFunction,         GfxFunction,
    GuiPanelFunction,              GameObjectFunction,       ModeFunction,
    CScriptVarObject::scriptMethod,
    CScriptVarPrice::scriptMethod, CScriptVarVector2D::scriptMethod, CScriptVarPoint2D::scriptMethod,
    CScriptVarObjectArray::scriptMethod, CScriptVarOLSS::scriptMethod, CScriptVarProbeObject::scriptMethod,
    InputFunction,                 SoundFunction,            TextRenderFunction,       CScriptVarGuiElement::scriptMethod,
    CScriptVarSector::scriptMethod, CScriptVarSaveable::scriptMethod,
    GfxEngineFunction, CScriptVarIllo::scriptMethod, CScriptVarNeed::scriptMethod, CScriptVarDisplayModes::scriptMethod,
    StagingFunction,               GameStateFunction,
    MapFunction,                   CScriptVarClusterSolver::scriptMethod, WeaponParamFunction,
    CScriptVarPathObject::scriptMethod, PartyFunction, OpsIdFunction, UnitTypeFunction, DatabaseFunction,
    PickFunction, ConsoleCommandFunction, DebugDrawFunction};

// Adds the row with the game's callback for the name, or the stand-in. An existing name (in any
// case of letters) keeps its first registration.
void addRow(CScript& script, const std::string& name, bool floatResult)
{
    // The lookup uses the complete registered name, so a provider's table must spell it as the
    // prefix and row name joined together.
    const ScriptCommandCallback callback = findGameScriptCallback(name.c_str());
    script.commands.add(name.c_str(), callback ? callback : scriptCmdNotBuiltYet, floatResult);
}

void addClasses(CScript& script)
{
    // The plain classes go first because the array loop below finds its element classes among
    // them. Within each loop the table order is the registration order.
    for (const GameClass& gameClass : kGameClasses)
        script.addClass(gameClass.name, gameClass.membersInit, gameClass.factory, 0);
    for (const GameArrayClass& array : kArrayClasses)
        script.addArrayClass(script.classes.find(array.element), array.factory);
}

void addMethodGroups(CScript& script)
{
    for (const ScriptMethodGroup& group : gameMethodGroups()) {
        // The null prefix has to be caught before the row loop, which builds a std::string from
        // it. The group's own rows are not read in this case; the engine adds its generic array
        // methods at this place in the order.
        if (!group.prefix) {
            scriptAddArrayMethods(&script.commands, nullptr);
            continue;
        }
        // The prefix already ends in a dot, so "price." and a row "x" would register as "price.x".
        for (const ScriptRowName& row : group.rows)
            addRow(script, std::string(group.prefix) + row.name, row.floatResult);
    }
}

// "filterRecords" of the engine's integer arrays, registered through a variable of that class.
void addFilterRecords(CScript& script)
{
    // The variable is needed just for its class: scriptAddMethod takes a variable to learn which
    // class the method belongs to. "array.int" is not in kArrayClasses, so it has to exist in the
    // engine before this runs.
    CScriptVar* prototype = script.classes.createVar(script.classes.find("array.int"), "");
    // Without such a variable the method is left out and construction goes on.
    if (!prototype)
        return;
    // The lookup name is built from the variable's own type name.
    std::string name = std::string(prototype->getTypeName()) + ".filterRecords";
    const ScriptCommandCallback callback = findGameScriptCallback(name.c_str());
    scriptAddMethod("filterRecords", prototype, &script.commands, callback ? callback : scriptCmdNotBuiltYet, false);
    // The temporary variable is given back once the method is registered; the early return above
    // has nothing to release.
    prototype->release();
}

void addRows(CScript& script, std::span<const ScriptRowName> rows)
{
    // Global rows carry no prefix, so the row name is both the registered name and the lookup
    // name.
    for (const ScriptRowName& row : rows)
        addRow(script, row.name, row.floatResult);
}

}  // namespace

ScriptCommandCallback findGameScriptCallback(const char* name)
{
    // A linear walk over the modules for each name. It runs for every row while an engine is
    // built, and a name nobody knows costs a call to each provider.
    for (const ScriptFunctionLookup lookup : kProviders) {
        if (const ScriptCommandCallback callback = lookup(name))
            return callback;
    }
    // Null is an ordinary answer here: addRow and addFilterRecords replace it with
    // scriptCmdNotBuiltYet.
    return nullptr;
}

const char* gameClassName(int32_t index)
{
    // Valid indexes run from 0 to 15; for example 0 gives "object", while -1 and 16 give null.
    return index >= 0 && index < kGameClassCount ? kGameClasses[index].name : nullptr;
}

const char* gameArrayClassName(int32_t index)
{
    // The names are joined once, on the first call, and kept in a static array, so the pointers
    // handed out stay valid after the call returns. Index 0 gives "array.object" and index 13, one
    // past the end, gives null.
    static const std::string* names = [] {
        static std::string list[kGameArrayClassCount];
        for (int32_t i = 0; i < kGameArrayClassCount; ++i)
            list[i] = std::string("array.") + kArrayClasses[i].element;
        return list;
    }();
    return index >= 0 && index < kGameArrayClassCount ? names[index].c_str() : nullptr;
}

CScriptIG::CScriptIG()
{
    // Keep this sequence: a name registered twice keeps its first entry, so moving a step can
    // change which callback and which float flag a name ends up with.
    addClasses(*this);
    addMethodGroups(*this);
    addFilterRecords(*this);
    addRows(*this, gameFunctionRows());
}

CScriptDbgConsole::CScriptDbgConsole()
{
    // The base constructor has already run, so a console row whose name equals a game function's
    // does not replace it.
    addRows(*this, consoleCommandRows());
}

}  // namespace zq
