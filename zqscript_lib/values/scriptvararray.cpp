// The array types: elements, values and saving (their methods are in commands/).

#include "zqscript_lib/values/scriptvararray.h"

#include <string>

#include "zqscript_lib/support/scripterror.h"
#include "zqscript_lib/values/scripthandles.h"
#include "zqscript_lib/values/scriptsaveids.h"
#include "zqscript_lib/values/scriptvars.h"
#include "zqgen_lib/io/datastream.h"

namespace zq {

// Holds the elements of a script array, makes them through the element class's factory, and
// copies, resizes, saves and loads them. The array travels as a handle: getValue registers it, and
// setValue on another array resolves that number and copies the elements one by one. New elements
// from copying and resizing pass through addArrayElement, while load creates them from their saved
// type names. The array gives its elements up with release, so one that is still referenced can
// outlive it.
CScriptVarArray::CScriptVarArray(CScriptClasses* classTable, int32_t arrayClassIndex)
    : arrayClass(arrayClassIndex), classes(classTable)
{
    elements.reserve(RESERVE);
    if (!classes)
        return;
    const CScriptClassRow* elementRow = classes->getClass(classes->getElementClass(arrayClass));
    // Without a row and factory the array has no way to make elements, and addArrayElement then
    // gives null.
    if (elementRow && elementRow->factory) {
        elementFactory = elementRow->factory;
        elementClass = classes->getElementClass(arrayClass);
    }
}

CScriptVarArray::~CScriptVarArray()
{
    // Once the handle is removed, numbers that scripts still hold for this array are recognised as
    // stale.
    if (handle)
        scriptHandles().remove(handle);
    for (CScriptVar* element : elements)
        element->release();
}

int32_t CScriptVarArray::getValue()
{
    // The handle is made on first request; a full table gives 0, so the next call tries again.
    if (!handle)
        handle = scriptHandles().add(SHK_ARRAY, this);
    return static_cast<int32_t>(handle);
}

CScriptVarArray* CScriptVarArray::fromValue(int32_t value)
{
    // The kind must match too, so a live text handle is refused, and so is 0.
    void* found = scriptHandles().find(static_cast<uint32_t>(value), SHK_ARRAY);
    if (!found)
        scriptRaise("tried to copy invalid string from address: 0x%08X", static_cast<uint32_t>(value));
    return static_cast<CScriptVarArray*>(found);
}

bool CScriptVarArray::setValue(int32_t value)
{
    CScriptVarArray* other = fromValue(value);
    if (!other)
        return false;
    // Assigning an array to itself must end before clear, which would release the very elements to
    // be copied.
    if (other == this)
        return true;
    clear();
    const CScriptClassRow* mine = classes ? classes->getClass(elementClass) : nullptr;
    const CScriptClassRow* theirs = other->classes ? other->classes->getClass(other->elementClass) : nullptr;
    // Rows are compared by address because the two arrays may use different class tables, where
    // equal indexes need not mean the same class.
    if (mine != theirs) {
        scriptRaise("array type mismatch: %s != %s...", getTypeName(), other->getTypeName());
        return false;
    }
    for (CScriptVar* source : other->elements) {
        CScriptVar* element = addArrayElement();
        if (!element)
            return false;
        // Floats go through their own accessors because getValue carries a 32-bit integer and
        // would lose the fraction. For an element that is itself an array, getValue gives a handle
        // and setValue copies its contents in turn.
        if (source->isFloat())
            element->setFloatValue(source->getFloatValue());
        else
            element->setValue(source->getValue());
    }
    return true;
}

void CScriptVarArray::membersInit(CScriptClassRow* row)
{
    // The position in this list is the member number, so "size" is the member 0 that
    // getMemberValue and setMemberValue test for.
    static const char* const names[] = {"size"};
    row->ensureMembers().fill(1, nullptr, names);
}

void CScriptVarArray::getClassInfo(CScriptClassRow* row)
{
    membersInit(row);
}

const char* CScriptVarArray::getTypeName()
{
    const char* name = classes ? classes->getName(arrayClass) : nullptr;
    return name ? name : "array";
}

CScriptVar* CScriptVarArray::getArrayElement(int32_t index)
{
    // While no script is running the index is ignored: the first element answers for any index,
    // and an empty array gives null without raising an error.
    if (!CScriptVars::running())
        return elements.empty() ? nullptr : elements.front();
    if (index < 0 || index >= size()) {
        scriptRaise("accessing out-of-bounds element: %d", index);
        return nullptr;
    }
    return elements[index];
}

CScriptVar* CScriptVarArray::addArrayElement()
{
    CScriptVar* element = doElementCreation();
    if (element)
        elements.push_back(element);
    return element;
}

bool CScriptVarArray::deleteArrayElement(int32_t index)
{
    if (index < 0 || index >= size()) {
        scriptRaise("accessing out-of-bounds element: %d", index);
        return false;
    }
    CScriptVar* element = elements[index];
    // The element leaves the list before its release, so the array holds no pointer to a destroyed
    // variable. Later elements move down by one.
    elements.erase(elements.begin() + index);
    element->release();
    return true;
}

CScriptVar* CScriptVarArray::doElementCreation()
{
    if (!elementFactory)
        return nullptr;
    CScriptClassRow* row = classes ? classes->getClass(elementClass) : nullptr;
    CScriptVar* element = elementFactory("", classes, row, elementClass);
    if (element)
        element->classIndex = elementClass;
    return element;
}

bool CScriptVarArray::setMemberValue(int32_t member, int32_t value)
{
    if (member != 0)
        return false;
    // Shrinking releases from the back: going from 5 to 2 drops indexes 4, 3 and 2. A negative
    // value empties the array, and the second test ends the loop there.
    while (size() > value && size() > 0) {
        CScriptVar* element = elements.back();
        elements.pop_back();
        element->release();
    }
    while (size() < value) {
        if (!addArrayElement())
            return false;
    }
    return true;
}

int32_t CScriptVarArray::getMemberValue(int32_t member)
{
    return member == 0 ? size() : 0;
}

void CScriptVarArray::clear()
{
    for (CScriptVar* element : elements)
        element->release();
    elements.clear();
    // Asks for a large array's storage to be given back before the usual starting capacity is
    // reserved again.
    elements.shrink_to_fit();
    elements.reserve(RESERVE);
}

bool CScriptVarArray::save(_datastream& stream)
{
    // Joins the numbering of an enclosing save if one is open, so identities stay unique across
    // the whole stream.
    CScriptSaveSession session;
    stream << elementClass << arrayClass << size();
    for (CScriptVar* element : elements) {
        // The type is stored by name, and load looks it up in its own class table.
        stream.writeText(element->getTypeName());
        stream << scriptSaveId(element) << element->varFlags << scriptSavedRefCount(element);
        stream.writeText("8");
        element->save(stream);
        stream.writeText("8");
    }
    return !stream.hasFailed();
}

bool CScriptVarArray::load(_datastream& stream)
{
    clear();
    int32_t savedElementClass = 0;
    int32_t savedArrayClass = 0;
    int32_t n = 0;
    // The two saved class indexes are read to move past them; the array keeps the classes it was
    // constructed with.
    stream >> savedElementClass >> savedArrayClass >> n;
    // Every element takes at least 16 bytes: a count beyond what remains is damage.
    if (stream.hasFailed() || n < 0 || n > stream.getRemaining() / 16)
        return false;
    std::string type;
    for (int32_t i = 0; i < n; ++i) {
        uint32_t identity = 0;
        uint16_t flags = 0;
        int16_t references = 0;
        if (!scriptReadText(stream, type))
            return false;
        stream >> identity >> flags >> references;
        const int32_t typeClass = classes ? classes->find(type.c_str()) : SCRIPT_NONE;
        CScriptVar* element = classes ? classes->createVar(typeClass, "") : nullptr;
        if (!element)
            return false;
        // The element joins the list before its data is read, so after a failed load the array
        // still owns it and will release it.
        elements.push_back(element);
        element->varFlags = flags;
        element->refCount = references;
        if (!stream.checkMark("8") || !element->load(stream) || !stream.checkMark("8"))
            return false;
        element->savedId = identity;
    }
    return !stream.hasFailed();
}

// The index becomes the array's own class, from which the constructor finds the element class;
// storing it in classIndex is left to the caller, as doElementCreation does.
CScriptVar* CScriptVarArray::factory(const char*, CScriptClasses* classes, CScriptClassRow*, int32_t classIndex)
{
    return new CScriptVarArray(classes, classIndex);
}

CScriptVar* CScriptVarIntArray::factory(const char*, CScriptClasses* classes, CScriptClassRow*, int32_t classIndex)
{
    return new CScriptVarIntArray(classes, classIndex);
}

CScriptVar* CScriptVarStringArray::factory(const char*, CScriptClasses* classes, CScriptClassRow*,
                                           int32_t classIndex)
{
    return new CScriptVarStringArray(classes, classIndex);
}

}  // namespace zq
