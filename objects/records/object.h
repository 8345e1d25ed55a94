#pragma once
// The game-object record: 1928 bytes whose image is stored byte for byte in save games. Every
// field sits at its offset in that image; pointer slots hold 32-bit handles into typed stores.

#include "zqgen_lib/time/ticker.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace zq {

static_assert(std::endian::native == std::endian::little, "the record image is little-endian");

// A reference to a main-pool object: its number (-1 none) and unique id.
struct _REFOBJ {
    int16_t sObjNr = -1;
    int16_t sPad = 0;
    int32_t lUniqueId = -1;

    // Resolves, and the object is neither flagged for removal nor destroyed.
    bool isLiveActive() const;
    // Completes a reference made from a bare object number (unique id 0) with the slot's id.
    void fillUniqueId();
    void clear() { sObjNr = -1; }
    bool isSet() const { return sObjNr != -1; }
};
static_assert(sizeof(_REFOBJ) == 8);

// An animation frame counter (objects/drawing/animcounter.h advances it). Packed to 2 bytes: the
// record's main counter sits at an offset that is not a multiple of 4.
#pragma pack(push, 2)
struct _ANIMCNT {
    int16_t sAnimCnt = 0;    // the current frame
    int16_t sPrevFrame = 0;
    int16_t sStep = 0;       // +1 or -1
    int16_t sFirst = 0;
    int16_t sLast = 0;       // may be below sFirst
    int16_t sFrameTime = 0;  // ms per frame; 0 or less: one frame per step
    int16_t sMode = 0;       // -1 never started, 1 loop, 2 ping-pong, 3/4 stopped, 5/6 forward and back once
    uint8_t pad14[2] = {};
    int32_t lTime = 0;       // ms not yet turned into frames
};
#pragma pack(pop)
static_assert(sizeof(_ANIMCNT) == 20 && offsetof(_ANIMCNT, sMode) == 12 && offsetof(_ANIMCNT, lTime) == 16);

// A timed movement command.
struct _MOVCMD {
    int16_t sTime = 0;
    int16_t sCode = 0;
    float fValue = 0.0f;
};
static_assert(sizeof(_MOVCMD) == 8);

// The embedded line members: plain data, with a zero word where a class identity sat.
struct _LINEMEMBER {
    uint32_t lClassWord = 0;
    float fValues[7] = {};
};
struct _LINE3DMEMBER {
    uint32_t lClassWord = 0;
    float fValues[8] = {};
};
static_assert(sizeof(_LINEMEMBER) == 32 && sizeof(_LINE3DMEMBER) == 36);
static_assert(sizeof(_ticker) == 12 && std::is_standard_layout_v<_ticker>);

inline constexpr int32_t kObjectRecordBytes = 1928;
inline constexpr int32_t kTimerSlots = 13;
inline constexpr int32_t kEmitters = 12;
inline constexpr int32_t kParticleEmitters = 5;
inline constexpr int32_t kAnimChannels = 5;
inline constexpr int32_t kSectorGridCount = 6;
inline constexpr int32_t kDeathDelayTimer = 12;
inline constexpr int32_t kMovCmdCapacity = 8;
inline constexpr int16_t kNotFiled = -13;
inline constexpr int32_t kUnsetScreenCoord = 2147483647;

struct _OBJECT {
    int16_t sObjNr;             // 0: slot number within the pool; never changes
    int16_t sHostObjNr;         // 2: the host's number of this object (-1 client-local)
    int16_t sGroup;             // 4: type (item-database row)
    int16_t sParty;             // 6: owning party
    int16_t sCreatingParty;     // 8
    int16_t sLockParty;         // 10: player slot that locked the object, 0x8000 script lock
    int32_t sOpsId;             // 12: key in the opsid map; bit 30 bound supply
    int32_t lLockedForThreadId; // 16
    int32_t lUniqueId;          // 20: -1 free or outside the main pool
    uint16_t wRandom;           // 24: random word drawn at allocation
    int16_t sDisguiseParty;     // 26: the party the object shows to others
    int32_t lColor;             // 28
    int32_t lSecondPhase;       // 32: once-a-second phase
    uint8_t pad36[2];
    int16_t sSquadSlotValue;    // 38
    uint8_t pad40[2];
    int16_t sPendingCmdSteps;   // 42
    int16_t sWeaponType;        // 44
    int16_t sSinkLimit;         // 46: speed limit: the motion's top speed, a falling shot's sink speed
    int16_t sOperatingMode;     // 48
    int16_t sResNetIndex;       // 50: -1 none
    int16_t sSightWord;         // 52
    int16_t sCreationType;      // 54
    int16_t sAimTurnPeriod;     // 56
    int16_t sDriveTurnPeriod;   // 58
    int16_t sYieldTarget;       // 60
    int16_t sAbilities;         // 62: the abilities the host mirrors (NETMSG_SETABILITIES)
    int32_t lScreenRect[4];     // 64: left, top, right, bottom
    uint32_t lObjAttribs1;      // 80
    uint32_t lObjAttribs2;      // 84
    uint32_t lObjAttribs3;      // 88
    uint32_t lObjAttribs4;      // 92
    uint32_t lFlagWord;         // 96
    uint32_t lNetFlags;         // 100: bit 29 announced
    uint32_t lTint[3];          // 104
    int32_t lLongValue;         // 116
    int32_t lRouteStartTime;    // 120
    int16_t sRouteMode;         // 124
    int16_t sObjNrCopy;         // 126
    uint8_t pad128[2];
    int16_t sBoxWidth;          // 130
    int16_t sBoxHeight;         // 132
    int16_t sWord134;           // 134
    int32_t lSoundWord;         // 136
    uint8_t pad140[8];
    int16_t sAnchorX;           // 148
    int16_t sAnchorY;           // 150
    int16_t sDrawBias;          // 152
    uint8_t pad154[2];
    int16_t sSpreadIndex;       // 156
    uint8_t pad158[2];
    float fFade;                // 160
    float fAim[3];              // 164
    float fAimHeightDifference; // 176: the host's aim height minus the target's, mirrored
    float fLineOfFire;          // 180
    uint32_t hGfx[4];           // 184: sprite list, graphics, mesh, tile group
    uint8_t pad200[24];
    int16_t sGfxRow;            // 224
    uint8_t pad226[2];
    int16_t sMoveTargetX;       // 228 (range read differently by kinds of objects: views below)
    int16_t sMoveTargetY;       // 230
    int16_t sPathDestX;         // 232
    int16_t sPathDestY;         // 234
    int16_t sMapPointX;         // 236
    int16_t sMapPointY;         // 238
    int32_t lBuildGridTick;     // 240
    int16_t sRouteX;            // 244
    int16_t sRouteY;            // 246
    uint8_t pad248[56];
    int32_t lPlacedTime;        // 304: game time (ms) of the allocation: when a building was placed
    int32_t lFadeDuration;      // 308
    int16_t sFadeWidth;         // 312
    int16_t sFadeHeight;        // 314
    int32_t lFadeValue;         // 316
    int32_t lLastProcessTime;   // 320
    _REFOBJ orderTarget;        // 324
    _REFOBJ buildTarget;        // 332
    _REFOBJ extractorRefs[4];   // 340
    _REFOBJ parentRef;          // 372
    _REFOBJ guardRef;           // 380: also the carrier reference
    float fSpeed;               // 388
    float fWantedSpeed;         // 392
    float fGpeSpeedFactor;      // 396
    float fAvoidSpeedLimit;     // 400
    float fPathSpeedLimit;      // 404
    float fProgress;            // 408
    int16_t sShotDamage;        // 412
    int16_t sFirePointIndex;    // 414
    int16_t sState;             // 416
    int16_t sNextState;         // 418
    int16_t sWeaponTargetDX;    // 420: a guided shot's target relative to its position, mirrored
    int16_t sWeaponTargetDY;    // 422
    float fWaitingTime;         // 424
    uint8_t pad428[4];
    int16_t sSpecialCounters[9];// 432 (kinds 1..9; menu items and effects read it differently)
    int16_t sHandlerWord;       // 450: a value of the native type handlers
    uint8_t pad452[4];
    uint8_t gpeTable[80];       // 456
    int16_t sActivity;          // 536
    int16_t sNextActivity;      // 538
    int16_t sPrevActivity;      // 540
    uint8_t pad542[2];
    int32_t lActivityPeriod;    // 544
    int32_t lActivityCounter;   // 548
    uint8_t pad552[4];
    int32_t lSortValue;         // 556 (shots: two words)
    int32_t lTargetScore;       // 560 (effects: colours at 556/560)
    char controlCode[2];        // 564
    uint8_t pad566[2];
    _ANIMCNT animChannels[kAnimChannels]; // 568
    int16_t sAnimFrames[6];     // 668: frame words of channels 0..2, then their previous frame words
    uint16_t sChannelState[3];  // 680: the animation state that configured channel 0..2
    int8_t cChannelTimeSource[3];    // 686: 1 distance moved, else game time
    int8_t cChannelDirectionMode[3]; // 689: 1 adds the aim direction, 2 adds it twice
    int16_t sAnimHoldMark;      // 692: channel + 1 held by an event-304 state, 0 none
    int16_t sTgTintMode;        // 694: 1 shades placed pieces by the build progress
    float fAnimDistance;        // 696: distance moved not yet turned into channel steps
    int16_t sSwitchWait;        // 700
    uint8_t pad702[2];
    float fChannelOffsets[3][3];// 704: x, y, z offsets of channel 0..2
    _ticker timers[kTimerSlots];       // 740
    int32_t lEmitterRun[kEmitters];    // 896
    _ticker emitterTimers[kEmitters];  // 944
    uint8_t pad1088[48];
    int32_t lParticleEmitterRun[kParticleEmitters];   // 1136
    _ticker particleEmitterTimers[kParticleEmitters]; // 1156
    float fShotOffsets[4];      // 1216: each reload returns them to 0
    int16_t sShotsFired;        // 1232: targeted fire counts the launched shots here
    uint8_t cShotFired;         // 1234: set by a launched shot, counted and cleared by targeted fire
    uint8_t pad1235[1];
    int16_t sDme;               // 1236: dme column, 0 none
    int16_t sDmeRow;            // 1238: 0 the own type
    _ticker dmeTicker;          // 1240
    uint16_t sAnimState;        // 1252
    _ANIMCNT mainAnim;          // 1254
    uint8_t pad1274[6];
    int16_t sBurstShotIndex;    // 1280
    int16_t sLastTargetNr;      // 1282
    uint32_t lDisplayFlags;     // 1284
    uint8_t cPulsePhase;        // 1288
    uint8_t pad1289[3];
    int32_t lPulseOffset;       // 1292
    uint8_t cLoadByte;          // 1296
    uint8_t pad1297[3];
    int32_t lLoadWord;          // 1300
    uint8_t pad1304[16];
    uint8_t cRebuildProgress;   // 1320
    uint8_t pad1321[3];
    int32_t lRebuildAccumulator;// 1324
    uint8_t pad1328[4];
    int32_t lTurnAccumulator;   // 1332
    int32_t lReloadElapsed;     // 1336
    int32_t lReloadAccumulator; // 1340
    int32_t lBurstAccumulator;  // 1344
    uint8_t pad1348[4];
    int32_t lAltitudeAccumulator; // 1352
    int32_t lScanAccumulator;   // 1356
    int32_t lScanCounter;       // 1360
    int32_t lAvoidPhase;        // 1364
    int32_t lSmokeAccumulator;  // 1368
    int32_t lCounter;           // 1372
    uint8_t pad1376[4];
    int32_t lSinceLastShot;     // 1380
    int32_t lRestCounter;       // 1384
    int16_t sBuildWork;         // 1388
    int16_t sToxinAmount;       // 1390
    int16_t sToxinStrength;     // 1392
    uint8_t pad1394[2];
    int32_t lBuildPointsReceived; // 1396
    int32_t lBuildPointsApplied;  // 1400
    _LINEMEMBER line;           // 1404
    _LINE3DMEMBER line3D;       // 1436
    float fSubX;                // 1472: position x (the whole position; the base word is 0)
    float fSubY;                // 1476
    uint8_t pad1480[4];
    float fFlight[9];           // 1484: shot flight; 1496/1500 the movement vector of units
    float fCorrectionX;         // 1520
    float fCorrectionY;         // 1524
    float fPushX;               // 1528: push velocity
    float fPushY;               // 1532
    uint8_t pad1536[4];
    float fFlownAtHit;          // 1540
    float fFlown;               // 1544
    int16_t sFilingX[kSectorGridCount]; // 1548
    int16_t sFilingY[kSectorGridCount]; // 1560
    uint8_t pad1572[16];
    float fHeight;              // 1588
    uint32_t hProcess;          // 1592: handler-table handles
    uint32_t hDraw;             // 1596
    uint32_t hClick;            // 1600
    uint8_t pad1604[4];
    uint32_t hPointerEnter;     // 1608
    uint32_t hPointerLeave;     // 1612
    int32_t bSelectable;        // 1616
    int32_t bSelected;          // 1620
    int32_t bBarFlag;           // 1624
    int32_t bDeleted;           // 1628: removal flag
    int32_t bDestroyed;         // 1632
    int32_t lLastDamageTick;    // 1636
    uint8_t pad1640[4];
    uint8_t partyVisibility[9]; // 1644
    uint8_t pad1653[1];
    int16_t sAlert[9];          // 1654
    int16_t sLocalLinkCount;    // 1672
    uint8_t pad1674[24];
    int16_t sFootprintW;        // 1698
    int16_t sFootprintH;        // 1700
    int16_t sGroupWord;         // 1702
    int16_t sHeight;            // 1704
    int16_t sHeightWanted;      // 1706
    int16_t sSightRange[2];     // 1708: first and second sight range
    uint16_t sEnergy;           // 1712
    uint16_t sDisplayedEnergy;  // 1714
    uint16_t sMaxEnergy;        // 1716
    int16_t sDriveDirection;    // 1718
    int16_t sDriveDirectionWanted; // 1720
    int16_t sAimDirection;      // 1722
    int16_t sAimDirectionWanted;   // 1724
    int16_t sHostDriveDirection;   // 1726
    int16_t sDestMode;          // 1728
    int16_t sRallyX;            // 1730
    int16_t sRallyY;            // 1732
    uint8_t pad1734[2];
    _REFOBJ rallyTarget;        // 1736
    uint32_t hPathPoints;       // 1744
    uint32_t hPathLengths;      // 1748
    int16_t sPathCount;         // 1752
    int16_t sPathIndex;         // 1754
    int32_t lQueueFlag;         // 1756
    uint8_t pad1760[20];
    uint32_t hAuxObject;        // 1780
    uint32_t hThreeFloats;      // 1784
    uint32_t hRememberedTarget; // 1788
    uint32_t hRefSets[5];       // 1792: holders, second set, reference vectors 0..2
    uint32_t hBackLinks;        // 1812
    int16_t sCmdState;          // 1816
    int16_t sFormationX;        // 1818
    int16_t sFormationY;        // 1820
    uint8_t pad1822[2];
    uint32_t hSquad;            // 1824
    uint32_t hCmdList;          // 1828
    uint32_t hCurrentCmd;       // 1832
    int16_t sHeading;           // 1836
    uint8_t pad1838[2];
    uint32_t hObjExt;           // 1840
    uint32_t hBuildList;        // 1844
    int16_t sMovCmdCount;       // 1848
    int16_t sMovCmdCapacity;    // 1850
    _MOVCMD movCmds[kMovCmdCapacity]; // 1852
    _REFOBJ targetObject;       // 1916
    int16_t sTargetType;        // 1924
    uint8_t pad1926[2];
};

static_assert(std::is_standard_layout_v<_OBJECT> && std::is_trivially_copyable_v<_OBJECT>);
static_assert(sizeof(_OBJECT) == kObjectRecordBytes);
#define ZQ_AT(field, offset) static_assert(offsetof(_OBJECT, field) == (offset), #field)
ZQ_AT(sHostObjNr, 2); ZQ_AT(sGroup, 4); ZQ_AT(sParty, 6); ZQ_AT(sCreatingParty, 8); ZQ_AT(sLockParty, 10);
ZQ_AT(sOpsId, 12); ZQ_AT(lLockedForThreadId, 16); ZQ_AT(lUniqueId, 20); ZQ_AT(wRandom, 24);
ZQ_AT(sDisguiseParty, 26); ZQ_AT(lColor, 28);
ZQ_AT(lSecondPhase, 32); ZQ_AT(sSquadSlotValue, 38); ZQ_AT(sPendingCmdSteps, 42); ZQ_AT(sWeaponType, 44);
ZQ_AT(sSinkLimit, 46); ZQ_AT(sOperatingMode, 48); ZQ_AT(sResNetIndex, 50); ZQ_AT(sSightWord, 52);
ZQ_AT(sCreationType, 54); ZQ_AT(sAimTurnPeriod, 56); ZQ_AT(sDriveTurnPeriod, 58); ZQ_AT(sYieldTarget, 60);
ZQ_AT(sAbilities, 62);
ZQ_AT(lScreenRect, 64); ZQ_AT(lObjAttribs1, 80); ZQ_AT(lObjAttribs2, 84); ZQ_AT(lObjAttribs3, 88);
ZQ_AT(lObjAttribs4, 92); ZQ_AT(lFlagWord, 96); ZQ_AT(lNetFlags, 100); ZQ_AT(lTint, 104); ZQ_AT(lLongValue, 116);
ZQ_AT(lRouteStartTime, 120); ZQ_AT(sRouteMode, 124); ZQ_AT(sObjNrCopy, 126); ZQ_AT(sBoxWidth, 130);
ZQ_AT(sBoxHeight, 132); ZQ_AT(sWord134, 134); ZQ_AT(lSoundWord, 136); ZQ_AT(sAnchorX, 148); ZQ_AT(sAnchorY, 150);
ZQ_AT(sDrawBias, 152); ZQ_AT(sSpreadIndex, 156); ZQ_AT(fFade, 160); ZQ_AT(fAim, 164); ZQ_AT(fLineOfFire, 180);
ZQ_AT(hGfx, 184); ZQ_AT(sGfxRow, 224); ZQ_AT(sMoveTargetX, 228); ZQ_AT(sPathDestX, 232); ZQ_AT(sMapPointX, 236);
ZQ_AT(lBuildGridTick, 240); ZQ_AT(sRouteX, 244); ZQ_AT(lPlacedTime, 304); ZQ_AT(lFadeDuration, 308); ZQ_AT(lFadeValue, 316);
ZQ_AT(lLastProcessTime, 320); ZQ_AT(orderTarget, 324); ZQ_AT(buildTarget, 332); ZQ_AT(extractorRefs, 340);
ZQ_AT(parentRef, 372); ZQ_AT(guardRef, 380); ZQ_AT(fSpeed, 388); ZQ_AT(fWantedSpeed, 392);
ZQ_AT(fGpeSpeedFactor, 396); ZQ_AT(fAvoidSpeedLimit, 400); ZQ_AT(fPathSpeedLimit, 404); ZQ_AT(fProgress, 408);
ZQ_AT(sShotDamage, 412); ZQ_AT(sFirePointIndex, 414); ZQ_AT(sState, 416); ZQ_AT(sNextState, 418);
ZQ_AT(fWaitingTime, 424); ZQ_AT(sSpecialCounters, 432); ZQ_AT(gpeTable, 456); ZQ_AT(sActivity, 536);
ZQ_AT(lActivityPeriod, 544); ZQ_AT(lActivityCounter, 548); ZQ_AT(lSortValue, 556); ZQ_AT(lTargetScore, 560);
ZQ_AT(controlCode, 564); ZQ_AT(animChannels, 568); ZQ_AT(sAnimFrames, 668); ZQ_AT(sSwitchWait, 700);
ZQ_AT(timers, 740); ZQ_AT(lEmitterRun, 896); ZQ_AT(emitterTimers, 944); ZQ_AT(lParticleEmitterRun, 1136);
ZQ_AT(sChannelState, 680); ZQ_AT(cChannelTimeSource, 686); ZQ_AT(cChannelDirectionMode, 689);
ZQ_AT(sAnimHoldMark, 692); ZQ_AT(sTgTintMode, 694); ZQ_AT(fAnimDistance, 696); ZQ_AT(fChannelOffsets, 704);
ZQ_AT(particleEmitterTimers, 1156); ZQ_AT(sDme, 1236); ZQ_AT(dmeTicker, 1240); ZQ_AT(sAnimState, 1252);
ZQ_AT(mainAnim, 1254); ZQ_AT(sBurstShotIndex, 1280); ZQ_AT(sLastTargetNr, 1282); ZQ_AT(lDisplayFlags, 1284);
ZQ_AT(cPulsePhase, 1288); ZQ_AT(lPulseOffset, 1292); ZQ_AT(cLoadByte, 1296); ZQ_AT(lLoadWord, 1300);
ZQ_AT(cRebuildProgress, 1320); ZQ_AT(lRebuildAccumulator, 1324); ZQ_AT(lTurnAccumulator, 1332);
ZQ_AT(lReloadElapsed, 1336); ZQ_AT(lReloadAccumulator, 1340); ZQ_AT(lBurstAccumulator, 1344);
ZQ_AT(lAltitudeAccumulator, 1352); ZQ_AT(lScanAccumulator, 1356); ZQ_AT(lScanCounter, 1360);
ZQ_AT(lAvoidPhase, 1364); ZQ_AT(lSmokeAccumulator, 1368); ZQ_AT(lCounter, 1372); ZQ_AT(lSinceLastShot, 1380);
ZQ_AT(lRestCounter, 1384); ZQ_AT(sBuildWork, 1388); ZQ_AT(sToxinStrength, 1392);
ZQ_AT(lBuildPointsReceived, 1396); ZQ_AT(lBuildPointsApplied, 1400); ZQ_AT(line, 1404); ZQ_AT(line3D, 1436);
ZQ_AT(fSubX, 1472); ZQ_AT(fSubY, 1476); ZQ_AT(fFlight, 1484); ZQ_AT(fCorrectionX, 1520);
ZQ_AT(fCorrectionY, 1524); ZQ_AT(fFlownAtHit, 1540); ZQ_AT(fFlown, 1544); ZQ_AT(sFilingX, 1548);
ZQ_AT(sFilingY, 1560); ZQ_AT(fHeight, 1588); ZQ_AT(hProcess, 1592); ZQ_AT(hDraw, 1596); ZQ_AT(hClick, 1600);
ZQ_AT(hPointerEnter, 1608); ZQ_AT(hPointerLeave, 1612); ZQ_AT(bSelectable, 1616); ZQ_AT(bSelected, 1620);
ZQ_AT(bBarFlag, 1624); ZQ_AT(bDeleted, 1628); ZQ_AT(bDestroyed, 1632); ZQ_AT(lLastDamageTick, 1636);
ZQ_AT(partyVisibility, 1644); ZQ_AT(sAlert, 1654); ZQ_AT(sLocalLinkCount, 1672); ZQ_AT(sFootprintW, 1698);
ZQ_AT(sFootprintH, 1700); ZQ_AT(sGroupWord, 1702); ZQ_AT(sHeight, 1704); ZQ_AT(sHeightWanted, 1706);
ZQ_AT(sEnergy, 1712); ZQ_AT(sDisplayedEnergy, 1714); ZQ_AT(sMaxEnergy, 1716); ZQ_AT(sDriveDirection, 1718);
ZQ_AT(sDriveDirectionWanted, 1720); ZQ_AT(sAimDirection, 1722); ZQ_AT(sAimDirectionWanted, 1724);
ZQ_AT(sHostDriveDirection, 1726); ZQ_AT(sDestMode, 1728); ZQ_AT(sRallyX, 1730); ZQ_AT(sRallyY, 1732);
ZQ_AT(rallyTarget, 1736); ZQ_AT(hPathPoints, 1744); ZQ_AT(hPathLengths, 1748); ZQ_AT(sPathCount, 1752);
ZQ_AT(sPathIndex, 1754); ZQ_AT(lQueueFlag, 1756); ZQ_AT(hAuxObject, 1780); ZQ_AT(hThreeFloats, 1784);
ZQ_AT(hRememberedTarget, 1788); ZQ_AT(hRefSets, 1792); ZQ_AT(hBackLinks, 1812); ZQ_AT(sCmdState, 1816);
ZQ_AT(sFormationX, 1818); ZQ_AT(sFormationY, 1820); ZQ_AT(hSquad, 1824); ZQ_AT(hCmdList, 1828);
ZQ_AT(hCurrentCmd, 1832); ZQ_AT(sHeading, 1836); ZQ_AT(hObjExt, 1840); ZQ_AT(hBuildList, 1844);
ZQ_AT(sMovCmdCount, 1848); ZQ_AT(sMovCmdCapacity, 1850); ZQ_AT(movCmds, 1852); ZQ_AT(targetObject, 1916);
ZQ_AT(fAimHeightDifference, 176); ZQ_AT(sWeaponTargetDX, 420); ZQ_AT(sWeaponTargetDY, 422);
ZQ_AT(fShotOffsets, 1216); ZQ_AT(sShotsFired, 1232); ZQ_AT(cShotFired, 1234);
ZQ_AT(sTargetType, 1924); ZQ_AT(sHandlerWord, 450); ZQ_AT(fPushX, 1528); ZQ_AT(sSightRange, 1708);
#undef ZQ_AT

// Typed views of the ranges that kinds of objects read differently (copies, not punning).
template <typename T>
T readRecordView(const _OBJECT& object, size_t offset)
{
    static_assert(std::is_trivially_copyable_v<T>);
    T value;
    std::memcpy(&value, reinterpret_cast<const uint8_t*>(&object) + offset, sizeof(T));
    return value;
}
template <typename T>
void writeRecordView(_OBJECT& object, size_t offset, const T& value)
{
    static_assert(std::is_trivially_copyable_v<T>);
    std::memcpy(reinterpret_cast<uint8_t*>(&object) + offset, &value, sizeof(T));
}

// Offsets of the views.
inline constexpr size_t kMovementVectorX = 1496;
inline constexpr size_t kMovementVectorY = 1500;
inline constexpr size_t kThreatTable = 228;      // probe objects: 20 floats
inline constexpr size_t kEffectBlendMode = 228;  // effect objects
inline constexpr size_t kShotImpactKind = 556;   // shots: i16
inline constexpr size_t kShotPierceHits = 558;   // shots: i16
inline constexpr size_t kEffectStartColor = 556; // effect objects: u32
inline constexpr size_t kEffectEndColor = 560;   // effect objects: u32
inline constexpr size_t kMenuItemHover = 432;    // command-menu items
inline constexpr size_t kMenuItemSlot = 434;
inline constexpr size_t kMenuItemKind = 446;
inline constexpr size_t kMenuItemId = 448;
inline constexpr size_t kEffectLifetime = 432;

// Bits of the attribute and flag words named by more than one operation.
inline constexpr uint32_t kAttr3InPartyGrid = 1u << 15;
inline constexpr uint32_t kAttr3InFurtherGrid = 1u << 17;
inline constexpr uint32_t kAttr3InOpsIdGrid = 1u << 18;
inline constexpr uint32_t kAttr3Inactive = 1u << 26;
inline constexpr uint32_t kAttr4NoSupply = 1u << 18;
inline constexpr uint32_t kAttr4GroundTint = 1u << 20;
inline constexpr uint32_t kAttr4Probe = 1u << 23;
inline constexpr uint32_t kNetFlagAnnounced = 1u << 29;
inline constexpr int32_t kOpsIdBoundSupply = 1 << 30;

// The map point: the stored position plus the anchor offset.
inline float objectMapX(const _OBJECT& object) { return object.fSubX + float(object.sAnchorX); }
inline float objectMapY(const _OBJECT& object) { return object.fSubY + float(object.sAnchorY); }

}  // namespace zq
