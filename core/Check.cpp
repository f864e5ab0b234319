#include "core/Check.h"

#include "core/Parametry.h"
#include "core/PhoneSettings.h"
#include "core/PrintFormats.h"
#include "core/ReadParam.h"
#include "core/ScreenSettings.h"
#include "core/SkinPictures.h"
#include "platform/files/Access.h"
#include "platform/toolkit/Application.h"
#include "platform/files/BoundedFiles.h"
#include "platform/text/Convert.h"
#include "platform/files/Files.h"
#include "platform/files/Paths.h"
#include "platform/pictures/PictureCheck.h"
#include "platform/text/Regional.h"
#include "platform/system/Screens.h"
#include "platform/text/Text.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <utility>

namespace {

// An example of text in the wrong code page is cut to this many characters.
constexpr std::size_t ExampleChars = 24;
// The user the package runs the kiosk as.
const char* const KioskUser = "kiosk";

// Settings the kiosk converts to whole numbers; an empty [Start][Timer] only stops the timer.
struct NumberSetting {
    const char* Section;
    const char* Key;
    bool EmptyAllowed;
};
const NumberSetting NumberSettings[] = {{"Disk", "FileMinSize", false}, {"Main", "FotoSize", false},
                                        {"Main", "FotoDist", false},    {"Zakaz", "FotoSize", false},
                                        {"Zakaz", "FotoDist", false},   {"Edit", "FotoSize", false},
                                        {"Start", "Timer", true}};

std::string Tag(const std::string& section, const std::string& key) { return "[" + section + "][" + key + "]"; }
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

class KioskCheck {
public:
    KioskCheck(const std::string& configFile, std::vector<TScreenSize> screens)
        : ConfigFile(configFile), Screens(std::move(screens))
    {
    }

    std::vector<std::string> Run()
    {
        std::string bytes;
        try {
            bytes = ReadFileBytes(ConfigFile);
            // A store of its own: the check must not move the cursor the kiosk's lookups share.
            Store = std::make_unique<TParametry>(ConfigFile);
        } catch (const std::exception& e) {
            Problems.push_back(e.what());
            return Problems;
        }
        CheckCodePage(bytes);
        CheckLines(bytes);
        CheckNumbers();
        CheckListLimits();
        CheckScreen();
        CheckSeconds();
        CheckFormats();
        CheckPictures();
        CheckFolders();
        CheckPrinterPort();
        CheckPhone();
        for (const std::string& missing : MissingLocales())
            Problems.push_back(missing);
        return Problems;
    }

private:
    std::string Value(const std::string& section, const std::string& key)
    {
        return ReadParam(*Store, section, key, false);
    }
    std::vector<std::string> List(const std::string& section, const std::string& key, std::size_t most)
    {
        return ReadParamList(*Store, section, key, most);
    }
    // A path the kiosk builds after its current directory, as the operator types it.
    static std::string InKiosk(const std::string& value) { return NativePath(GetCurrentDir() + value); }

    void Report(const std::string& line) { Problems.push_back(line); }

    // A file saved by an editor that writes UTF-8: every Cyrillic letter turns into two others.
    void CheckCodePage(const std::string& bytes)
    {
        if (!IsUtf8BeyondAscii(bytes))
            return;
        const std::vector<std::string> lines = SplitLines(bytes);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::string& line = lines[i];
            if (std::all_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
                continue;
            Report("Config.ini is UTF-8 text, not code page 1251: the kiosk shows line " + std::to_string(i + 1) + " " +
                   Quoted(Shortened(line)) + " as " + Quoted(Shortened(Cp1251ToUtf8(line))) +
                   "; kiosk --edit opens it and saves it in 1251");
            return;
        }
    }

    static std::string Shortened(const std::string& text)
    {
        std::size_t at = 0;
        for (std::size_t n = 0; at < text.size() && n < ExampleChars; ++n)
            at += Utf8CharLength(text, at);
        return at < text.size() ? text.substr(0, at) + "..." : text;
    }

    void CheckLines(const std::string& bytes)
    {
        const std::vector<std::string> lines = SplitLines(bytes);
        for (std::size_t i = 0; i < lines.size() && i < std::size_t(TParametry::MaxLines); ++i) {
            const std::string kept = Trim(lines[i].substr(0, TParametry::MaxLineChars));
            if (kept != Trim(lines[i]))
                Report("Config.ini line " + std::to_string(i + 1) + " is longer than " +
                       std::to_string(TParametry::MaxLineChars) + " characters; the kiosk reads only " +
                       Quoted(Cp1251ToUtf8(kept)));
        }
        if (lines.size() > std::size_t(TParametry::MaxLines))
            Report("Config.ini has " + std::to_string(lines.size()) + " lines; the kiosk reads only the first " +
                   std::to_string(TParametry::MaxLines));
    }

    void CheckNumbers()
    {
        for (const NumberSetting& s : NumberSettings) {
            const std::string value = Value(s.Section, s.Key);
            if (value.empty() && s.EmptyAllowed)
                continue;
            try {
                StrToInt(value);
            } catch (const std::exception& e) {
                Report(Tag(s.Section, s.Key) + " " + Quoted(value) + " is not a whole number: " + e.what());
            }
        }
    }

    // Lists the kiosk reads only so far: the values past the limit are dropped without a word.
    // A [Disk] list has a catalogue slot a value, the formats a button each.
    void CheckListLimits()
    {
        const struct {
            const char* Section;
            const char* Key;
            std::size_t Most;
        } limits[] = {{"Disk", "Drv", MaxDiskValues},
                      {"Disk", "Ext", MaxDiskValues},
                      {"Orvanta", "Format", PrintFormats.size()}};
        for (const auto& limit : limits) {
            const std::vector<std::string> values = List(limit.Section, limit.Key, TParametry::MaxLines);
            if (values.size() <= limit.Most)
                continue;
            std::string ignored;
            for (std::size_t i = limit.Most; i < values.size(); ++i)
                ignored += (ignored.empty() ? "" : ", ") + Quoted(values[i]);
            Report(Tag(limit.Section, limit.Key) + " has " + std::to_string(values.size()) +
                   " values; the kiosk takes the first " + std::to_string(limit.Most) + " and ignores " + ignored);
        }
    }

    // What start-up does with [Screen]: a value it cannot read is shown in a message box, a
    // factor too large for the screen is lowered.
    void CheckScreen()
    {
        TScreenScale scale;
        try {
            scale = ReadScreenScale(Value("Screen", "Scale"), Value("Screen", "Bars"));
        } catch (const std::exception& e) {
            Report(std::string(e.what()) + "; the kiosk shows this in a message box at start and fits the screen itself");
            return;
        }
        if (scale.Mode != TScreenScale::TMode::Fixed)
            return;
        for (const TScreenSize& screen : Screens)
            if (FittedFactor(scale.Factor, screen.Width, screen.Height) < scale.Factor)
                Report(ScaleCapText(scale.Factor, screen.Width, screen.Height) + " (" + screen.Name + ")");
    }

    // The kiosk runs on without a value it cannot read: no idle end, or the warning's default.
    void CheckSeconds()
    {
        const std::pair<const char*, const char*> settings[] = {
            {"IdleTime", "a visit left untouched never ends"}, {"IdleWarn", "the warning counts down 20 s"}};
        for (const auto& [key, consequence] : settings) {
            const std::string value = Value("Orvanta", key);
            if (!value.empty() && !SecondsValue(value))
                Report(Tag("Orvanta", key) + " " + Quoted(value) + " is not a whole number of seconds from 0 to " +
                       std::to_string(MaxSeconds) + ": " + consequence);
        }
    }

    void CheckFormats()
    {
        // As many formats as the editor has buttons.
        Formats = List("Orvanta", "Format", PrintFormats.size());
        if (Formats.empty()) {
            CheckFormatlessOrder();
            return;
        }
        for (const std::string& format : Formats) {
            const std::string price = Value("Orvanta", "Price" + format);
            try {
                StrToFloat(price);
            } catch (const std::exception&) {
                Report(Tag("Orvanta", "Price" + format) + " " + Quoted(price) + " is not a price under the " +
                       RegionalSettingsText() + ": no " + format + " print can be put into the basket");
            }
        }
        const std::string chosen = Value("Orvanta", "PriceDef");
        if (std::find(Formats.begin(), Formats.end(), chosen) == Formats.end())
            Report("[Orvanta][PriceDef] " + Quoted(chosen) + " is none of the print formats of [Orvanta][Format]");
    }

    // With no format buttons every photo is ordered in the format chosen first.
    void CheckFormatlessOrder()
    {
        const std::string chosen = Value("Orvanta", "PriceDef");
        if (chosen.empty()) {
            Report("[Orvanta][Format] and [Orvanta][PriceDef] name no print format: no photo can be put into the basket");
            return;
        }
        const std::string price = Value("Orvanta", "Price" + chosen);
        try {
            StrToFloat(price);
        } catch (const std::exception&) {
            Report(Tag("Orvanta", "Price" + chosen) + " " + Quoted(price) + " is not a price under the " +
                   RegionalSettingsText() + ": [Orvanta][Format] is empty, so every photo is ordered as " + chosen +
                   " and none can be put into the basket");
        }
    }

    void CheckPictures()
    {
        const std::string folder = GetCurrentDir() + Value("Orvanta", "Image");
        std::vector<std::string> keys(SkinPictures.begin(), SkinPictures.end());
        keys.insert(keys.end(), Formats.begin(), Formats.end());
        for (const std::string& key : keys)
            if (std::string problem = PictureProblem(NativePath(folder + Value("Image", key))); !problem.empty())
                Report(Tag("Image", key) + " picture: " + problem);
    }

    // What Problem says of Folder, or why the folder gave no answer.
    static std::string Bounded(const std::string& Folder, std::string (*Problem)(std::string_view))
    {
        try {
            return ::Bounded<std::string>(Folder, "Cannot open folder", false, [Folder, Problem] { return Problem(Folder); });
        } catch (const std::exception& e) {
            return e.what();
        }
    }

    void CheckFolders()
    {
        const std::string orders = NativePath(OrderRoot(*Store));
        // The order root may be a file server's share and a drive a card that hangs: the
        // check waits for neither longer than the kiosk would.
        BoundFilesUnder(orders);
        if (std::string problem = Bounded(orders, FolderWriteProblem); !problem.empty())
            Report("[Korzina][Dir] order root " + Quoted(orders) + ": " + problem);
        // As many drive roots as the catalogue has slots.
        const std::vector<std::string> roots = List("Disk", "Drv", MaxDiskValues);
        for (const std::string& root : roots) {
            BoundMediumUnder(root);
            if (std::string problem = Bounded(root, FolderProblem); !problem.empty() && !IsPhoneDrive(root))
                Report("[Disk][Drv] drive root " + Quoted(NativePath(root)) + ": " + problem);
        }
        CheckCardMountPoint(roots);
        for (const std::string& page : List("Start", "URL", TParametry::MaxLines))
            if (std::string problem = ReadableFileProblem(InKiosk(page)); !problem.empty())
                Report("[Start][URL] start page " + Quoted(InKiosk(page)) + ": " + problem);
        const std::string ticket = Value("Orvanta", "Ticket");
        if (!ticket.empty())
            if (std::string problem = ReadableFileProblem(InKiosk(ticket)); !problem.empty())
                Report("[Orvanta][Ticket] ticket template " + Quoted(InKiosk(ticket)) + ": " + problem);
    }

    // On a terminal the mount helper mounts cards at the first drive root, as root, and refuses
    // a folder the kiosk user could swap for a link to somewhere else.
    void CheckCardMountPoint(const std::vector<std::string>& roots)
    {
        if (roots.empty() || !SystemUserExists(KioskUser) || !Bounded(roots.front(), FolderProblem).empty())
            return;
        if (IsPhoneDrive(roots.front())) {
            Report("[Disk][Drv] drive root " + Quoted(NativePath(roots.front())) +
                   " is the phone's: the mount helper mounts cards at the first drive root, list the card's first");
            return;
        }
        if (std::string problem = MountPointProblem(roots.front()); !problem.empty())
            Report("[Disk][Drv] drive root " + Quoted(NativePath(roots.front())) + ": " + problem +
                   ": the mount helper mounts no card there");
    }

    // A phone's drive root is there only while a phone's visit runs.
    bool IsPhoneDrive(const std::string& root)
    {
        try {
            return NativePath(root) == ReadPhoneSettings([this](const std::string& key) { return Value("Phone", key); }).Drive();
        } catch (const std::exception&) {
            return false; // CheckPhone reports the setting
        }
    }

    void CheckPhone()
    {
        TPhoneSettings phone;
        try {
            phone = ReadPhoneSettings([this](const std::string& key) { return Value("Phone", key); });
        } catch (const std::exception& e) {
            Report(std::string(e.what()) + ": photos from phones stay off");
            return;
        }
        if (!phone.On)
            return;
        const std::vector<std::string> roots = List("Disk", "Drv", MaxDiskValues);
        if (std::none_of(roots.begin(), roots.end(), [&](const std::string& r) { return NativePath(r) == phone.Drive(); }))
            Report("[Disk][Drv] lists no " + Quoted(phone.Drive()) + ": photos sent from a phone never reach the screens");
        if (std::string problem = FolderWriteProblem(phone.Folder); !problem.empty())
            Report("[Phone][Folder] " + Quoted(phone.Folder) + ": " + problem);
    }

    void CheckPrinterPort()
    {
        const std::string port = Value("Orvanta", "PrinterPort");
        if (!port.empty())
            if (std::string problem = PrinterPortProblem(port); !problem.empty())
                Report("[Orvanta][PrinterPort] " + Quoted(NativePath(port)) + ": " + problem);
    }

    std::string ConfigFile;
    std::vector<TScreenSize> Screens;
    std::unique_ptr<TParametry> Store;
    std::vector<std::string> Formats;
    std::vector<std::string> Problems;
};

} // namespace

std::vector<std::string> CheckKiosk(const std::string& ConfigFile) { return CheckKiosk(ConfigFile, ConnectedScreens()); }

std::vector<std::string> CheckKiosk(const std::string& ConfigFile, const std::vector<TScreenSize>& Screens)
{
    return KioskCheck(ConfigFile, Screens).Run();
}
