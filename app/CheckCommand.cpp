#include "app/CheckCommand.h"

#include "core/Check.h"
#include "core/ConfigEdit.h"
#include "platform/system/Editor.h"
#include "platform/files/Files.h"
#include "platform/files/Paths.h"
#include "platform/text/Regional.h"
#include "platform/system/ServiceUser.h"
#include "platform/text/Text.h"

#include <exception>
#include <iostream>
#include <string>
#include <string_view>

namespace {

// The folder named on the command line becomes the current directory, as the kiosk's own is.
bool EnterFolder(int argc, char** argv, const char* usage)
{
    if (argc > 3) {
        std::cerr << "usage: kiosk " << usage << " [FOLDER]\n";
        return false;
    }
    if (argc == 3 && !SetCurrentDir(argv[2])) {
        std::cerr << "kiosk: cannot enter the folder \"" << argv[2] << "\"\n";
        return false;
    }
    return true;
}

int CheckHere()
{
    LoadRegionalSettings();
    const std::string folder = GetCurrentDir();
    const std::vector<std::string> problems = CheckKiosk(folder + "/Config.ini");
    for (const std::string& problem : problems)
        std::cout << problem << '\n';
    std::cout << "kiosk: " << folder << ": "
              << (problems.empty() ? "no problems" : std::to_string(problems.size()) + " problem(s)") << " ("
              << RegionalSettingsText() << ")\n";
    return problems.empty() ? 0 : 1;
}

// The check after an edit: run by root on a terminal, it judges the folder as the kiosk's
// service user in the service's locale, which is how the kiosk will meet it.
int CheckAsTheKiosk()
{
    if (const std::optional<TServiceUser> user = ServiceUser()) {
        std::cout << "kiosk: checking as the user " << user->Name
                  << (user->Lang.empty() ? std::string() : " under LANG=" + user->Lang) << '\n'
                  << std::flush;
        return RunAsServiceUser(*user, {"--check", GetCurrentDir()});
    }
    return CheckHere();
}

// The editor's turns until the text fits code page 1251, or the shop gives up. The edited
// text, or "" when nothing is to be saved; the private copy is left for the shop then.
bool EditUntilItFits(const std::string& copy, std::string& edited)
{
    for (;;) {
        if (const int status = RunEditor(copy); status != 0) {
            std::cerr << "kiosk: the editor \"" << EditorCommand() << "\" ended with status " << status
                      << "; Config.ini is kept as it was\n";
            return false;
        }
        edited = ReadFileBytes(copy);
        const std::optional<TUnfitCharacter> unfit = FirstUnfitCharacter(edited);
        if (!unfit)
            return true;
        std::cerr << "kiosk: Config.ini is kept as it was: code page 1251 has no place for the character at "
                  << DescribeUnfit(*unfit) << '\n';
        if (!AskYes("Edit again?"))
            return false;
    }
}

} // namespace

int CheckCommand(int argc, char** argv) { return EnterFolder(argc, argv, "--check") ? CheckHere() : 2; }

int EditCommand(int argc, char** argv)
{
    if (!EnterFolder(argc, argv, "--edit"))
        return 2;
    const std::string file = GetCurrentDir() + "/Config.ini";
    std::string copy;
    try {
        const std::string bytes = ReadFileBytes(file);
        const std::string text = ConfigEditText(bytes);
        if (IsUtf8BeyondAscii(bytes))
            std::cout << "kiosk: Config.ini was saved as UTF-8; it is opened as such and saved in code page 1251\n";
        copy = WritePrivateCopy("Config.ini", text);
        std::string edited;
        if (!EditUntilItFits(copy, edited)) {
            std::cerr << "kiosk: the edited text is in " << copy << '\n';
            return 1;
        }
        const std::string saved = ConfigFileBytes(edited);
        if (saved != bytes) {
            ReplaceKeepingOwner(file, saved);
            std::cout << "kiosk: " << file << " saved in code page 1251\n";
        } else {
            std::cout << "kiosk: " << file << " unchanged\n";
        }
        DeleteFile(copy);
    } catch (const std::exception& e) {
        std::cerr << "kiosk: " << e.what() << "; Config.ini is kept as it was"
                  << (copy.empty() ? std::string() : "; the edited text is in " + copy) << '\n';
        return 1;
    }
    return CheckAsTheKiosk();
}
