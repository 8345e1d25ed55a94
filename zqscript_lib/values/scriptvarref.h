#pragma once
// CScriptVarRef: a variable that stands for another variable (or one member of it). It keeps its
// target alive: a target released by its owner while referenced lives on until the last
// reference goes.

#include "zqscript_lib/values/scriptvar.h"

namespace zq {

class CScriptVarRef : public CScriptVar {
public:
    // A reference to a reference points at that reference's target.
    CScriptVarRef(CScriptVar* newTarget, int32_t newMemberIndex) { setTarget(newTarget, newMemberIndex); }
    // A reference to a whole plain int or float (itself no reference), as a call's frame makes
    // it: what the constructor above makes of that target, without its general steps.
    struct PlainTarget {};
    CScriptVarRef(PlainTarget, CScriptVar* plain) : target(plain)
    {
        ++plain->refCount;
        valueKind = VK_REF_PLAIN;
    }
    ~CScriptVarRef() override { dropTarget(); }

    // Points the reference at a new target (save-game loading connects references this way).
    void setTarget(CScriptVar* newTarget, int32_t newMemberIndex)
    {
        if (newTarget && newTarget->valueKind != VK_INT && newTarget->valueKind != VK_FLOAT &&
            (newTarget->valueKind == VK_REF_PLAIN || newTarget->isReference()))
            newTarget = static_cast<CScriptVarRef*>(newTarget)->target;
        if (newTarget)
            ++newTarget->refCount;
        dropTarget();
        target = newTarget;
        memberIndex = newMemberIndex;
        noteKind();
    }
    CScriptVar* getTarget() const { return target; }
    int32_t getMemberIndex() const { return memberIndex; }
    // The target's identity read by load, until the loader connects the reference.
    uint32_t getSavedTargetId() const { return savedTargetId; }
    // Connects a loaded reference to its loaded target. The target's reference count came with
    // it from the save stream, so it is not raised again.
    void bindLoadedTarget(CScriptVar* loadedTarget);

    int32_t getValue() override;
    bool setValue(int32_t value) override;
    bool isFloat() override;
    float getFloatValue() override;
    bool setFloatValue(float value) override;
    bool isString() override;
    int32_t getClassIndex() override;
    void getClassInfo(CScriptClassRow* row) override;
    const char* getTypeName() override;
    bool isArray() override;
    bool isReference() override { return true; }
    bool isDynamic() override { return false; }
    CScriptVar* getReferencedVar() override;
    CScriptVar* getArrayElement(int32_t index) override;
    CScriptVar* addArrayElement() override;
    bool deleteArrayElement(int32_t index) override;
    int32_t getElementClass() override;
    CScriptVar* doElementCreation() override;
    bool setMemberValue(int32_t member, int32_t value) override;
    int32_t getMemberValue(int32_t member) override;
    bool setMemberFloatValue(int32_t member, float value) override;
    float getMemberFloatValue(int32_t member) override;
    CScriptVar* getMemberVar(int32_t member) override;
    // The target's identity and the member index.
    bool save(_datastream& stream) override;
    bool load(_datastream& stream) override;

private:
    // VK_REF_PLAIN while the reference stands for a whole plain int or float (its target keeps its
    // kind for life), else VK_OTHER.
    void noteKind()
    {
        valueKind = (target && memberIndex < 0 && (target->valueKind == VK_INT || target->valueKind == VK_FLOAT))
                        ? VK_REF_PLAIN
                        : VK_OTHER;
    }
    // Lets go of the target: an orphaned target that no other reference holds goes with it.
    void dropTarget()
    {
        CScriptVar* old = target;
        target = nullptr;
        if (!old)
            return;
        --old->refCount;
        if (old->refCount <= 0 && (old->varFlags & VF_ORPHANED))
            delete old;
    }

    CScriptVar* target = nullptr;
    int32_t memberIndex = -1;
    uint32_t savedTargetId = 0;
};

}  // namespace zq
