// WinHelp: opens the help window on a topic of a help file of the Windows directory, or, when
// the Windows directory has none of that name, of the program's installed data.
#include <filesystem>
#include <string>

#include "platform/help/help_file.h"
#include "platform/help/help_window.h"
#include "platform/kernel/data_directory.h"
#include "platform/kernel/windows_directory.h"
#include "win16/kernel.h"
#include "win16/user.h"

namespace dw::help {
namespace {

// The window's title: the file's own title, else its name in capitals as Windows shows it.
std::string TitleOf(const HelpFile& file, const std::string& name) {
    if (!file.title.empty()) return file.title;
    std::string upper = std::filesystem::path(name).filename().string();
    AnsiUpperBuff(upper.data(), static_cast<UINT>(upper.size()));
    return upper;
}

std::optional<HelpFile> ReadHelpFile(const std::string& name) {
    std::error_code error;
    const std::string path = kernel::ResolveWindowsFile(name);
    if (std::filesystem::is_regular_file(path, error)) return LoadHelpFile(path);
    // A bare name not in the Windows directory: the copy installed with the program.
    const std::string data = kernel::DataDirectory();
    if (name.find('/') != std::string::npos || data.empty()) return std::nullopt;
    const std::string installed = kernel::ResolveWindowsFile(data + "/" + name);
    if (std::filesystem::is_regular_file(installed, error)) return LoadHelpFile(installed);
    return std::nullopt;
}

}  // namespace
}  // namespace dw::help

using namespace dw::help;

BOOL WinHelp(HWND /*hwnd*/, LPCSTR helpFile, UINT command, DWORD data) {
    switch (command) {
    case HELP_QUIT: CloseHelp(); return TRUE;
    case HELP_CONTEXT:
    case HELP_INDEX: {
        if (!helpFile || !*helpFile) return FALSE;
        const std::optional<HelpFile> file = ReadHelpFile(helpFile);
        if (!file) return FALSE;
        const HelpTopic* topic = command == HELP_CONTEXT ? file->topic(data) : file->firstTopic();
        if (!topic) return FALSE;
        return ShowHelpTopic(TitleOf(*file, helpFile), *topic) ? TRUE : FALSE;
    }
    default: return FALSE;
    }
}
