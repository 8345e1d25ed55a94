// Fuzz target of the GUI description parser: the input is "GUI\fuzz.txt" of a game folder of this
// process (the parser writes its error file beside it), parsed as a menu or a mod brings it.

#include "gui/description/guigrammarfile.h"
#include "platform/files/userfolders.h"
#include "tools/fuzz/fuzzinput.h"

#include <filesystem>
#include <fstream>
#include <string>

using namespace zq;

namespace {

// The scratch folder as the working directory and write root, with its "GUI" folder.
const std::string& gameFolder()
{
    static const bool once = [] {
        std::filesystem::create_directory(fuzz::scratchFolder() + "/GUI");
        std::filesystem::current_path(fuzz::scratchFolder());
        platform::setPortableMode(true);
        return true;
    }();
    (void)once;
    return fuzz::scratchFolder();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::quietLogs();
    std::ofstream(gameFolder() + "/GUI/fuzz.txt", std::ios::binary)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    GuiGrammarFile grammar("GUI\\fuzz.txt");
    if (grammar.isLoaded() && grammar.parse())
        for (const auto& [name, panel] : grammar.descriptor().panels())
            (void)panel;
    return 0;
}
