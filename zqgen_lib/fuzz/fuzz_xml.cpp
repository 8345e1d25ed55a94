// Fuzz target of the markup reader (frame layouts, info-panel texts, revision data): the text is
// parsed with and without tidying; a tree that parses is searched and written back.

#include "tools/fuzz/fuzzinput.h"
#include "zqgen_lib/markup/xml.h"

#include <fstream>
#include <string>

using namespace zq;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::quietLogs();
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (bool tidy : {false, true}) {
        xmlTag root;
        if (!root.parseAll(text.c_str(), tidy))
            continue;
        root.forEach([](xmlTag& tag) {
            tag.getAttribute("name");
            tag.findChild("frame");
        });
        root.toText();
        root.write(2);
    }
    return 0;
}

// Markup of the kinds the game reads.
extern "C" void ZqFuzzWriteSeeds(const char* folder)
{
    const char* seeds[] = {
        ("<?xml version=\"1.0\"?><frame name=\"root\" x=\"4\" y=\"8\"><frame name=\"a\">text<b>bold</b></frame>"
         "<img src=\"GUI\\logo.tga\"/><!-- note --></frame>"),
        "<revision><entry kind=\"dir\" path=\"data\"><commit revision=\"12\"><author>x</author></commit></entry></revision>",
        "<p align='center'>Line one<br/>Line <font color=\"#FF0000\">two</font></p><p></p>",
    };
    int n = 0;
    for (const char* seed : seeds)
        std::ofstream(std::string(folder) + "/seed-xml" + std::to_string(n++)) << seed;
}
