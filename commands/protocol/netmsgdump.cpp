// The network log's line of a message: its first bytes in hex, its name and the few fields some
// opcodes print.
#include "commands/protocol/netmsgcatalogue.h"
#include "commands/protocol/netmsgids.h"
#include "commands/protocol/netmsglayer.h"
#include "zqgen_lib/io/littleendian.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace zq {

namespace {

// Each byte takes three columns and one blank follows the opcode, so the names begin after 16 * 3
// + 1 = 49 columns.
inline constexpr int32_t kDumpBytes = 16;

// The attribute makes the compiler check the arguments against the format: the format is parameter
// 2 and its values start at parameter 3.
void append(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void append(std::string& out, const char* format, ...)
{
    // One call adds at most 255 characters; vsnprintf cuts what is longer and still terminates the
    // text.
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    out += text;
}

// Field readers that answer 0 beyond the message (the line of a cut message still prints).
struct Fields {
    // The bytes are borrowed, not copied, so a Fields must not outlive the message it was made
    // from.
    const uint8_t* msg;
    int32_t length;

    // The whole field must lie inside the message: an i16 at offset 2 needs a length of 4, and
    // with 3 bytes the answer is 0. The cast keeps the sign, so FF FF reads as -1.
    int32_t i16(int32_t at) const { return at + 2 <= length ? int16_t(getLE16(msg + at)) : 0; }
    // The same two bytes without a sign: FF FF reads as 65535. The choice between i16 and u16 in
    // the cases below decides how large values are printed.
    int32_t u16(int32_t at) const { return at + 2 <= length ? getLE16(msg + at) : 0; }
    int32_t i32(int32_t at) const { return at + 4 <= length ? int32_t(getLE32(msg + at)) : 0; }
    uint32_t u32(int32_t at) const { return at + 4 <= length ? getLE32(msg + at) : 0; }
    int32_t u8(int32_t at) const { return at < length ? msg[at] : 0; }
    float f32(int32_t at) const { return at + 4 <= length ? fromLE<float>(msg + at) : 0.0f; }
};

// The name part of the line with its extras; false when the opcode prints only its name.
bool appendExtras(std::string& out, uint16_t opcode, const Fields& f)
{
    // A case that appends text must return true. Returning false after adding something would make
    // netmsgFormatDump put the catalogue name behind it.
    switch (opcode) {
    case NETMSG_STARTLEVEL:
        append(out, "NETMSG_STARTLEVEL%d \n", f.i32(2));
        return true;
    case NETMSG_REQUESTREADY:
        append(out, "NETMSG_REQUESTREADY %d\n", f.i32(2));
        return true;
    case NETMSG_PACKAGEBEGIN:
        out += "NETMSG_PACKAGEBEGIN\t\t\t\t\t\n";
        return true;
    case NETMSG_PACKAGEEND:
        out += "NETMSG_PACKAGEEND\t\t\t\t\t\n";
        return true;
    case NETMSG_LOGMARK:
        out += "\n>>>>>>>><<<<<<<<\n>>> LOG MARK <<<\n>>>>>>>><<<<<<<<\n\n";
        return true;
    case NETMSG_PARTYCOLORSSET:
        append(out, "NETMSG_PARTYCOLORSSET        %d 0x%08X\n", f.i16(2), f.u32(4));
        return true;
    case NETMSG_LOBJ_SETOBJHEIGHT:
        append(out, "NETMSG_LOBJ_SETOBJHEIGHT             %d\n", f.i16(2));
        return true;
    case NETMSG_ADDOBJECT:
        append(out, "NETMSG_ADDOBJECT                    < %d > UID:%d %d %d %d %d \n", f.i16(2), f.i32(4), f.u16(8),
               f.i16(10), f.i16(12), f.i16(14));
        return true;
    case NETMSG_ADDSHOTOBJECT_NODZINC:
        // The value at offset 4 is printed before the one at offset 2, so the line does not follow
        // the order of the bytes.
        append(out, "NETMSG_ADDSHOTOBJECT_NODZINC %d shoots: %d \n", f.i16(4), f.i16(2));
        return true;
    case NETMSG_ADDSHOTOBJECT:
        append(out, "NETMSG_ADDSHOTOBJECT%d shoots: %d\n", f.i16(4), f.i16(2));
        return true;
    case NETMSG_APPENDCMDGROUP:
        append(out, "NETMSG_APPENDCMDGROUP                -> %d\n", f.i16(2));
        return true;
    case NETMSG_LOCKOBJECT:
        append(out, "NETMSG_LOCKOBJECT                   Player:%d\n", f.i16(2));
        return true;
    case NETMSG_UNLOCKOBJECT:
        append(out, "NETMSG_UNLOCKOBJECT                 <%d> UId:%d\n", f.i16(2), f.i32(4));
        return true;
    case NETMSG_SETALLDIRECTIONS:
        append(out, "NETMSG_SETALLDIRECTIONS\t\t\t\t%d\n", f.u8(2));
        return true;
    case NETMSG_COL_REMOVEAT:
        // The printed name lacks the AT of the constant, which matters when searching a log for
        // this message.
        out += "NETMSG_COL_REMOVE\n";
        return true;
    case NETMSG_GPE_ADD:
        append(out, "NETMSG_GPE_ADD                      %d\n", f.u8(2));
        return true;
    case NETMSG_IMC_SETNORMALSPEEDWANTED:
        append(out, "NETMSG_IMC_SETNORMALSPEEDWANTED            %d\n", f.u8(2));
        return true;
    case NETMSG_SETDIRECTIONS:
        // One 16-bit value holds both numbers: the bytes 03 02 read as 0x0203, or 515, and print
        // as 2 and 3.
        append(out, "NETMSG_SETDIRECTIONS%d %d\n", f.i16(2) / 256, f.i16(2) % 256);
        return true;
    case NETMSG_DRIVETODESTINATION:
        append(out, "NETMSG_DRIVETODESTINATION%d %d\n", f.i16(2), f.i16(4));
        return true;
    case NETMSG_SETOBJHEIGHTWANTED:
        // The byte on the wire is half the printed figure: 100 is shown as 200.
        append(out, "NETMSG_SETOBJHEIGHTWANTED\t\t\t%d\n", 2 * f.u8(2));
        return true;
    case NETMSG_SETSCNT:
        // The counter's index is one byte, so its value starts at the odd offset 3 and the message
        // needs 5 bytes to show it.
        append(out, "NETMSG_SETSCNT sCnt%d = %d\n", f.u8(2), f.i16(3));
        return true;
    case NETMSG_SETATTRS3:
        append(out, "NETMSG_SETATTRS3   0x%04X\n", f.u16(2));
        return true;
    case NETMSG_SETGPESPEEDFACTOR:
        // A float passed through variable arguments becomes a double anyway; the cast spells that
        // out for %.2f.
        append(out, "NETMSG_SETGPESPEEDFACTOR                %.2f\n", double(f.f32(2)));
        return true;
    case NETMSG_FXE_CAST_FREE:
        append(out, "NETMSG_FXE_CAST_FREE                < %d >\n", f.u16(6));
        return true;
    case NETMSG_ANIMSTATE_SET:
        append(out, "NETMSG_ANIMSTATE_SET   %d\n", f.u8(2));
        return true;
    case NETMSG_ITIF_NEWDESTINATION:
        append(out, "NETMSG_ITIF_NEWDESTINATION          Player:%d KP:%d X:%d Y:%d\n", f.i16(2), f.i32(4), f.i16(8),
               f.i16(10));
        return true;
    case NETMSG_ITIF_NEWDESTINATION_LINE:
        append(out, "NETMSG_ITIF_NEWDESTINATION_LINE %d %d %d %d %d\n", f.i16(2), f.u16(4), f.u16(6), f.u16(8),
               f.u16(10));
        return true;
    case NETMSG_ITIF_NEWTARGET:
        append(out, "NETMSG_ITIF_NEWTARGET                Player:%d <%d> UID:%d KP:%d\n", f.i16(2), f.i16(4), f.i32(6),
               f.i32(10));
        return true;
    case NETMSG_GROUPOBJECTS:
        append(out, "NETMSG_GROUPOBJECTS                 Player:%d \n", f.i16(2));
        return true;
    case NETMSG_SELECTOBJECT:
        append(out, "NETMSG_SELECTOBJECTPlayer:%d\n", f.i16(2));
        return true;
    case NETMSG_ITIF_RECTSELECT:
        append(out, "NETMSG_ITIF_RECTSELECT                   Player:%d\n%d \n", f.i16(2), f.i32(4));
        return true;
    default:
        return false;
    }
}

}  // namespace

std::string netmsgFormatDump(const uint8_t* msg, int32_t length)
{
    std::string out;
    out.reserve(128);
    // A longer message shows just its first 16 bytes in hex, but the fields after it are still
    // read from the full length.
    const int32_t shown = length < kDumpBytes ? length : kDumpBytes;
    // The loop runs over all 16 places whatever the length, to keep the columns aligned: a 4-byte
    // message gives four hex pairs and twelve blank groups.
    for (int32_t i = 0; i < kDumpBytes; ++i) {
        if (i < shown)
            append(out, "%02X ", msg[i]);
        else
            out += "   ";
        if (i == 1)
            out += " ";
    }
    // A message too short for an opcode is treated as opcode 0 instead of being read past its end.
    const uint16_t opcode = length >= 2 ? getLE16(msg) : 0;
    // Prefixes are tested first because their opcode carries an object number and so has no fixed
    // name: 0x8005 prints as < 5 >.
    if (netmsgIsObjectPrefix(opcode)) {
        append(out, "NETMSG_HOSTOBJUPDATE                < %d >\n", opcode & 0x7FFF);
        return out;
    }
    if (appendExtras(out, opcode, Fields{msg, length}))
        return out;
    // A null name means that there is none for the opcode, and the line then falls back to the
    // number in hex.
    if (const char* name = netmsgName(opcode))
        append(out, "%s\n", name);
    else
        append(out, "0x%04X (unknown)\n", opcode);
    return out;
}

}  // namespace zq
