// Object sounds and unit voices of game objects, through the sound engine's object numbers.
#include "behaviour/effects/objectsounds.h"

#include "sound/objectsound.h"
#include "sound/soundnet.h"
#include "sound/voices.h"

namespace zq {

bool isObjectSoundLooping(const _OBJECT* object, int32_t column)
{
    // A null object answers false; otherwise the engine is asked by column and the object's
    // number.
    return object && isObjectLoopedSoundPlaying(column, object->sObjNr);
}

void playObjectSound(const _OBJECT* object, int32_t column)
{
    // The swapped arguments select the sound engine's overload taking column and object number, so
    // this call does not recurse.
    if (object)
        playObjectSound(column, object->sObjNr);
}

void stopObjectSound(const _OBJECT* object, int32_t column)
{
    if (object)
        stopObjectSound(column, object->sObjNr);
}

bool playObjectVoice(const _OBJECT* object, int16_t event)
{
    return object && g_soundVoices.playUnitVoice(object->sGroup, event, object->sObjNr);
}

void stopObjectSounds(const _OBJECT* object)
{
    // Both the flag and a nonzero looped-sound word are required, so objects without looped sounds
    // never reach the engine.
    if (!object || !(object->lObjAttribs2 & kAttr2LoopedSounds) || object->lSoundWord == 0)
        return;
    const SoundObjectRef ref{object->sObjNr, object->lUniqueId};
    g_soundEngine.stopSFX(&ref);
}

}  // namespace zq
