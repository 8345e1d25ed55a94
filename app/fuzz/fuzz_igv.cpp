// Fuzz target of the in-game video files (".igv" files of maps and mods, played in the in-game
// video panel): the panel is switched to a layout, the file is defined in the video table and
// loaded into memory or streamed from its header, and its data are walked as the panel shows them.
//
// Input: [u8 plan][file bytes]; plan bits 0-2 pick the panel layout (1-5), bit 3 loads before
// starting, bit 4 starts only, bits 5-6 the entry type.

#include "app/view/igvpanel.h"
#include "gfx/display/igvtable.h"
#include "tools/fuzz/fuzzinput.h"

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace zq;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::quietLogs();
    if (size < 1)
        return 0;
    const uint8_t plan = data[0];
    fuzz::InScratchFolder here;
    // The 0655 display format reads the files under a suffix of their own: both are there.
    for (const char* name : {"fuzz.igv", "fuzz.igvCL", "fuzz.igvcl"}) {
        FILE* file = std::fopen(name, "wb");
        if (!file)
            return 0;
        std::fwrite(data + 1, 1, size - 1, file);
        std::fclose(file);
    }
    ResetIgvPanel();
    SetIgvPanelMode(1 + (plan & 7) % 5);
    igv_init();
    const int32_t id = igv_define(uint16_t((plan >> 5) & 3), "fuzz.igv", 1, 0, -1);
    if (plan & 8)
        igv_load(id);
    igv_start(id);
    if (!(plan & 16))
        igv_load(id);
    if (IgvEntry* entry = igv_find(id)) {
        uint32_t sum = 0;
        if (const uint8_t* bytes = entry->data())
            for (size_t i = 0; i + size_t(kIgvHeaderSize) < entry->image.size(); ++i)
                sum += bytes[i];
        else if (entry->file)
            for (int c; (c = std::fgetc(entry->file.get())) != EOF;)
                sum += uint32_t(c);
        (void)sum;
        if ((entry->state & kIgvInMemory) && entry->image.size() != size - 1)
            std::abort();
    }
    igv_freeAll();
    return 0;
}
