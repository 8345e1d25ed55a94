/*
 * Gives each message opcode its own C++ type by specialising the NetMsg template, so code that
 * knows an opcode at compile time also knows the payload. A sender fills the members and the codec
 * takes them in turn from the tuple that fields() returns; a receiver walks the same tuple and
 * stores through its references. The order inside std::tie therefore decides the bytes, and host
 * and client must agree on it. Where a record has a field of variable length, that field comes
 * last, so the fields before it keep fixed offsets. A new record must also be added to the opcode
 * sequence at the end, or code that walks that sequence passes it by.
 */
#pragma once
// The typed record of every catalogue message: its fields in wire order (little-endian, unpadded,
// offsets counted from the opcode at 0). The writer and reader of netmsgcodec.h walk fields().

#include "commands/protocol/netmsgfields.h"
#include "commands/protocol/netmsgids.h"

#include <cstdint>
#include <tuple>
#include <utility>

namespace zq {

// The payload is one block of raw bytes: 2 for the opcode + 608 = 610. 608 is eight times the 76
// bytes that NETMSG_SENDSINGLEPLAYER carries, so a new size for one of the two blocks should be
// checked against the other.
template <>
struct NetMsg<NETMSG_PLAYERINFO> {
    // Repeats the template argument so that generic code holding just the record type can find its
    // opcode. Nothing here checks that the two agree, so a record made by copying another needs
    // both changed.
    static constexpr uint16_t kOpcode = NETMSG_PLAYERINFO;
    // The braces value-initialise the member, as they do throughout these records; a scalar that a
    // sender leaves alone goes out as 0 and not as a random value.
    NetBytes<608> players{};
    // std::tie builds a tuple of references into this object, which lets one function serve both
    // writing and reading. It is not const, and the tuple must not outlive the record: taken from
    // a temporary, its references dangle at the end of the full expression.
    auto fields() { return std::tie(players); }
};

template <>
struct NetMsg<NETMSG_SENDSINGLEPLAYER> {
    static constexpr uint16_t kOpcode = NETMSG_SENDSINGLEPLAYER;
    int16_t slot{};
    // Starts at offset 4, behind the opcode and the slot, and brings the message to 2 + 2 + 76 =
    // 80 bytes.
    NetBytes<76> player{};
    auto fields() { return std::tie(slot, player); }
};

// The message is 2 + 2 + 4 = 8 bytes, with selection at offset 4. In memory the compiler usually
// pads between slot and selection, so the struct takes 8 bytes for 6 bytes of payload; copying it
// whole would not give the wire form.
template <>
struct NetMsg<NETMSG_REQUESTPROCESSED> {
    static constexpr uint16_t kOpcode = NETMSG_REQUESTPROCESSED;
    int16_t slot{};
    int32_t selection{};
    auto fields() { return std::tie(slot, selection); }
};

// Takes 2 + 4 = 6 bytes. The value is sent as a full int32_t, so a narrower type would shift the
// end of the message and break the agreement with the other side.
template <>
struct NetMsg<NETMSG_STARTLEVEL> {
    static constexpr uint16_t kOpcode = NETMSG_STARTLEVEL;
    int32_t value{};
    auto fields() { return std::tie(value); }
};

// std::tie() without arguments gives an empty tuple, so a walk over it does nothing and the
// opcode's 2 bytes are the whole message. The record still exists so that generic code can treat
// this opcode like the others; the same holds for the other records without members.
template <>
struct NetMsg<NETMSG_LOGMARK> {
    static constexpr uint16_t kOpcode = NETMSG_LOGMARK;
    auto fields() { return std::tie(); }
};

// The phase is an int32_t like levelStartPhase in NetSessionState, so a phase kept there passes
// through the 6-byte message unchanged.
template <>
struct NetMsg<NETMSG_REQUESTREADY> {
    static constexpr uint16_t kOpcode = NETMSG_REQUESTREADY;
    int32_t phase{};
    auto fields() { return std::tie(phase); }
};

// The slot has the int16_t width used for localSlot and senderSlot in the message layer, which
// leaves room for -1 as a number that is no player slot.
template <>
struct NetMsg<NETMSG_CLIENTREADY> {
    static constexpr uint16_t kOpcode = NETMSG_CLIENTREADY;
    int16_t slot{};
    auto fields() { return std::tie(slot); }
};

// Two texts of the same capacity follow each other, so swapping them in the tuple would still
// compile and still fit in length; the receiver would simply take the file name for the map name.
template <>
struct NetMsg<NETMSG_STARTSESSION> {
    static constexpr uint16_t kOpcode = NETMSG_STARTSESSION;
    NetText<256> mapFileName{};
    NetText<256> mapName{};
    auto fields() { return std::tie(mapFileName, mapName); }
};

// ready is sent as an int32_t, not as a bool or a byte: 2 + 2 + 4 = 8 bytes. Declaring it bool
// would shorten the message and both ends would have to change together.
template <>
struct NetMsg<NETMSG_PLAYERREADY> {
    static constexpr uint16_t kOpcode = NETMSG_PLAYERREADY;
    int16_t slot{};
    int32_t ready{};
    auto fields() { return std::tie(slot, ready); }
};

// The file name has the same capacity of 256 as in NETMSG_STARTSESSION, so a name that fits the
// request also fits the message that starts the session.
template <>
struct NetMsg<NETMSG_REQUESTSTARTSESSION> {
    static constexpr uint16_t kOpcode = NETMSG_REQUESTSTARTSESSION;
    NetText<256> mapFileName{};
    auto fields() { return std::tie(mapFileName); }
};

template <>
struct NetMsg<NETMSG_LEAVESESSION> {
    static constexpr uint16_t kOpcode = NETMSG_LEAVESESSION;
    int16_t slot{};
    auto fields() { return std::tie(slot); }
};

// Unlike NETMSG_LEAVESESSION this names no slot, so it cannot single out one player.
template <>
struct NetMsg<NETMSG_KILLSESSION> {
    static constexpr uint16_t kOpcode = NETMSG_KILLSESSION;
    auto fields() { return std::tie(); }
};

template <>
struct NetMsg<NETMSG_REQUESTSESSIONNAME> {
    static constexpr uint16_t kOpcode = NETMSG_REQUESTSESSIONNAME;
    auto fields() { return std::tie(); }
};

// The capacity of 64 equals that of sessionName in NetSessionState. Keep the two equal, so that a
// stored name fits the message and a received one fits the state.
template <>
struct NetMsg<NETMSG_SETSESSIONNAME> {
    static constexpr uint16_t kOpcode = NETMSG_SETSESSIONNAME;
    NetText<64> sessionName{};
    auto fields() { return std::tie(sessionName); }
};

template <>
struct NetMsg<NETMSG_TALKTO> {
    static constexpr uint16_t kOpcode = NETMSG_TALKTO;
    int16_t senderSlot{};
    int16_t party{};
    // Begins at offset 6, after the opcode and two int16_t fields. It has no fixed size, so a
    // field added to this record belongs before it; one placed behind it would have no fixed
    // offset.
    NetVarText text{};
    auto fields() { return std::tie(senderSlot, party, text); }
};

template <>
struct NetMsg<NETMSG_SETINPUTMODE> {
    static constexpr uint16_t kOpcode = NETMSG_SETINPUTMODE;
    int16_t slot{};
    int16_t mode{};
    auto fields() { return std::tie(slot, mode); }
};

// The fixed part is 2 + 2 + 2 = 6 bytes. As the layer's begin refuses a message of 8,192 bytes or
// more, at most 8,191 - 6 = 8,185 bytes remain for data, counting whatever its encoding adds.
template <>
struct NetMsg<NETMSG_CUSTOM> {
    static constexpr uint16_t kOpcode = NETMSG_CUSTOM;
    int16_t a{};
    int16_t b{};
    NetVarBytes data{};
    auto fields() { return std::tie(a, b, data); }
};

// Carries neither a time nor a number. NETMSG_REPING is just as empty, so an answer cannot be
// matched to one particular ping by its content; the session state just keeps a count of answers.
template <>
struct NetMsg<NETMSG_PING> {
    static constexpr uint16_t kOpcode = NETMSG_PING;
    auto fields() { return std::tie(); }
};

template <>
struct NetMsg<NETMSG_REPING> {
    static constexpr uint16_t kOpcode = NETMSG_REPING;
    auto fields() { return std::tie(); }
};

// Has no phase or tick to compare, so the arrival of the message is the whole signal.
template <>
struct NetMsg<NETMSG_SYNCNOW> {
    static constexpr uint16_t kOpcode = NETMSG_SYNCNOW;
    auto fields() { return std::tie(); }
};

// Opens a package in 2 + 4 = 6 bytes. The stamp has the type of NetMsgQueuedPackage::stamp, the
// value by which the receive queue is kept in order, so its width and sign must stay the same in
// both places.
template <>
struct NetMsg<NETMSG_PACKAGEBEGIN> {
    static constexpr uint16_t kOpcode = NETMSG_PACKAGEBEGIN;
    int32_t stamp{};
    auto fields() { return std::tie(stamp); }
};

// Closes what NETMSG_PACKAGEBEGIN opened and repeats no stamp, so it can be told from other
// messages by its opcode alone.
template <>
struct NetMsg<NETMSG_PACKAGEEND> {
    static constexpr uint16_t kOpcode = NETMSG_PACKAGEEND;
    auto fields() { return std::tie(); }
};

template <>
struct NetMsg<NETMSG_SETPARTYRESOURCES> {
    static constexpr uint16_t kOpcode = NETMSG_SETPARTYRESOURCES;
    int16_t party{};
    // These 16 bytes count towards the length although they have no structure here: 2 + 2 + 16 =
    // 20. Dropping them would leave a 4-byte message that no longer matches the agreed layout.
    NetBytes<16> unread{};
    auto fields() { return std::tie(party, unread); }
};

// Both values are int16_t, so a supply above 32,767 does not fit; 40,000 would arrive as -25,536.
// A caller with a wider number has to limit it before the assignment.
template <>
struct NetMsg<NETMSG_SETPARTYSUPPLY> {
    static constexpr uint16_t kOpcode = NETMSG_SETPARTYSUPPLY;
    int16_t party{};
    int16_t supply{};
    auto fields() { return std::tie(party, supply); }
};

// Has the same 6-byte layout as NETMSG_SETPARTYSUPPLY, so only the opcode tells a bound from a
// supply. A mix-up of the two types gives no length error.
template <>
struct NetMsg<NETMSG_SETPARTYSUPPLYBOUND> {
    static constexpr uint16_t kOpcode = NETMSG_SETPARTYSUPPLYBOUND;
    int16_t party{};
    int16_t bound{};
    auto fields() { return std::tie(party, bound); }
};

// Holds one value for one pair of parties, in the order given: 2 + 3 x 2 = 8 bytes. The record
// does not say whether the relation also counts from partyB to partyA.
template <>
struct NetMsg<NETMSG_SETPARTYRELATION> {
    static constexpr uint16_t kOpcode = NETMSG_SETPARTYRELATION;
    int16_t partyA{};
    int16_t partyB{};
    int16_t relation{};
    auto fields() { return std::tie(partyA, partyB, relation); }
};

template <>
struct NetMsg<NETMSG_SETPARTYRACE> {
    static constexpr uint16_t kOpcode = NETMSG_SETPARTYRACE;
    int16_t party{};
    int16_t race{};
    auto fields() { return std::tie(party, race); }
};

// The figure is a whole number, in contrast to the float values of NETMSG_NW_UPDATE; a fraction is
// lost when it is assigned here.
template <>
struct NetMsg<NETMSG_SETPARTYPOWERSUPPLY> {
    static constexpr uint16_t kOpcode = NETMSG_SETPARTYPOWERSUPPLY;
    int16_t party{};
    int16_t powerSupply{};
    auto fields() { return std::tie(party, powerSupply); }
};

template <>
struct NetMsg<NETMSG_BUILDCOMPLEX> {
    static constexpr uint16_t kOpcode = NETMSG_BUILDCOMPLEX;
    uint16_t buildingType{};
    NetText<128> complexName{};
    // An odd number of bytes, so party, x and y behind it are shifted by three and need not lie on
    // aligned addresses. They have to be read field by field, not through a pointer cast to their
    // type.
    NetBytes<3> variant{};
    // Unsigned here, while most records hold the party as int16_t. The two bytes are the same, but
    // a -1 put in comes out as 65,535, so a test for a negative party cannot work on this field.
    uint16_t party{};
    int32_t x{};
    int32_t y{};
    auto fields() { return std::tie(buildingType, complexName, variant, party, x, y); }
};

// Two int16_t values make a 6-byte message. Neither names an object or a party, so whatever else
// the effect needs must come from outside the record.
template <>
struct NetMsg<NETMSG_ADDBUILDEFFECT> {
    static constexpr uint16_t kOpcode = NETMSG_ADDBUILDEFFECT;
    int16_t value{};
    int16_t flag{};
    auto fields() { return std::tie(value, flag); }
};

// The object number at offset 2 is followed by the unique id at offset 4 and the slot at offset 8,
// 10 bytes in all. Many later records use the same pair of number and id to name an object.
template <>
struct NetMsg<NETMSG_UPGRADEUPGRADESLOT> {
    static constexpr uint16_t kOpcode = NETMSG_UPGRADEUPGRADESLOT;
    int16_t hostObjNr{};
    int32_t uniqueId{};
    uint16_t slot{};
    auto fields() { return std::tie(hostObjNr, uniqueId, slot); }
};

// Sends 2 + 2 + 4 + 2 + 2 + 2 = 14 bytes. Number and id come first as in NETMSG_ADDOBJECT, but the
// group takes the place of type and party, so the two records differ from offset 8 on.
template <>
struct NetMsg<NETMSG_ADDGHOSTBUILDING> {
    static constexpr uint16_t kOpcode = NETMSG_ADDGHOSTBUILDING;
    int16_t hostObjNr{};
    int32_t uniqueId{};
    int16_t ghostGroup{};
    int16_t x{};
    int16_t y{};
    auto fields() { return std::tie(hostObjNr, uniqueId, ghostGroup, x, y); }
};

template <>
struct NetMsg<NETMSG_DELETEALLOBJECTS> {
    static constexpr uint16_t kOpcode = NETMSG_DELETEALLOBJECTS;
    auto fields() { return std::tie(); }
};

// The offsets are 2 for the number, 4 for the unique id, 8 for the type, 10 for the party, 12 and
// 14 for x and y and 16 for the state, which makes 18 bytes.
template <>
struct NetMsg<NETMSG_ADDOBJECT> {
    static constexpr uint16_t kOpcode = NETMSG_ADDOBJECT;
    int16_t hostObjNr{};
    int32_t uniqueId{};
    // Unsigned, so type codes up to 65,535 pass unchanged; through an int16_t a code such as
    // 40,000 would turn negative.
    uint16_t type{};
    int16_t party{};
    int16_t x{};
    int16_t y{};
    int16_t state{};
    auto fields() { return std::tie(hostObjNr, uniqueId, type, party, x, y, state); }
};

// No field names the object to delete. The target has to come from outside the record, such as the
// object prefix that the layer's selectObject writes, so that prefix must already be right when
// this message is written.
template <>
struct NetMsg<NETMSG_DELETEOBJECT> {
    static constexpr uint16_t kOpcode = NETMSG_DELETEOBJECT;
    auto fields() { return std::tie(); }
};

// Six int16_t, two int8_t and one int16_t follow the opcode: 2 + 12 + 2 + 2 = 18 bytes. The two
// direction bytes together take an even space, so dirZ100 lies at offset 16.
template <>
struct NetMsg<NETMSG_ADDSHOTOBJECT_NODZINC> {
    static constexpr uint16_t kOpcode = NETMSG_ADDSHOTOBJECT_NODZINC;
    int16_t shotHostObjNr{};
    int16_t shooterHostObjNr{};
    int16_t shotType{};
    int16_t x{};
    int16_t y2{};
    int16_t height{};
    // A component of 1.0 is stored as 127 and -1.0 as -127, so a unit direction fits the signed
    // byte. The receiver divides by the same 127; a factor of 128 would overflow at 1.0.
    int8_t dirX{};     // direction x x 127
    // The doubled component runs from -2 to 2, and 2 x 63.5 = 127 fills the byte just as dirX
    // does. The halved factor belongs to the doubling: with 127 here a value of 2 would give 254
    // and overflow.
    int8_t dirY{};     // direction y (doubled) x 63.5
    // Steps of 0.01 in an int16_t: 0.25 is sent as 25, and values up to about 327 fit. The third
    // component may thus go far beyond 1, which the two bytes before it do not allow.
    int16_t dirZ100{}; // direction z x 100
    auto fields() { return std::tie(shotHostObjNr, shooterHostObjNr, shotType, x, y2, height, dirX, dirY, dirZ100); }
};

// Repeats the fields of NETMSG_ADDSHOTOBJECT_NODZINC in the same order and adds four bytes, 22 in
// place of 18. A change to the shared part has to be made in both records.
template <>
struct NetMsg<NETMSG_ADDSHOTOBJECT> {
    static constexpr uint16_t kOpcode = NETMSG_ADDSHOTOBJECT;
    int16_t shotHostObjNr{};
    int16_t shooterHostObjNr{};
    int16_t shotType{};
    int16_t x{};
    int16_t y2{};
    int16_t height{};
    int8_t dirX{};     // direction x x 127
    int8_t dirY{};     // direction y (doubled) x 63.5
    int16_t dirZ100{}; // direction z x 100
    // Lies at offset 18, behind the fields the two shot records share. It is sent as a float
    // without scaling, unlike the packed direction.
    float gravity{};   // the arc's growth of the vertical direction per unit flown
    auto fields() { return std::tie(shotHostObjNr, shooterHostObjNr, shotType, x, y2, height, dirX, dirY, dirZ100, gravity); }
};

// Six 16-bit values, 2 + 12 = 14 bytes. w0 to w3 are unsigned and w4 and w5 are signed, so the
// same two bytes FF FF read as 65,535 in w3 and as -1 in w4.
template <>
struct NetMsg<NETMSG_STARTOBJECTANIMATION> {
    static constexpr uint16_t kOpcode = NETMSG_STARTOBJECTANIMATION;
    uint16_t w0{};
    uint16_t w1{};
    uint16_t w2{};
    uint16_t w3{};
    int16_t w4{};
    int16_t w5{};
    auto fields() { return std::tie(w0, w1, w2, w3, w4, w5); }
};

template <>
struct NetMsg<NETMSG_OBJECTHIT> {
    static constexpr uint16_t kOpcode = NETMSG_OBJECTHIT;
    auto fields() { return std::tie(); }
};

template <>
struct NetMsg<NETMSG_DELETEALLTILES> {
    static constexpr uint16_t kOpcode = NETMSG_DELETEALLTILES;
    auto fields() { return std::tie(); }
};

// Matches the first five fields of NETMSG_STARTOBJECTANIMATION in type and order but has no sixth:
// 12 bytes in place of 14.
template <>
struct NetMsg<NETMSG_DO_ANIMSTART> {
    static constexpr uint16_t kOpcode = NETMSG_DO_ANIMSTART;
    uint16_t w0{};
    uint16_t w1{};
    uint16_t w2{};
    uint16_t w3{};
    int16_t w4{};
    auto fields() { return std::tie(w0, w1, w2, w3, w4); }
};

// Here w0 and w1 are signed, while the fields of the same names in NETMSG_DO_ANIMSTART are
// unsigned; a value above 32,767 cannot be moved from one record to the other unchanged.
template <>
struct NetMsg<NETMSG_DO_ANIMINIT> {
    static constexpr uint16_t kOpcode = NETMSG_DO_ANIMINIT;
    int16_t w0{};
    int16_t w1{};
    auto fields() { return std::tie(w0, w1); }
};

template <>
struct NetMsg<NETMSG_SETCOMPLEXTYPE> {
    static constexpr uint16_t kOpcode = NETMSG_SETCOMPLEXTYPE;
    // Two raw bytes, not an int16_t. They keep the order in which they were stored, and code that
    // wants a number must put it together itself.
    NetBytes<2> code{};
    auto fields() { return std::tie(code); }
};

// Both values are floats, 2 + 4 + 4 = 10 bytes, so fractions survive. Most other records send x
// and y as whole numbers.
template <>
struct NetMsg<NETMSG_STARTOBJECTDYING> {
    static constexpr uint16_t kOpcode = NETMSG_STARTOBJECTDYING;
    float x{};
    float y{};
    auto fields() { return std::tie(x, y); }
};

// One flag byte makes this 3 bytes long. NETMSG_DELETEOBJECT has no such flag, so the two are not
// interchangeable.
template <>
struct NetMsg<NETMSG_KILLOBJECT> {
    static constexpr uint16_t kOpcode = NETMSG_KILLOBJECT;
    uint8_t flag{};
    auto fields() { return std::tie(flag); }
};

template <>
struct NetMsg<NETMSG_DESTROYYOURSELF> {
    static constexpr uint16_t kOpcode = NETMSG_DESTROYYOURSELF;
    auto fields() { return std::tie(); }
};

template <>
struct NetMsg<NETMSG_RESETRELOADTIX> {
    static constexpr uint16_t kOpcode = NETMSG_RESETRELOADTIX;
    auto fields() { return std::tie(); }
};

// The factor comes before the tick: offsets 2 and 6, 10 bytes. Both are four bytes wide, so a
// swapped order would pass every length check and yet give nonsense on both fields.
template <>
struct NetMsg<NETMSG_SETGAMESPEED> {
    static constexpr uint16_t kOpcode = NETMSG_SETGAMESPEED;
    float speedFactor{};
    int32_t tick{};
    auto fields() { return std::tie(speedFactor, tick); }
};

// Differs from NETMSG_SETSCROLLPOS by the party in front, which moves x from offset 2 to offset 4
// and makes the message 12 bytes.
template <>
struct NetMsg<NETMSG_SETSCROLLCENTERPOS> {
    static constexpr uint16_t kOpcode = NETMSG_SETSCROLLCENTERPOS;
    int16_t party{};
    int32_t x{};
    int32_t y{};
    auto fields() { return std::tie(party, x, y); }
};

// The state is sent as a value, so one opcode serves for each state of the pause. The tick at
// offset 6 ends the 10-byte message.
template <>
struct NetMsg<NETMSG_PAUSEGAME> {
    static constexpr uint16_t kOpcode = NETMSG_PAUSEGAME;
    int16_t slot{};
    int16_t state{};
    int32_t tick{};
    auto fields() { return std::tie(slot, state, tick); }
};

// inMenu is a two-byte number, not a bool, for a message of 6 bytes; the slot says whose state is
// meant.
template <>
struct NetMsg<NETMSG_SETINMENU> {
    static constexpr uint16_t kOpcode = NETMSG_SETINMENU;
    int16_t slot{};
    int16_t inMenu{};
    auto fields() { return std::tie(slot, inMenu); }
};

template <>
struct NetMsg<NETMSG_PARTYCOLORSRESET> {
    static constexpr uint16_t kOpcode = NETMSG_PARTYCOLORSRESET;
    auto fields() { return std::tie(); }
};

// Sets one index per message, 2 + 2 + 4 = 8 bytes. Four colours take four messages, or 32 bytes,
// with NETMSG_PARTYCOLORSRESET as a separate message without fields.
template <>
struct NetMsg<NETMSG_PARTYCOLORSSET> {
    static constexpr uint16_t kOpcode = NETMSG_PARTYCOLORSSET;
    int16_t index{};
    int32_t colour{};
    auto fields() { return std::tie(index, colour); }
};

// Has the same two int32_t fields and the same 10 bytes as NETMSG_SETSCROLLPOS; the opcode alone
// separates the two.
template <>
struct NetMsg<NETMSG_CAMERAMOVETO> {
    static constexpr uint16_t kOpcode = NETMSG_CAMERAMOVETO;
    int32_t x{};
    int32_t y{};
    auto fields() { return std::tie(x, y); }
};

template <>
struct NetMsg<NETMSG_SETCINESCOPE> {
    static constexpr uint16_t kOpcode = NETMSG_SETCINESCOPE;
    int16_t mode{};
    auto fields() { return std::tie(mode); }
};

// Names a party and a unit type but carries no count, so the number of units is not something the
// sender can state in this record.
template <>
struct NetMsg<NETMSG_ADDUNITSFORFREE> {
    static constexpr uint16_t kOpcode = NETMSG_ADDUNITSFORFREE;
    int16_t party{};
    int16_t unitType{};
    auto fields() { return std::tie(party, unitType); }
};

// Fourteen raw bytes, 16 with the opcode. Their inner layout is not described by the type, so the
// writer and the receiver of this message have to agree on it outside the record.
template <>
struct NetMsg<NETMSG_ADDBGMOD> {
    static constexpr uint16_t kOpcode = NETMSG_ADDBGMOD;
    NetBytes<14> data{};
    auto fields() { return std::tie(data); }
};

// Six raw bytes, for 8 with the opcode. Fields inside the block do not pass through the tuple one
// by one, so their byte order is a matter for the code that fills and reads the block.
template <>
struct NetMsg<NETMSG_ADDBGOBJECT> {
    static constexpr uint16_t kOpcode = NETMSG_ADDBGOBJECT;
    NetBytes<6> data{};
    auto fields() { return std::tie(data); }
};

// The log number has a fixed place at offset 2 and the text runs from offset 4, so a receiver can
// pick the log before it handles the text.
template <>
struct NetMsg<NETMSG_CONTENTLOG_ADDROW> {
    static constexpr uint16_t kOpcode = NETMSG_CONTENTLOG_ADDROW;
    int16_t log{};
    NetVarText text{};
    auto fields() { return std::tie(log, text); }
};

template <>
struct NetMsg<NETMSG_DIALOG_SETICON> {
    static constexpr uint16_t kOpcode = NETMSG_DIALOG_SETICON;
    int16_t state{};
    auto fields() { return std::tie(state); }
};

template <>
struct NetMsg<NETMSG_DIALOG_END> {
    static constexpr uint16_t kOpcode = NETMSG_DIALOG_END;
    auto fields() { return std::tie(); }
};

// Shares its 4-byte layout with NETMSG_CONTENTLOG_DISMISS; the opcode decides what happens to the
// log with this number.
template <>
struct NetMsg<NETMSG_CONTENTLOG_CLEAR> {
    static constexpr uint16_t kOpcode = NETMSG_CONTENTLOG_CLEAR;
    int16_t log{};
    auto fields() { return std::tie(log); }
};

template <>
struct NetMsg<NETMSG_CONTENTLOG_DISMISS> {
    static constexpr uint16_t kOpcode = NETMSG_CONTENTLOG_DISMISS;
    int16_t log{};
    auto fields() { return std::tie(log); }
};

// Both directions go through this one opcode: frozen holds the new state, so the receiver must use
// the value and not take the message itself as a freeze.
template <>
struct NetMsg<NETMSG_CONTENTLOG_FREEZE> {
    static constexpr uint16_t kOpcode = NETMSG_CONTENTLOG_FREEZE;
    int16_t log{};
    int16_t frozen{};
    auto fields() { return std::tie(log, frozen); }
};

// A single byte follows the opcode, as in NETMSG_FORCEMOUSE, giving 3 bytes. Messages of odd
// length leave the next one at an odd address in the buffer.
template <>
struct NetMsg<NETMSG_FORCEINTERFACE> {
    static constexpr uint16_t kOpcode = NETMSG_FORCEINTERFACE;
    uint8_t flag{};
    auto fields() { return std::tie(flag); }
};

template <>
struct NetMsg<NETMSG_FORCEMOUSE> {
    static constexpr uint16_t kOpcode = NETMSG_FORCEMOUSE;
    uint8_t flag{};
    auto fields() { return std::tie(flag); }
};

// Two int16_t fields frame the three int32_t ones: 2 + 2 + 12 + 4 = 20 bytes. On the wire caster
// starts at offset 4, object at 8 and opsid at 12; type and value take the last four bytes.
template <>
struct NetMsg<NETMSG_ADDGAMEEVENT> {
    static constexpr uint16_t kOpcode = NETMSG_ADDGAMEEVENT;
    int16_t party{};
    int32_t caster{};
    int32_t object{};
    int32_t opsid{};
    int16_t type{};
    int16_t value{};
    auto fields() { return std::tie(party, caster, object, opsid, type, value); }
};

// Names just the leader. The object that joins must be known from outside the record, and
// NETMSG_RELEASEFROMCMDGROUP names neither of the two.
template <>
struct NetMsg<NETMSG_APPENDCMDGROUP> {
    static constexpr uint16_t kOpcode = NETMSG_APPENDCMDGROUP;
    int16_t leaderHostObjNr{};
    auto fields() { return std::tie(leaderHostObjNr); }
};

template <>
struct NetMsg<NETMSG_RELEASEFROMCMDGROUP> {
    static constexpr uint16_t kOpcode = NETMSG_RELEASEFROMCMDGROUP;
    auto fields() { return std::tie(); }
};

// Carries the party and not the object, while NETMSG_UNLOCKOBJECT carries number and unique id and
// no party. The two cannot be handled by one common reader.
template <>
struct NetMsg<NETMSG_LOCKOBJECT> {
    static constexpr uint16_t kOpcode = NETMSG_LOCKOBJECT;
    int16_t lockParty{};
    auto fields() { return std::tie(lockParty); }
};

// Unlike the lock message it identifies the object in its own payload: number at offset 2, unique
// id at offset 4, 8 bytes in all.
template <>
struct NetMsg<NETMSG_UNLOCKOBJECT> {
    static constexpr uint16_t kOpcode = NETMSG_UNLOCKOBJECT;
    int16_t hostObjNr{};
    int32_t uniqueId{};
    auto fields() { return std::tie(hostObjNr, uniqueId); }
};

// Shares the layout of player and key, 2 + 2 + 4 = 8 bytes, with NETMSG_SELECTOBJECT and
// NETMSG_ITIF_RECTSELECT. The three types stay separate because the opcode is part of the type.
template <>
struct NetMsg<NETMSG_GROUPOBJECTS> {
    static constexpr uint16_t kOpcode = NETMSG_GROUPOBJECTS;
    int16_t player{};
    int32_t key{};
    auto fields() { return std::tie(player, key); }
};

template <>
struct NetMsg<NETMSG_SELECTOBJECT> {
    static constexpr uint16_t kOpcode = NETMSG_SELECTOBJECT;
    int16_t player{};
    int32_t key{};
    auto fields() { return std::tie(player, key); }
};

// One byte stands for the directions as a whole; the records for the drive and the aim direction
// send a byte each, and NETMSG_SETDIRECTIONS sends a packed int16_t.
template <>
struct NetMsg<NETMSG_SETALLDIRECTIONS> {
    static constexpr uint16_t kOpcode = NETMSG_SETALLDIRECTIONS;
    uint8_t direction{};
    auto fields() { return std::tie(direction); }
};

template <>
struct NetMsg<NETMSG_SETFORMATIONPOS> {
    static constexpr uint16_t kOpcode = NETMSG_SETFORMATIONPOS;
    int16_t x{};
    int16_t y{};
    auto fields() { return std::tie(x, y); }
};

// The payload is 3 bytes, but the struct usually takes 4 because of the alignment of angle. The
// length to reserve is 2 + 2 + 1 = 5, not a figure taken from sizeof.
template <>
struct NetMsg<NETMSG_SETFORMATIONDATA> {
    static constexpr uint16_t kOpcode = NETMSG_SETFORMATIONDATA;
    int16_t angle{};
    uint8_t value{};
    auto fields() { return std::tie(angle, value); }
};

template <>
struct NetMsg<NETMSG_SETCURRBUILDSTATUS> {
    static constexpr uint16_t kOpcode = NETMSG_SETCURRBUILDSTATUS;
    int32_t status{};
    auto fields() { return std::tie(status); }
};

template <>
struct NetMsg<NETMSG_INITEND> {
    static constexpr uint16_t kOpcode = NETMSG_INITEND;
    auto fields() { return std::tie(); }
};

// The level is an int32_t like levelIndex in NetSessionState. NETMSG_REQUESTLEVEL is the empty
// counterpart and cannot say which level it wants.
template <>
struct NetMsg<NETMSG_SETLEVEL> {
    static constexpr uint16_t kOpcode = NETMSG_SETLEVEL;
    int32_t level{};
    auto fields() { return std::tie(level); }
};

template <>
struct NetMsg<NETMSG_REQUESTLEVEL> {
    static constexpr uint16_t kOpcode = NETMSG_REQUESTLEVEL;
    auto fields() { return std::tie(); }
};

// The command at offset 2 is followed by colour at 4 and ms at 8. Both are sent whatever the
// command is, so the message is 12 bytes even when a command has no use for one of them.
template <>
struct NetMsg<NETMSG_SCREENCMD> {
    static constexpr uint16_t kOpcode = NETMSG_SCREENCMD;
    int16_t command{};
    int32_t colour{};
    int32_t ms{};
    auto fields() { return std::tie(command, colour, ms); }
};

template <>
struct NetMsg<NETMSG_ADDNAVPOINTS> {
    static constexpr uint16_t kOpcode = NETMSG_ADDNAVPOINTS;
    // The list is the whole payload and starts at offset 2. The limit on a message in the layer's
    // begin, under 8,192 bytes, also bounds the number of points, so a longer path needs more than
    // one message.
    NetList<NetPoint16> points{};
    auto fields() { return std::tie(points); }
};

// count is signed while x and y are unsigned; the message has 2 + 3 x 2 = 8 bytes.
template <>
struct NetMsg<NETMSG_CUTPATH> {
    static constexpr uint16_t kOpcode = NETMSG_CUTPATH;
    int16_t count{};
    uint16_t x{};
    uint16_t y{};
    auto fields() { return std::tie(count, x, y); }
};

template <>
struct NetMsg<NETMSG_FREENAVPOINTS> {
    static constexpr uint16_t kOpcode = NETMSG_FREENAVPOINTS;
    auto fields() { return std::tie(); }
};

// remaining is a whole number at offset 2 and speed a float at offset 4. The float goes out
// unscaled, so the receiver gets the sender's value bit for bit as far as both use the same float
// format.
template <>
struct NetMsg<NETMSG_SETPATHPOS> {
    static constexpr uint16_t kOpcode = NETMSG_SETPATHPOS;
    int16_t remaining{};
    float speed{};
    auto fields() { return std::tie(remaining, speed); }
};

// The single byte in front puts hostObjNr at offset 3, an odd address, and the message at 5 bytes.
// In memory the compiler usually inserts a byte there, one more reason to go through fields().
template <>
struct NetMsg<NETMSG_COL_ADD> {
    static constexpr uint16_t kOpcode = NETMSG_COL_ADD;
    uint8_t vector{};
    int16_t hostObjNr{};
    auto fields() { return std::tie(vector, hostObjNr); }
};

// Finds the entry by object number, where NETMSG_COL_REMOVEAT finds it by position. The layout
// equals that of NETMSG_COL_ADD, so an add and its removal can use the same two values.
template <>
struct NetMsg<NETMSG_COL_REMOVE> {
    static constexpr uint16_t kOpcode = NETMSG_COL_REMOVE;
    uint8_t vector{};
    int16_t hostObjNr{};
    auto fields() { return std::tie(vector, hostObjNr); }
};

template <>
struct NetMsg<NETMSG_COL_CLEAR> {
    static constexpr uint16_t kOpcode = NETMSG_COL_CLEAR;
    uint8_t vector{};
    auto fields() { return std::tie(vector); }
};

// The position is one byte, so entries 0 to 255 can be named and no later one. A position is only
// right if both sides hold the entries in the same order when the message runs.
template <>
struct NetMsg<NETMSG_COL_REMOVEAT> {
    static constexpr uint16_t kOpcode = NETMSG_COL_REMOVEAT;
    uint8_t vector{};
    uint8_t position{};
    auto fields() { return std::tie(vector, position); }
};

template <>
struct NetMsg<NETMSG_COL_COLLAPSE> {
    static constexpr uint16_t kOpcode = NETMSG_COL_COLLAPSE;
    uint8_t vector{};
    auto fields() { return std::tie(vector); }
};

// Five int16_t fields put the start of the list at 2 + 10 = 12. The list holds two kinds of number
// in one run, and reached marks the border between them.
template <>
struct NetMsg<NETMSG_NW_ADDOBJECT> {
    static constexpr uint16_t kOpcode = NETMSG_NW_ADDOBJECT;
    int16_t x{};
    int16_t y{};
    int16_t party{};    // the party of the network the join makes
    int16_t network{};  // its number
    // Must lie between 0 and the length of numbers. With numbers 14, 20, 3 and reached 2, the
    // objects are 14 and 20 and the network taken in is 3; with reached 3 the last would be taken
    // for an object.
    int16_t reached{};  // how many of the numbers are objects in reach (host numbers)
    NetList<int16_t> numbers{};  // the objects in reach, then the networks the join takes in
    auto fields() { return std::tie(x, y, party, network, reached, numbers); }
};

// Carries no network and no object number, although the matching add carries both kinds; the
// object has to be known from outside the record.
template <>
struct NetMsg<NETMSG_NW_DELETEOBJECT> {
    static constexpr uint16_t kOpcode = NETMSG_NW_DELETEOBJECT;
    auto fields() { return std::tie(); }
};

// Four floats follow the index: 2 + 2 + 16 = 20 bytes. The order is green, red, blue, yellow and
// not the usual red, green, blue; since the four have one type, a wrong order would go unnoticed
// by the compiler.
template <>
struct NetMsg<NETMSG_NW_UPDATE> {
    static constexpr uint16_t kOpcode = NETMSG_NW_UPDATE;
    int16_t networkIndex{};
    float green{};
    float red{};
    float blue{};
    float yellow{};
    auto fields() { return std::tie(networkIndex, green, red, blue, yellow); }
};

// The offsets are 2 for the key, 3 for the time and 5 for the value, 9 bytes in all. The time is
// unsigned and ends at 65,535; 70,000 would arrive as 4,464.
template <>
struct NetMsg<NETMSG_GPE_ADD> {
    static constexpr uint16_t kOpcode = NETMSG_GPE_ADD;
    uint8_t key{};
    uint16_t time{};
    int32_t value{};
    auto fields() { return std::tie(key, time, value); }
};

// The form of NETMSG_GPE_ADD without the value, 5 bytes in place of 9. A receiver has no value to
// read here and must supply its own, which by the name of the message is zero.
template <>
struct NetMsg<NETMSG_GPE_ADD_ZEROPARAM> {
    static constexpr uint16_t kOpcode = NETMSG_GPE_ADD_ZEROPARAM;
    uint8_t key{};
    uint16_t time{};
    auto fields() { return std::tie(key, time); }
};

template <>
struct NetMsg<NETMSG_GPE_REMOVE> {
    static constexpr uint16_t kOpcode = NETMSG_GPE_REMOVE;
    uint8_t key{};
    auto fields() { return std::tie(key); }
};

// Changes the value without a time field, so key and value sit at offsets 2 and 3 and the message
// takes 7 bytes. NETMSG_GPE_REMOVE needs just the key.
template <>
struct NetMsg<NETMSG_GPE_SETVALUE> {
    static constexpr uint16_t kOpcode = NETMSG_GPE_SETVALUE;
    uint8_t key{};
    int32_t value{};
    auto fields() { return std::tie(key, value); }
};

// The direction byte comes after the two int16_t fields, so these stay at even offsets and the
// message is 7 bytes long.
template <>
struct NetMsg<NETMSG_SETWEAPONDATA> {
    static constexpr uint16_t kOpcode = NETMSG_SETWEAPONDATA;
    int16_t targetX{};
    int16_t targetY{};
    uint8_t direction{};
    auto fields() { return std::tie(targetX, targetY, direction); }
};

template <>
struct NetMsg<NETMSG_SETBUILDGRID> {
    static constexpr uint16_t kOpcode = NETMSG_SETBUILDGRID;
    int32_t x{};
    int32_t y{};
    // Unsigned, unlike hostObjNr in the other records. A -1 stored here reads back as 65,535, so a
    // comparison with -1 needs a cast to int16_t first.
    uint16_t hostObjNr{};
    auto fields() { return std::tie(x, y, hostObjNr); }
};

// Mixes widths: 2 for the party, 4 each for x and y, 2 for the radius and 2 for the value, 16
// bytes with the opcode. The radius is unsigned, so it cannot be negative.
template <>
struct NetMsg<NETMSG_OPENFOW> {
    static constexpr uint16_t kOpcode = NETMSG_OPENFOW;
    int16_t party{};
    int32_t x{};
    int32_t y{};
    uint16_t radius{};
    int16_t value{};
    auto fields() { return std::tie(party, x, y, radius, value); }
};

// The modifiers come before x and y here, at offset 4, for 12 bytes in all. Other order records
// put them last, so the place of this field must be looked up for each record.
template <>
struct NetMsg<NETMSG_ITIF_NEWDESTINATION> {
    static constexpr uint16_t kOpcode = NETMSG_ITIF_NEWDESTINATION;
    int16_t player{};
    int32_t modifiers{};
    int16_t x{};
    int16_t y{};
    auto fields() { return std::tie(player, modifiers, x, y); }
};

// Two points in four unsigned fields, also 12 bytes. There is no modifiers field, so state such as
// that of NETMSG_ITIF_NEWDESTINATION cannot travel with it.
template <>
struct NetMsg<NETMSG_ITIF_NEWDESTINATION_LINE> {
    static constexpr uint16_t kOpcode = NETMSG_ITIF_NEWDESTINATION_LINE;
    int16_t player{};
    uint16_t x1{};
    uint16_t y1{};
    uint16_t x2{};
    uint16_t y2{};
    auto fields() { return std::tie(player, x1, y1, x2, y2); }
};

// The target is named by number and unique id at offsets 4 and 6, and the modifiers close the
// 14-byte message.
template <>
struct NetMsg<NETMSG_ITIF_NEWTARGET> {
    static constexpr uint16_t kOpcode = NETMSG_ITIF_NEWTARGET;
    int16_t player{};
    int16_t targetObjNr{};
    int32_t targetUniqueId{};
    int32_t modifiers{};
    auto fields() { return std::tie(player, targetObjNr, targetUniqueId, modifiers); }
};

// Seven 16-bit fields and one int32_t: 2 + 14 + 4 = 20 bytes. type and party are unsigned, so a -1
// given for either arrives as 65,535 and must be compared in that form.
template <>
struct NetMsg<NETMSG_ITIF_NEWTARGET_CIRCLE> {
    static constexpr uint16_t kOpcode = NETMSG_ITIF_NEWTARGET_CIRCLE;
    int16_t player{};
    int16_t x{};
    int16_t y{};
    int16_t radius{};
    uint16_t type{};
    uint16_t party{};
    int16_t withArea{};
    int32_t modifiers{};
    auto fields() { return std::tie(player, x, y, radius, type, party, withArea, modifiers); }
};

// Has no player field, unlike the other ITIF records. It names two objects by number and unique
// id, the factory at offset 2 and the target at offset 12, with x and y between them, 18 bytes in
// all.
template <>
struct NetMsg<NETMSG_ITIF_NEWFACTORYDESTINATION> {
    static constexpr uint16_t kOpcode = NETMSG_ITIF_NEWFACTORYDESTINATION;
    int16_t factoryObjNr{};
    int32_t uniqueId{};
    uint16_t x{};
    uint16_t y{};
    int16_t targetObjNr{};
    int32_t targetUniqueId{};
    auto fields() { return std::tie(factoryObjNr, uniqueId, x, y, targetObjNr, targetUniqueId); }
};

// The modifiers stand between player and building type, so buildingType begins at offset 8 and the
// message has 14 bytes.
template <>
struct NetMsg<NETMSG_ITIF_BUILDBUILDING> {
    static constexpr uint16_t kOpcode = NETMSG_ITIF_BUILDBUILDING;
    int16_t player{};
    int32_t modifiers{};
    uint16_t buildingType{};
    int16_t x{};
    int16_t y{};
    auto fields() { return std::tie(player, modifiers, buildingType, x, y); }
};

// Names the resource by its number alone, without a unique id, so the receiver cannot check from
// the message that the number still means the same object.
template <>
struct NetMsg<NETMSG_ITIF_NEWFOUNTAINTOOCCUPY> {
    static constexpr uint16_t kOpcode = NETMSG_ITIF_NEWFOUNTAINTOOCCUPY;
    int16_t player{};
    int16_t resourceObjNr{};
    int32_t modifiers{};
    auto fields() { return std::tie(player, resourceObjNr, modifiers); }
};

// Holds two object numbers without unique ids, then x and y as unsigned values and the modifiers
// last, at offset 12, for 16 bytes.
template <>
struct NetMsg<NETMSG_ITIF_TRANSPORTERTOUNITS> {
    static constexpr uint16_t kOpcode = NETMSG_ITIF_TRANSPORTERTOUNITS;
    int16_t player{};
    int16_t transporterObjNr{};
    int16_t firstSelectedObjNr{};
    uint16_t x{};
    uint16_t y{};
    int32_t modifiers{};
    auto fields() { return std::tie(player, transporterObjNr, firstSelectedObjNr, x, y, modifiers); }
};

template <>
struct NetMsg<NETMSG_ITIF_TRANSPORTERUNLOADING> {
    static constexpr uint16_t kOpcode = NETMSG_ITIF_TRANSPORTERUNLOADING;
    int16_t player{};
    int16_t x{};
    int16_t y{};
    auto fields() { return std::tie(player, x, y); }
};

// uniqueId at offset 6 and value at offset 10 are both int32_t; if the two were swapped in the
// tuple on one side, the length of 14 bytes would still be right.
template <>
struct NetMsg<NETMSG_ITIF_EXTRACTORTOSTATION> {
    static constexpr uint16_t kOpcode = NETMSG_ITIF_EXTRACTORTOSTATION;
    int16_t player{};
    int16_t stationObjNr{};
    int32_t uniqueId{};
    int32_t value{};
    auto fields() { return std::tie(player, stationObjNr, uniqueId, value); }
};

template <>
struct NetMsg<NETMSG_ITIF_WAITFOROTHERS> {
    static constexpr uint16_t kOpcode = NETMSG_ITIF_WAITFOROTHERS;
    int16_t player{};
    auto fields() { return std::tie(player); }
};

// Player, modifiers, object number and unique id, 2 + 2 + 4 + 2 + 4 = 14 bytes. The deconstruct,
// transporter, hub and repair orders below use the same layout, so only the opcode separates them.
template <>
struct NetMsg<NETMSG_ITIF_CONTINUEBUILDING> {
    static constexpr uint16_t kOpcode = NETMSG_ITIF_CONTINUEBUILDING;
    int16_t player{};
    int32_t modifiers{};
    int16_t buildingObjNr{};
    int32_t uniqueId{};
    auto fields() { return std::tie(player, modifiers, buildingObjNr, uniqueId); }
};

template <>
struct NetMsg<NETMSG_ITIF_DECONSTRUCT> {
    static constexpr uint16_t kOpcode = NETMSG_ITIF_DECONSTRUCT;
    int16_t player{};
    int32_t modifiers{};
    int16_t buildingObjNr{};
    int32_t uniqueId{};
    auto fields() { return std::tie(player, modifiers, buildingObjNr, uniqueId); }
};

template <>
struct NetMsg<NETMSG_ITIF_ENTERTRANSPORTER> {
    static constexpr uint16_t kOpcode = NETMSG_ITIF_ENTERTRANSPORTER;
    int16_t player{};
    int32_t modifiers{};
    int16_t transporterObjNr{};
    int32_t uniqueId{};
    auto fields() { return std::tie(player, modifiers, transporterObjNr, uniqueId); }
};

// The object is called transporterObjNr as in NETMSG_ITIF_ENTERTRANSPORTER, and the two records
// are equal field by field; the receiver has to go by the opcode.
template <>
struct NetMsg<NETMSG_ITIF_ENTERHUB> {
    static constexpr uint16_t kOpcode = NETMSG_ITIF_ENTERHUB;
    int16_t player{};
    int32_t modifiers{};
    int16_t transporterObjNr{};
    int32_t uniqueId{};
    auto fields() { return std::tie(player, modifiers, transporterObjNr, uniqueId); }
};

template <>
struct NetMsg<NETMSG_ITIF_REPAIRUNIT> {
    static constexpr uint16_t kOpcode = NETMSG_ITIF_REPAIRUNIT;
    int16_t player{};
    int32_t modifiers{};
    int16_t unitObjNr{};
    int32_t uniqueId{};
    auto fields() { return std::tie(player, modifiers, unitObjNr, uniqueId); }
};

template <>
struct NetMsg<NETMSG_ITIF_RECTSELECT> {
    static constexpr uint16_t kOpcode = NETMSG_ITIF_RECTSELECT;
    int16_t player{};
    int32_t key{};
    auto fields() { return std::tie(player, key); }
};

template <>
struct NetMsg<NETMSG_ITIF_DESELECT> {
    static constexpr uint16_t kOpcode = NETMSG_ITIF_DESELECT;
    int16_t player{};
    auto fields() { return std::tie(player); }
};

template <>
struct NetMsg<NETMSG_SQUADSTOP> {
    static constexpr uint16_t kOpcode = NETMSG_SQUADSTOP;
    int16_t player{};
    auto fields() { return std::tie(player); }
};

// Action and flag are plain numbers with no meaning fixed here. The message has 8 bytes, against 4
// for NETMSG_SQUADSTOP, which has just the player.
template <>
struct NetMsg<NETMSG_SQUADACTION> {
    static constexpr uint16_t kOpcode = NETMSG_SQUADACTION;
    int16_t player{};
    int16_t action{};
    int16_t flag{};
    auto fields() { return std::tie(player, action, flag); }
};

template <>
struct NetMsg<NETMSG_CLIENTPRESELECT> {
    static constexpr uint16_t kOpcode = NETMSG_CLIENTPRESELECT;
    int16_t player{};
    // Starts at offset 4 and takes the rest of the message. An empty list is a valid value of the
    // field, so the receiver must cope with a message that names no object.
    NetList<NetObjRef> refs{};
    auto fields() { return std::tie(player, refs); }
};

// The slot and four signed values make 12 bytes. Because the fields are int16_t, a value of 32,768
// or more turns negative on the way.
template <>
struct NetMsg<NETMSG_CLIENTTELLVIEWPORT> {
    static constexpr uint16_t kOpcode = NETMSG_CLIENTTELLVIEWPORT;
    int16_t slot{};
    int16_t x1{};
    int16_t y1{};
    int16_t x2{};
    int16_t y2{};
    auto fields() { return std::tie(slot, x1, y1, x2, y2); }
};

// The byte in front puts the period at offset 3 and the flag at offset 7, 8 bytes in all; the
// compiler's usual layout of the struct would need 12 for the payload alone.
template <>
struct NetMsg<NETMSG_TIMER_START> {
    static constexpr uint16_t kOpcode = NETMSG_TIMER_START;
    uint8_t timer{};
    int32_t period{};
    uint8_t flag{};
    auto fields() { return std::tie(timer, period, flag); }
};

template <>
struct NetMsg<NETMSG_TIMER_STOP> {
    static constexpr uint16_t kOpcode = NETMSG_TIMER_STOP;
    uint8_t timer{};
    auto fields() { return std::tie(timer); }
};

template <>
struct NetMsg<NETMSG_TIMER_PAUSE> {
    static constexpr uint16_t kOpcode = NETMSG_TIMER_PAUSE;
    uint8_t timer{};
    // Holds two bytes of the layout open: 2 + 1 + 2 = 5. NETMSG_TIMER_STOP has the same timer byte
    // without them and is 3 bytes long, so the records cannot stand in for each other.
    NetBytes<2> unread{};
    auto fields() { return std::tie(timer, unread); }
};

template <>
struct NetMsg<NETMSG_TIMER_RESUME> {
    static constexpr uint16_t kOpcode = NETMSG_TIMER_RESUME;
    uint8_t timer{};
    NetBytes<2> unread{};
    auto fields() { return std::tie(timer, unread); }
};

// The layout is the same as that of NETMSG_SUBUNITFROMBUILDLIST: one unit type per message, 6
// bytes, with no count. Several units of a type need as many messages.
template <>
struct NetMsg<NETMSG_ADDUNIT2BUILDLIST> {
    static constexpr uint16_t kOpcode = NETMSG_ADDUNIT2BUILDLIST;
    int16_t hostObjNr{};
    int16_t unitType{};
    auto fields() { return std::tie(hostObjNr, unitType); }
};

template <>
struct NetMsg<NETMSG_SUBUNITFROMBUILDLIST> {
    static constexpr uint16_t kOpcode = NETMSG_SUBUNITFROMBUILDLIST;
    int16_t hostObjNr{};
    int16_t unitType{};
    auto fields() { return std::tie(hostObjNr, unitType); }
};

// The group is a number at offset 8. To prefer one particular object, NETMSG_SETPREFERREDTARGET
// puts a second pair of number and unique id in its place.
template <>
struct NetMsg<NETMSG_SETPREFERREDTARGETGROUP> {
    static constexpr uint16_t kOpcode = NETMSG_SETPREFERREDTARGETGROUP;
    int16_t hostObjNr{};
    int32_t uniqueId{};
    int16_t group{};
    auto fields() { return std::tie(hostObjNr, uniqueId, group); }
};

// Identical in layout to NETMSG_CANCELUPGRADE, 10 bytes, so a cancel can be built from the same
// three values as the purchase.
template <>
struct NetMsg<NETMSG_BUYUPGRADE> {
    static constexpr uint16_t kOpcode = NETMSG_BUYUPGRADE;
    int16_t objNr{};
    int32_t uniqueId{};
    int16_t upgrade{};
    auto fields() { return std::tie(objNr, uniqueId, upgrade); }
};

// Addressed to a party and an item instead of an object; the state is sent as its new value, so a
// repeated message sets the same state again.
template <>
struct NetMsg<NETMSG_SETUPGRADESTATE> {
    static constexpr uint16_t kOpcode = NETMSG_SETUPGRADESTATE;
    int16_t party{};
    int16_t item{};
    int16_t state{};
    auto fields() { return std::tie(party, item, state); }
};

// x and y are unsigned and mode is signed, 2 + 2 + 4 + 2 + 2 + 2 = 14 bytes. NETMSG_SETGROUNDLINE
// has the same fields and holds one point as well, not two.
template <>
struct NetMsg<NETMSG_SETGROUNDTARGET> {
    static constexpr uint16_t kOpcode = NETMSG_SETGROUNDTARGET;
    int16_t hostObjNr{};
    int32_t uniqueId{};
    uint16_t x{};
    uint16_t y{};
    int16_t mode{};
    auto fields() { return std::tie(hostObjNr, uniqueId, x, y, mode); }
};

template <>
struct NetMsg<NETMSG_SETGROUNDLINE> {
    static constexpr uint16_t kOpcode = NETMSG_SETGROUNDLINE;
    int16_t hostObjNr{};
    int32_t uniqueId{};
    uint16_t x{};
    uint16_t y{};
    int16_t mode{};
    auto fields() { return std::tie(hostObjNr, uniqueId, x, y, mode); }
};

template <>
struct NetMsg<NETMSG_SETPREFERREDTARGET> {
    static constexpr uint16_t kOpcode = NETMSG_SETPREFERREDTARGET;
    int16_t hostObjNr{};
    int32_t uniqueId{};
    int16_t targetHostObjNr{};
    int32_t targetUniqueId{};
    auto fields() { return std::tie(hostObjNr, uniqueId, targetHostObjNr, targetUniqueId); }
};

template <>
struct NetMsg<NETMSG_CANCELUPGRADE> {
    static constexpr uint16_t kOpcode = NETMSG_CANCELUPGRADE;
    int16_t objNr{};
    int32_t uniqueId{};
    int16_t upgrade{};
    auto fields() { return std::tie(objNr, uniqueId, upgrade); }
};

// The queue records name the party, while NETMSG_BUYUPGRADE names an object. Add and remove share
// the 6-byte layout and carry no position in the queue.
template <>
struct NetMsg<NETMSG_ADDUPGRADETOQUEUE> {
    static constexpr uint16_t kOpcode = NETMSG_ADDUPGRADETOQUEUE;
    int16_t party{};
    int16_t upgrade{};
    auto fields() { return std::tie(party, upgrade); }
};

template <>
struct NetMsg<NETMSG_REMOVEUPGRADEFROMQUEUE> {
    static constexpr uint16_t kOpcode = NETMSG_REMOVEUPGRADEFROMQUEUE;
    int16_t party{};
    int16_t upgrade{};
    auto fields() { return std::tie(party, upgrade); }
};

// The code byte selects what the value is for, so one message type serves several settings. The
// value starts at offset 3 and the message is 7 bytes long; both sides need the same list of
// codes.
template <>
struct NetMsg<NETMSG_SETOBJECTLONG> {
    static constexpr uint16_t kOpcode = NETMSG_SETOBJECTLONG;
    uint8_t code{};
    int32_t value{};
    auto fields() { return std::tie(code, value); }
};

// The party comes before the object number, so the usual pair of number and unique id sits at
// offsets 4 and 6 here instead of 2 and 4.
template <>
struct NetMsg<NETMSG_SETVISIBLEFORPARTY> {
    static constexpr uint16_t kOpcode = NETMSG_SETVISIBLEFORPARTY;
    int16_t party{};
    int16_t objNr{};
    int32_t uniqueId{};
    int16_t visible{};
    auto fields() { return std::tie(party, objNr, uniqueId, visible); }
};

template <>
struct NetMsg<NETMSG_SWITCHALTERNATEMODE> {
    static constexpr uint16_t kOpcode = NETMSG_SWITCHALTERNATEMODE;
    int16_t objNr{};
    int32_t uniqueId{};
    int16_t mode{};
    auto fields() { return std::tie(objNr, uniqueId, mode); }
};

// Names its object by number and unique id in 8 bytes, while NETMSG_DESTROYYOURSELF has no payload
// and depends on an object known from outside.
template <>
struct NetMsg<NETMSG_DESTROYOBJECT> {
    static constexpr uint16_t kOpcode = NETMSG_DESTROYOBJECT;
    int16_t objNr{};
    int32_t uniqueId{};
    auto fields() { return std::tie(objNr, uniqueId); }
};

template <>
struct NetMsg<NETMSG_RELEASESQUAD> {
    static constexpr uint16_t kOpcode = NETMSG_RELEASESQUAD;
    int16_t objNr{};
    int32_t uniqueId{};
    // A 16-bit value here, while the field of the same name in the NETMSG_COL records is one byte.
    // A vector number above 255 fits this record and not those.
    uint16_t vector{};
    auto fields() { return std::tie(objNr, uniqueId, vector); }
};

template <>
struct NetMsg<NETMSG_CLICKSPECIALACTION> {
    static constexpr uint16_t kOpcode = NETMSG_CLICKSPECIALACTION;
    int16_t objNr{};
    int32_t uniqueId{};
    int16_t parameter{};
    auto fields() { return std::tie(objNr, uniqueId, parameter); }
};

template <>
struct NetMsg<NETMSG_BUYSILOROCKET> {
    static constexpr uint16_t kOpcode = NETMSG_BUYSILOROCKET;
    uint16_t party{};
    auto fields() { return std::tie(party); }
};

template <>
struct NetMsg<NETMSG_RELEASEALLUNITS> {
    static constexpr uint16_t kOpcode = NETMSG_RELEASEALLUNITS;
    int16_t objNr{};
    int32_t uniqueId{};
    auto fields() { return std::tie(objNr, uniqueId); }
};

template <>
struct NetMsg<NETMSG_DECONSTRUCTBUILDING> {
    static constexpr uint16_t kOpcode = NETMSG_DECONSTRUCTBUILDING;
    int16_t objNr{};
    int32_t uniqueId{};
    auto fields() { return std::tie(objNr, uniqueId); }
};

// The kind byte lies at offset 8 and pushes the amount to offset 9, for 11 bytes. The amount is an
// int16_t, so more than 32,767 has to be split over several messages.
template <>
struct NetMsg<NETMSG_CONVERTRESOURCES> {
    static constexpr uint16_t kOpcode = NETMSG_CONVERTRESOURCES;
    int16_t objNr{};
    int32_t uniqueId{};
    uint8_t kind{};
    int16_t amount{};
    auto fields() { return std::tie(objNr, uniqueId, kind, amount); }
};

template <>
struct NetMsg<NETMSG_LOBJ_SETOBJHEIGHT> {
    static constexpr uint16_t kOpcode = NETMSG_LOBJ_SETOBJHEIGHT;
    int16_t height{};
    auto fields() { return std::tie(height); }
};

// The base form of four records: code, flags and two parameters in 12 bytes. The other three
// repeat these fields first, so a change to the common part has to be made four times.
template <>
struct NetMsg<NETMSG_ADDCOMMANDTOLIST> {
    static constexpr uint16_t kOpcode = NETMSG_ADDCOMMANDTOLIST;
    uint16_t code{};
    int32_t flags{};
    int16_t param1{};
    int16_t param2{};
    auto fields() { return std::tie(code, flags, param1, param2); }
};

// Adds one point to the base form and has 16 bytes. NETMSG_ADDCOMMANDTOLIST_PATROL has the same
// size and types, so reading one as the other succeeds and gives a destination for a patrol point.
template <>
struct NetMsg<NETMSG_ADDCOMMANDTOLIST_DEST> {
    static constexpr uint16_t kOpcode = NETMSG_ADDCOMMANDTOLIST_DEST;
    uint16_t code{};
    int32_t flags{};
    int16_t param1{};
    int16_t param2{};
    int16_t destX{};
    int16_t destY{};
    auto fields() { return std::tie(code, flags, param1, param2, destX, destY); }
};

template <>
struct NetMsg<NETMSG_ADDCOMMANDTOLIST_PATROL> {
    static constexpr uint16_t kOpcode = NETMSG_ADDCOMMANDTOLIST_PATROL;
    uint16_t code{};
    int32_t flags{};
    int16_t param1{};
    int16_t param2{};
    int16_t patrolX{};
    int16_t patrolY{};
    auto fields() { return std::tie(code, flags, param1, param2, patrolX, patrolY); }
};

// Both points are present, 20 bytes, with the destination at offset 12 and the patrol point at
// offset 16. A sender without one of the two uses a shorter record, as a zero here cannot be told
// from a real coordinate.
template <>
struct NetMsg<NETMSG_ADDCOMMANDTOLIST_DESTPATROL> {
    static constexpr uint16_t kOpcode = NETMSG_ADDCOMMANDTOLIST_DESTPATROL;
    uint16_t code{};
    int32_t flags{};
    int16_t param1{};
    int16_t param2{};
    int16_t destX{};
    int16_t destY{};
    int16_t patrolX{};
    int16_t patrolY{};
    auto fields() { return std::tie(code, flags, param1, param2, destX, destY, patrolX, patrolY); }
};

template <>
struct NetMsg<NETMSG_FREECMDLIST> {
    static constexpr uint16_t kOpcode = NETMSG_FREECMDLIST;
    auto fields() { return std::tie(); }
};

// which selects the string and stands in front at offset 2, so that the text of variable length
// can fill the rest of the message.
template <>
struct NetMsg<NETMSG_SETCMDSTRING256> {
    static constexpr uint16_t kOpcode = NETMSG_SETCMDSTRING256;
    int16_t which{};
    NetVarText text{};
    auto fields() { return std::tie(which, text); }
};

template <>
struct NetMsg<NETMSG_SETPOSITION_IMM> {
    static constexpr uint16_t kOpcode = NETMSG_SETPOSITION_IMM;
    int16_t x{};
    int16_t y{};
    auto fields() { return std::tie(x, y); }
};

// The amount is one unsigned byte, so a message changes 0 to 255; 300 would be cut to 44 and needs
// two messages. As there is no sign, a decrease has its own opcode, NETMSG_SUBENERGY.
template <>
struct NetMsg<NETMSG_ADDENERGY> {
    static constexpr uint16_t kOpcode = NETMSG_ADDENERGY;
    uint8_t amount{};
    auto fields() { return std::tie(amount); }
};

template <>
struct NetMsg<NETMSG_SUBENERGY> {
    static constexpr uint16_t kOpcode = NETMSG_SUBENERGY;
    uint8_t amount{};
    auto fields() { return std::tie(amount); }
};

// The speed byte moves the tick to offset 3, and the message has 7 bytes.
// NETMSG_IMC_SETNORMALSPEEDWANTED0 leaves the speed out and has its tick at offset 2, so the two
// need separate readers.
template <>
struct NetMsg<NETMSG_IMC_SETNORMALSPEEDWANTED> {
    static constexpr uint16_t kOpcode = NETMSG_IMC_SETNORMALSPEEDWANTED;
    uint8_t speed{};
    int32_t tick{};
    auto fields() { return std::tie(speed, tick); }
};

template <>
struct NetMsg<NETMSG_IMC_SETNORMALSPEEDWANTED0> {
    static constexpr uint16_t kOpcode = NETMSG_IMC_SETNORMALSPEEDWANTED0;
    int32_t tick{};
    auto fields() { return std::tie(tick); }
};

template <>
struct NetMsg<NETMSG_SETDIRECTIONS> {
    static constexpr uint16_t kOpcode = NETMSG_SETDIRECTIONS;
    // One 16-bit value goes through as a number; the record neither packs nor unpacks it, so
    // sender and receiver must use the same scheme.
    int16_t packed{};
    auto fields() { return std::tie(packed); }
};

// A byte gives 256 possible values, and the record does not define their unit.
// NETMSG_SETAIMDIRECTIONWANTED has the same 3-byte form.
template <>
struct NetMsg<NETMSG_SETDRIVEDIRECTIONWANTED> {
    static constexpr uint16_t kOpcode = NETMSG_SETDRIVEDIRECTIONWANTED;
    uint8_t direction{};
    auto fields() { return std::tie(direction); }
};

template <>
struct NetMsg<NETMSG_SETAIMDIRECTIONWANTED> {
    static constexpr uint16_t kOpcode = NETMSG_SETAIMDIRECTIONWANTED;
    uint8_t direction{};
    auto fields() { return std::tie(direction); }
};

template <>
struct NetMsg<NETMSG_DRIVETODESTINATION> {
    static constexpr uint16_t kOpcode = NETMSG_DRIVETODESTINATION;
    int16_t x{};
    int16_t y{};
    auto fields() { return std::tie(x, y); }
};

template <>
struct NetMsg<NETMSG_SPEED_0> {
    static constexpr uint16_t kOpcode = NETMSG_SPEED_0;
    auto fields() { return std::tie(); }
};

template <>
struct NetMsg<NETMSG_SETDRAWINTOBGNOW> {
    static constexpr uint16_t kOpcode = NETMSG_SETDRAWINTOBGNOW;
    auto fields() { return std::tie(); }
};

template <>
struct NetMsg<NETMSG_SETOBJHEIGHTWANTED> {
    static constexpr uint16_t kOpcode = NETMSG_SETOBJHEIGHTWANTED;
    // The record does no scaling: the byte goes out as stored, so a conversion between this value
    // and a full height is up to sender and receiver. NETMSG_SETOBJHEIGHT carries an int16_t
    // instead.
    uint8_t halfHeight{};
    auto fields() { return std::tie(halfHeight); }
};

// counter picks one of up to 256 counters and value is its new content at offset 3, which makes 5
// bytes.
template <>
struct NetMsg<NETMSG_SETSCNT> {
    static constexpr uint16_t kOpcode = NETMSG_SETSCNT;
    uint8_t counter{};
    int16_t value{};
    auto fields() { return std::tie(counter, value); }
};

template <>
struct NetMsg<NETMSG_SETSELECTABLE> {
    static constexpr uint16_t kOpcode = NETMSG_SETSELECTABLE;
    int16_t selectable{};
    auto fields() { return std::tie(selectable); }
};

template <>
struct NetMsg<NETMSG_SETABILITIES> {
    static constexpr uint16_t kOpcode = NETMSG_SETABILITIES;
    int16_t abilities{};
    auto fields() { return std::tie(abilities); }
};

// An int16_t for the level itself, where NETMSG_ADDENERGY and NETMSG_SUBENERGY carry a change in
// one byte. A jump of more than 255 therefore fits in one message of this type.
template <>
struct NetMsg<NETMSG_SETENERGY> {
    static constexpr uint16_t kOpcode = NETMSG_SETENERGY;
    int16_t energy{};
    auto fields() { return std::tie(energy); }
};

template <>
struct NetMsg<NETMSG_SETMAXENERGY> {
    static constexpr uint16_t kOpcode = NETMSG_SETMAXENERGY;
    int16_t maximum{};
    auto fields() { return std::tie(maximum); }
};

// Carries 16 bits, while the field of the same name in NETMSG_SETATTRS4 has 8. Assigning 0x0180
// there would leave 0x80, so a flag word cannot be moved between the records without shifting or
// masking it on purpose.
template <>
struct NetMsg<NETMSG_SETATTRS3> {
    static constexpr uint16_t kOpcode = NETMSG_SETATTRS3;
    uint16_t highFlags{};
    auto fields() { return std::tie(highFlags); }
};

template <>
struct NetMsg<NETMSG_SETOPERATINGMODE> {
    static constexpr uint16_t kOpcode = NETMSG_SETOPERATINGMODE;
    int16_t mode{};
    auto fields() { return std::tie(mode); }
};

template <>
struct NetMsg<NETMSG_SETCURRENTWEAPON> {
    static constexpr uint16_t kOpcode = NETMSG_SETCURRENTWEAPON;
    int16_t weapon{};
    auto fields() { return std::tie(weapon); }
};

template <>
struct NetMsg<NETMSG_SETCHANGEAIMDIRSPEED> {
    static constexpr uint16_t kOpcode = NETMSG_SETCHANGEAIMDIRSPEED;
    int16_t speed{};
    auto fields() { return std::tie(speed); }
};

template <>
struct NetMsg<NETMSG_SETCHANGEDRIVEDIRSPEED> {
    static constexpr uint16_t kOpcode = NETMSG_SETCHANGEDRIVEDIRSPEED;
    int16_t speed{};
    auto fields() { return std::tie(speed); }
};

// Sent as a float, 6 bytes, while the two direction speeds before it are whole numbers; rounding
// it to match them would change the record.
template <>
struct NetMsg<NETMSG_SETAIMHEIGHTDIFFERENCE> {
    static constexpr uint16_t kOpcode = NETMSG_SETAIMHEIGHTDIFFERENCE;
    float difference{};
    auto fields() { return std::tie(difference); }
};

// Two ranges of the same type in 6 bytes. The tuple keeps range before range2, and exchanging them
// would not show in type or length.
template <>
struct NetMsg<NETMSG_SETSIGHTRANGE> {
    static constexpr uint16_t kOpcode = NETMSG_SETSIGHTRANGE;
    int16_t range{};
    int16_t range2{};
    auto fields() { return std::tie(range, range2); }
};

template <>
struct NetMsg<NETMSG_INITBGOBJECT> {
    static constexpr uint16_t kOpcode = NETMSG_INITBGOBJECT;
    auto fields() { return std::tie(); }
};

// The progress has 256 steps at most. The record does not say which value means finished, so both
// sides must use the same scale.
template <>
struct NetMsg<NETMSG_SETPROGRESSFACTOR> {
    static constexpr uint16_t kOpcode = NETMSG_SETPROGRESSFACTOR;
    uint8_t progress{};
    auto fields() { return std::tie(progress); }
};

template <>
struct NetMsg<NETMSG_SETPARENT> {
    static constexpr uint16_t kOpcode = NETMSG_SETPARENT;
    int16_t hostObjNr{};
    auto fields() { return std::tie(hostObjNr); }
};

// Has the layout of NETMSG_LOBJ_SETOBJHEIGHT, one int16_t and 4 bytes in all, but a separate type,
// so each can have its own handler.
template <>
struct NetMsg<NETMSG_SETOBJHEIGHT> {
    static constexpr uint16_t kOpcode = NETMSG_SETOBJHEIGHT;
    int16_t height{};
    auto fields() { return std::tie(height); }
};

template <>
struct NetMsg<NETMSG_SETATTRS4> {
    static constexpr uint16_t kOpcode = NETMSG_SETATTRS4;
    uint8_t highFlags{};
    auto fields() { return std::tie(highFlags); }
};

template <>
struct NetMsg<NETMSG_SETGPESPEEDFACTOR> {
    static constexpr uint16_t kOpcode = NETMSG_SETGPESPEEDFACTOR;
    float factor{};
    auto fields() { return std::tie(factor); }
};

template <>
struct NetMsg<NETMSG_REFRESHFOWMAP> {
    static constexpr uint16_t kOpcode = NETMSG_REFRESHFOWMAP;
    auto fields() { return std::tie(); }
};

// Two raw bytes as in NETMSG_RESETFOWMAP. A number kept in them must be put together by the code
// at both ends, in the same byte order.
template <>
struct NetMsg<NETMSG_OPENOBJECTFOG> {
    static constexpr uint16_t kOpcode = NETMSG_OPENOBJECTFOG;
    NetBytes<2> data{};
    auto fields() { return std::tie(data); }
};

template <>
struct NetMsg<NETMSG_RESETFOWMAP> {
    static constexpr uint16_t kOpcode = NETMSG_RESETFOWMAP;
    NetBytes<2> data{};
    auto fields() { return std::tie(data); }
};

// Twelve raw bytes, 14 in all. The size is part of the type, so a larger change cannot be sent by
// lengthening the block; it takes further messages.
template <>
struct NetMsg<NETMSG_MODIFYMAP> {
    static constexpr uint16_t kOpcode = NETMSG_MODIFYMAP;
    NetBytes<12> data{};
    auto fields() { return std::tie(data); }
};

// This is the one of the three IGV records that carries the file name and the values.
// NETMSG_LOADIGV and NETMSG_STARTIGV refer back to it by id alone, so a receiver needs this
// message before theirs can mean anything.
template <>
struct NetMsg<NETMSG_DEFINEIGV> {
    static constexpr uint16_t kOpcode = NETMSG_DEFINEIGV;
    int16_t id{};
    NetText<256> fileName{};
    int32_t value1{};
    int32_t value2{};
    uint16_t type{};
    auto fields() { return std::tie(id, fileName, value1, value2, type); }
};

template <>
struct NetMsg<NETMSG_LOADIGV> {
    static constexpr uint16_t kOpcode = NETMSG_LOADIGV;
    int16_t id{};
    auto fields() { return std::tie(id); }
};

template <>
struct NetMsg<NETMSG_STARTIGV> {
    static constexpr uint16_t kOpcode = NETMSG_STARTIGV;
    int16_t id{};
    auto fields() { return std::tie(id); }
};

// Three unsigned values and a signed object number, 10 bytes. Since hostObjNr is signed, a sender
// can put a negative number there; x and y have no such spare value.
template <>
struct NetMsg<NETMSG_PLAYSOUND> {
    static constexpr uint16_t kOpcode = NETMSG_PLAYSOUND;
    uint16_t sound{};
    uint16_t x{};
    uint16_t y{};
    int16_t hostObjNr{};
    auto fields() { return std::tie(sound, x, y, hostObjNr); }
};

// Names the sound by its buffer, as does NETMSG_STOPLOOPEDSOUND. The stop must repeat the buffer
// of the start, since it has no other means to say which sound it ends.
template <>
struct NetMsg<NETMSG_PLAYSOUNDLOOPED> {
    static constexpr uint16_t kOpcode = NETMSG_PLAYSOUNDLOOPED;
    uint16_t buffer{};
    auto fields() { return std::tie(buffer); }
};

template <>
struct NetMsg<NETMSG_STOPLOOPEDSOUND> {
    static constexpr uint16_t kOpcode = NETMSG_STOPLOOPEDSOUND;
    uint16_t buffer{};
    auto fields() { return std::tie(buffer); }
};

template <>
struct NetMsg<NETMSG_LOADWAVE> {
    static constexpr uint16_t kOpcode = NETMSG_LOADWAVE;
    // A fixed block, so the message takes 2 + 262 = 264 bytes however much of it is in use.
    NetBytes<262> data{};
    auto fields() { return std::tie(data); }
};

// The time is an int32_t at offset 4, and a fade of more than 65,535 fits. Fade-out and fade-in
// share this 8-byte layout and have no field for a target volume.
template <>
struct NetMsg<NETMSG_SNDFADEOUT> {
    static constexpr uint16_t kOpcode = NETMSG_SNDFADEOUT;
    uint16_t buffer{};
    int32_t ms{};
    auto fields() { return std::tie(buffer, ms); }
};

template <>
struct NetMsg<NETMSG_SNDFADEIN> {
    static constexpr uint16_t kOpcode = NETMSG_SNDFADEIN;
    uint16_t buffer{};
    int32_t ms{};
    auto fields() { return std::tie(buffer, ms); }
};

template <>
struct NetMsg<NETMSG_SNDLOADSTREAM> {
    static constexpr uint16_t kOpcode = NETMSG_SNDLOADSTREAM;
    uint16_t buffer{};
    int32_t attributes{};
    int32_t startSample{};
    // Starts at offset 2 + 2 + 4 + 4 = 12 and has no fixed size, so the two int32_t fields must
    // stay in front of it.
    NetVarText fileName{};
    auto fields() { return std::tie(buffer, attributes, startSample, fileName); }
};

template <>
struct NetMsg<NETMSG_SNDSTART> {
    static constexpr uint16_t kOpcode = NETMSG_SNDSTART;
    uint16_t buffer{};
    float volume{};
    auto fields() { return std::tie(buffer, volume); }
};

// Here the target volume is part of the message, at offset 4, followed by ms at offset 8. The
// fader is signed, unlike the buffer numbers of the sound records.
template <>
struct NetMsg<NETMSG_VOLFADER_FADETO> {
    static constexpr uint16_t kOpcode = NETMSG_VOLFADER_FADETO;
    int16_t fader{};
    float volume{};
    int32_t ms{};
    auto fields() { return std::tie(fader, volume, ms); }
};

// The short form for effects without a parameter, 8 bytes. NETMSG_ADDOTAO_PARAM starts with the
// same three fields and adds four bytes, so a common part exists but no common length.
template <>
struct NetMsg<NETMSG_ADDOTAO> {
    static constexpr uint16_t kOpcode = NETMSG_ADDOTAO;
    int16_t x{};
    int16_t y{};
    uint16_t effectCode{};
    auto fields() { return std::tie(x, y, effectCode); }
};

template <>
struct NetMsg<NETMSG_ADDOTAO_PARAM> {
    static constexpr uint16_t kOpcode = NETMSG_ADDOTAO_PARAM;
    int16_t x{};
    int16_t y{};
    uint16_t effectCode{};
    int32_t parameter{};
    auto fields() { return std::tie(x, y, effectCode, parameter); }
};

// Names the parent alone. The effect it belongs to is not in the payload, so the message depends
// on what was sent before it and must not be moved away from there.
template <>
struct NetMsg<NETMSG_SETOTAOPARENT> {
    static constexpr uint16_t kOpcode = NETMSG_SETOTAOPARENT;
    int16_t parentHostObjNr{};
    auto fields() { return std::tie(parentHostObjNr); }
};

// Puts two bytes in front of the fields of NETMSG_ADDOTAO_PARAM, 14 bytes in place of 12. As the
// two together are even, the fields behind them keep even offsets. The count ends at 255.
template <>
struct NetMsg<NETMSG_ADDOTAO_PARAM_MULTI> {
    static constexpr uint16_t kOpcode = NETMSG_ADDOTAO_PARAM_MULTI;
    uint8_t count{};
    uint8_t spread{};
    int16_t x{};
    int16_t y{};
    uint16_t effectCode{};
    int32_t parameter{};
    auto fields() { return std::tie(count, spread, x, y, effectCode, parameter); }
};

template <>
struct NetMsg<NETMSG_VISUALISELASERIMPACT> {
    static constexpr uint16_t kOpcode = NETMSG_VISUALISELASERIMPACT;
    int16_t hostObjNr{};
    uint8_t value{};
    auto fields() { return std::tie(hostObjNr, value); }
};

// Just the slot, in 3 bytes, and the same for NETMSG_FXE_STOP: a stop finds its effect by the slot
// that started it.
template <>
struct NetMsg<NETMSG_FXE_CAST> {
    static constexpr uint16_t kOpcode = NETMSG_FXE_CAST;
    uint8_t slot{};
    auto fields() { return std::tie(slot); }
};

template <>
struct NetMsg<NETMSG_FXE_STOP> {
    static constexpr uint16_t kOpcode = NETMSG_FXE_STOP;
    uint8_t slot{};
    auto fields() { return std::tie(slot); }
};

// Brings its own x and y and the row in front of the slot, which is then at offset 8 and not at 2
// as in NETMSG_FXE_CAST; 9 bytes in all.
template <>
struct NetMsg<NETMSG_FXE_CAST_FREE> {
    static constexpr uint16_t kOpcode = NETMSG_FXE_CAST_FREE;
    int16_t x{};
    int16_t y{};
    uint16_t row{};
    uint8_t slot{};
    auto fields() { return std::tie(x, y, row, slot); }
};

// Sets one entry in 5 bytes, with the value at offset 3. NETMSG_DME_RESET has no entry field and
// so cannot reset a single one.
template <>
struct NetMsg<NETMSG_DME_SET> {
    static constexpr uint16_t kOpcode = NETMSG_DME_SET;
    uint8_t entry{};
    uint16_t value{};
    auto fields() { return std::tie(entry, value); }
};

template <>
struct NetMsg<NETMSG_DME_RESET> {
    static constexpr uint16_t kOpcode = NETMSG_DME_RESET;
    auto fields() { return std::tie(); }
};

// Start has a value behind the emitter byte, 5 bytes, and stop has the emitter alone, 3 bytes. The
// PEMITTER pair repeats both layouts under its own opcodes.
template <>
struct NetMsg<NETMSG_EMITTER_START> {
    static constexpr uint16_t kOpcode = NETMSG_EMITTER_START;
    uint8_t emitter{};
    uint16_t value{};
    auto fields() { return std::tie(emitter, value); }
};

template <>
struct NetMsg<NETMSG_EMITTER_STOP> {
    static constexpr uint16_t kOpcode = NETMSG_EMITTER_STOP;
    uint8_t emitter{};
    auto fields() { return std::tie(emitter); }
};

template <>
struct NetMsg<NETMSG_PEMITTER_START> {
    static constexpr uint16_t kOpcode = NETMSG_PEMITTER_START;
    uint8_t emitter{};
    uint16_t value{};
    auto fields() { return std::tie(emitter, value); }
};

template <>
struct NetMsg<NETMSG_PEMITTER_STOP> {
    static constexpr uint16_t kOpcode = NETMSG_PEMITTER_STOP;
    uint8_t emitter{};
    auto fields() { return std::tie(emitter); }
};

template <>
struct NetMsg<NETMSG_ANIMSTATE_SET> {
    static constexpr uint16_t kOpcode = NETMSG_ANIMSTATE_SET;
    uint8_t state{};
    auto fields() { return std::tie(state); }
};

// The value makes this 5 bytes long. NETMSG_ANIMSTATE_SET and NETMSG_TG_ANIMSTATE_STOP carry just
// the state byte, so their readers must not expect a value.
template <>
struct NetMsg<NETMSG_TG_ANIMSTATE_START> {
    static constexpr uint16_t kOpcode = NETMSG_TG_ANIMSTATE_START;
    uint8_t state{};
    uint16_t value{};
    auto fields() { return std::tie(state, value); }
};

template <>
struct NetMsg<NETMSG_TG_ANIMSTATE_STOP> {
    static constexpr uint16_t kOpcode = NETMSG_TG_ANIMSTATE_STOP;
    uint8_t state{};
    auto fields() { return std::tie(state); }
};

template <>
struct NetMsg<NETMSG_TG_KILLBASEGROUND> {
    static constexpr uint16_t kOpcode = NETMSG_TG_KILLBASEGROUND;
    auto fields() { return std::tie(); }
};

template <>
struct NetMsg<NETMSG_INIT_DOASFRAMES> {
    static constexpr uint16_t kOpcode = NETMSG_INIT_DOASFRAMES;
    auto fields() { return std::tie(); }
};

template <>
struct NetMsg<NETMSG_DBG_SETROUTEMAP> {
    static constexpr uint16_t kOpcode = NETMSG_DBG_SETROUTEMAP;
    int32_t start{};
    int16_t count{};
    // The block has its full size whatever count says, so the message takes 2 + 4 + 2 + 256 = 264
    // bytes even for a short run. A count must stay within 0 to 256, or a reader that trusts it
    // would go past the block.
    NetBytes<256> cells{};
    auto fields() { return std::tie(start, count, cells); }
};

// Equal to NETMSG_DBG_SETROUTEMAP in each field; the opcode alone decides which map the cells go
// to, so a change of block size should be made in both.
template <>
struct NetMsg<NETMSG_DBG_SETADDMAP> {
    static constexpr uint16_t kOpcode = NETMSG_DBG_SETADDMAP;
    int32_t start{};
    int16_t count{};
    NetBytes<256> cells{};
    auto fields() { return std::tie(start, count, cells); }
};

// Ten raw bytes, 12 with the opcode. The type states no inner fields, so their order and width
// rest on the code at both ends.
template <>
struct NetMsg<NETMSG_PLAYWNDMSG> {
    static constexpr uint16_t kOpcode = NETMSG_PLAYWNDMSG;
    NetBytes<10> data{};
    auto fields() { return std::tie(data); }
};

// Two int32_t values and no party, 10 bytes. A sender that has to name the party needs
// NETMSG_SETSCROLLCENTERPOS, where x and y start two bytes later.
template <>
struct NetMsg<NETMSG_SETSCROLLPOS> {
    static constexpr uint16_t kOpcode = NETMSG_SETSCROLLPOS;
    int32_t x{};
    int32_t y{};
    auto fields() { return std::tie(x, y); }
};

// Every opcode of the catalogue, for code that walks them all.
using NetMsgCatalogueOpcodes = std::integer_sequence<uint16_t,
    NETMSG_PLAYERINFO, NETMSG_SENDSINGLEPLAYER, NETMSG_REQUESTPROCESSED, NETMSG_STARTLEVEL,
    NETMSG_LOGMARK, NETMSG_REQUESTREADY, NETMSG_CLIENTREADY, NETMSG_STARTSESSION,
    NETMSG_PLAYERREADY, NETMSG_REQUESTSTARTSESSION, NETMSG_LEAVESESSION, NETMSG_KILLSESSION,
    NETMSG_REQUESTSESSIONNAME, NETMSG_SETSESSIONNAME, NETMSG_TALKTO, NETMSG_SETINPUTMODE,
    NETMSG_CUSTOM, NETMSG_PING, NETMSG_REPING, NETMSG_SYNCNOW,
    NETMSG_PACKAGEBEGIN, NETMSG_PACKAGEEND, NETMSG_SETPARTYRESOURCES, NETMSG_SETPARTYSUPPLY,
    NETMSG_SETPARTYSUPPLYBOUND, NETMSG_SETPARTYRELATION, NETMSG_SETPARTYRACE, NETMSG_SETPARTYPOWERSUPPLY,
    NETMSG_BUILDCOMPLEX, NETMSG_ADDBUILDEFFECT, NETMSG_UPGRADEUPGRADESLOT, NETMSG_ADDGHOSTBUILDING,
    NETMSG_DELETEALLOBJECTS, NETMSG_ADDOBJECT, NETMSG_DELETEOBJECT, NETMSG_ADDSHOTOBJECT_NODZINC,
    NETMSG_ADDSHOTOBJECT, NETMSG_STARTOBJECTANIMATION, NETMSG_OBJECTHIT, NETMSG_DELETEALLTILES,
    NETMSG_DO_ANIMSTART, NETMSG_DO_ANIMINIT, NETMSG_SETCOMPLEXTYPE, NETMSG_STARTOBJECTDYING,
    NETMSG_KILLOBJECT, NETMSG_DESTROYYOURSELF, NETMSG_RESETRELOADTIX, NETMSG_SETGAMESPEED,
    NETMSG_SETSCROLLCENTERPOS, NETMSG_PAUSEGAME, NETMSG_SETINMENU, NETMSG_PARTYCOLORSRESET,
    NETMSG_PARTYCOLORSSET, NETMSG_CAMERAMOVETO, NETMSG_SETCINESCOPE, NETMSG_ADDUNITSFORFREE,
    NETMSG_ADDBGMOD, NETMSG_ADDBGOBJECT, NETMSG_CONTENTLOG_ADDROW, NETMSG_DIALOG_SETICON,
    NETMSG_DIALOG_END, NETMSG_CONTENTLOG_CLEAR, NETMSG_CONTENTLOG_DISMISS, NETMSG_CONTENTLOG_FREEZE,
    NETMSG_FORCEINTERFACE, NETMSG_FORCEMOUSE, NETMSG_ADDGAMEEVENT, NETMSG_APPENDCMDGROUP,
    NETMSG_RELEASEFROMCMDGROUP, NETMSG_LOCKOBJECT, NETMSG_UNLOCKOBJECT, NETMSG_GROUPOBJECTS,
    NETMSG_SELECTOBJECT, NETMSG_SETALLDIRECTIONS, NETMSG_SETFORMATIONPOS, NETMSG_SETFORMATIONDATA,
    NETMSG_SETCURRBUILDSTATUS, NETMSG_INITEND, NETMSG_SETLEVEL, NETMSG_REQUESTLEVEL,
    NETMSG_SCREENCMD, NETMSG_ADDNAVPOINTS, NETMSG_CUTPATH, NETMSG_FREENAVPOINTS,
    NETMSG_SETPATHPOS, NETMSG_COL_ADD, NETMSG_COL_REMOVE, NETMSG_COL_CLEAR,
    NETMSG_COL_REMOVEAT, NETMSG_COL_COLLAPSE, NETMSG_NW_ADDOBJECT, NETMSG_NW_DELETEOBJECT,
    NETMSG_NW_UPDATE, NETMSG_GPE_ADD, NETMSG_GPE_ADD_ZEROPARAM, NETMSG_GPE_REMOVE,
    NETMSG_GPE_SETVALUE, NETMSG_SETWEAPONDATA, NETMSG_SETBUILDGRID, NETMSG_OPENFOW,
    NETMSG_ITIF_NEWDESTINATION, NETMSG_ITIF_NEWDESTINATION_LINE, NETMSG_ITIF_NEWTARGET, NETMSG_ITIF_NEWTARGET_CIRCLE,
    NETMSG_ITIF_NEWFACTORYDESTINATION, NETMSG_ITIF_BUILDBUILDING, NETMSG_ITIF_NEWFOUNTAINTOOCCUPY, NETMSG_ITIF_TRANSPORTERTOUNITS,
    NETMSG_ITIF_TRANSPORTERUNLOADING, NETMSG_ITIF_EXTRACTORTOSTATION, NETMSG_ITIF_WAITFOROTHERS, NETMSG_ITIF_CONTINUEBUILDING,
    NETMSG_ITIF_DECONSTRUCT, NETMSG_ITIF_ENTERTRANSPORTER, NETMSG_ITIF_ENTERHUB, NETMSG_ITIF_REPAIRUNIT,
    NETMSG_ITIF_RECTSELECT, NETMSG_ITIF_DESELECT, NETMSG_SQUADSTOP, NETMSG_SQUADACTION,
    NETMSG_CLIENTPRESELECT, NETMSG_CLIENTTELLVIEWPORT, NETMSG_TIMER_START, NETMSG_TIMER_STOP,
    NETMSG_TIMER_PAUSE, NETMSG_TIMER_RESUME, NETMSG_ADDUNIT2BUILDLIST, NETMSG_SUBUNITFROMBUILDLIST,
    NETMSG_SETPREFERREDTARGETGROUP, NETMSG_BUYUPGRADE, NETMSG_SETUPGRADESTATE, NETMSG_SETGROUNDTARGET,
    NETMSG_SETGROUNDLINE, NETMSG_SETPREFERREDTARGET, NETMSG_CANCELUPGRADE, NETMSG_ADDUPGRADETOQUEUE,
    NETMSG_REMOVEUPGRADEFROMQUEUE, NETMSG_SETOBJECTLONG, NETMSG_SETVISIBLEFORPARTY, NETMSG_SWITCHALTERNATEMODE,
    NETMSG_DESTROYOBJECT, NETMSG_RELEASESQUAD, NETMSG_CLICKSPECIALACTION, NETMSG_BUYSILOROCKET,
    NETMSG_RELEASEALLUNITS, NETMSG_DECONSTRUCTBUILDING, NETMSG_CONVERTRESOURCES, NETMSG_LOBJ_SETOBJHEIGHT,
    NETMSG_ADDCOMMANDTOLIST, NETMSG_ADDCOMMANDTOLIST_DEST, NETMSG_ADDCOMMANDTOLIST_PATROL, NETMSG_ADDCOMMANDTOLIST_DESTPATROL,
    NETMSG_FREECMDLIST, NETMSG_SETCMDSTRING256, NETMSG_SETPOSITION_IMM, NETMSG_ADDENERGY,
    NETMSG_SUBENERGY, NETMSG_IMC_SETNORMALSPEEDWANTED, NETMSG_IMC_SETNORMALSPEEDWANTED0, NETMSG_SETDIRECTIONS,
    NETMSG_SETDRIVEDIRECTIONWANTED, NETMSG_SETAIMDIRECTIONWANTED, NETMSG_DRIVETODESTINATION, NETMSG_SPEED_0,
    NETMSG_SETDRAWINTOBGNOW, NETMSG_SETOBJHEIGHTWANTED, NETMSG_SETSCNT, NETMSG_SETSELECTABLE,
    NETMSG_SETABILITIES, NETMSG_SETENERGY, NETMSG_SETMAXENERGY, NETMSG_SETATTRS3,
    NETMSG_SETOPERATINGMODE, NETMSG_SETCURRENTWEAPON, NETMSG_SETCHANGEAIMDIRSPEED, NETMSG_SETCHANGEDRIVEDIRSPEED,
    NETMSG_SETAIMHEIGHTDIFFERENCE, NETMSG_SETSIGHTRANGE, NETMSG_INITBGOBJECT, NETMSG_SETPROGRESSFACTOR,
    NETMSG_SETPARENT, NETMSG_SETOBJHEIGHT, NETMSG_SETATTRS4, NETMSG_SETGPESPEEDFACTOR,
    NETMSG_REFRESHFOWMAP, NETMSG_OPENOBJECTFOG, NETMSG_RESETFOWMAP, NETMSG_MODIFYMAP,
    NETMSG_DEFINEIGV, NETMSG_LOADIGV, NETMSG_STARTIGV, NETMSG_PLAYSOUND,
    NETMSG_PLAYSOUNDLOOPED, NETMSG_STOPLOOPEDSOUND, NETMSG_LOADWAVE, NETMSG_SNDFADEOUT,
    NETMSG_SNDFADEIN, NETMSG_SNDLOADSTREAM, NETMSG_SNDSTART, NETMSG_VOLFADER_FADETO,
    NETMSG_ADDOTAO, NETMSG_ADDOTAO_PARAM, NETMSG_SETOTAOPARENT, NETMSG_ADDOTAO_PARAM_MULTI,
    NETMSG_VISUALISELASERIMPACT, NETMSG_FXE_CAST, NETMSG_FXE_STOP, NETMSG_FXE_CAST_FREE,
    NETMSG_DME_SET, NETMSG_DME_RESET, NETMSG_EMITTER_START, NETMSG_EMITTER_STOP,
    NETMSG_PEMITTER_START, NETMSG_PEMITTER_STOP, NETMSG_ANIMSTATE_SET, NETMSG_TG_ANIMSTATE_START,
    NETMSG_TG_ANIMSTATE_STOP, NETMSG_TG_KILLBASEGROUND, NETMSG_INIT_DOASFRAMES, NETMSG_DBG_SETROUTEMAP,
    NETMSG_DBG_SETADDMAP, NETMSG_PLAYWNDMSG, NETMSG_SETSCROLLPOS>;

}  // namespace zq
