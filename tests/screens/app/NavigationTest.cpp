// The screen flow of a customer visit as the controller's poll and the screens drive it:
// after each step, which forms are visible (top first) and whether the start page's timer runs.
#include "support/ScreenKiosk.h"

#include <filesystem>
#include <functional>

namespace {

enum class Act { Run, Poll, Insert, Remove, Accept, Screen, HideEditor };

struct Step {
    Act Action;
    std::string Argument;
    std::string Expected; // visible forms, top first, then "| timer on" or "| timer off"
};

struct Scenario {
    std::string Name;
    std::function<void(KioskFolder&)> Setup;
    std::vector<Step> Steps;
    std::string Drive = "card"; // the folder that Insert and Remove make and take away
};

std::string NameOf(const TForm* form)
{
    if (form == Form1) return "Form1";
    if (form == Form2) return "Form2";
    if (form == Form3) return "Form3";
    if (form == Form4) return "Form4";
    if (form == Form5) return "Form5";
    if (form == Form6) return "Form6";
    return "?";
}

std::string StateOfScreens()
{
    std::string text;
    const std::vector<TForm*> forms = Application->Forms();
    for (auto it = forms.rbegin(); it != forms.rend(); ++it)
        if ((*it)->Visible())
            text += NameOf(*it) + " ";
    return text + (Form3->Timer1.Enabled() ? "| timer on" : "| timer off");
}

} // namespace

class ScreenFlow : public ScreenKiosk, public ::testing::WithParamInterface<Scenario> {
protected:
    void Perform(const Step& step)
    {
        switch (step.Action) {
        case Act::Run: Application->MainForm()->Show(); break;
        case Act::Poll: Orvanta->FTimer->Tick(); break;
        case Act::Insert: InsertMedium(GetParam().Drive); break;
        case Act::Remove: RemoveMedium(GetParam().Drive); break;
        case Act::Accept: // what the client number screen does with an accepted number
            Korzina->SetRoot(Folder / "Orders");
            Korzina->CreateClientFolder(++Client);
            Form5->Hide();
            Orvanta->ShowScreen("Main");
            break;
        case Act::Screen:
            // A thumbnail tap makes its photo current before the editor opens on it; the page
            // build leaves the current photo past the page.
            if (step.Argument == "Edit")
                Orvanta->PhotoFile(0);
            Orvanta->ShowScreen(step.Argument);
            break;
        case Act::HideEditor: Form2->Hide(); break;
        }
    }

    std::int32_t Client = 100;
};

TEST_P(ScreenFlow, FormsAfterEachStep)
{
    if (GetParam().Setup)
        GetParam().Setup(Folder);
    CreateKiosk();
    EXPECT_EQ(Application->MainForm(), Form3);
    int n = 0;
    for (const Step& step : GetParam().Steps) {
        Perform(step);
        EXPECT_EQ(StateOfScreens(), step.Expected) << "after step " << n;
        ++n;
    }
    EXPECT_TRUE(Messages.empty()) << Messages.front();
}

namespace {

void MediumAtStart(KioskFolder& folder) { folder.Dir.Write("card/a.jpg", "x"); }

// Twelve drive roots d1 ... d12, none of them holding a medium yet.
void TwelveDrives(KioskFolder& folder)
{
    std::vector<std::string> drives;
    for (const char* name : {"d1", "d2", "d3", "d4", "d5", "d6", "d7", "d8", "d9", "d10", "d11", "d12"})
        drives.push_back(folder / name + "/");
    folder.Set("Disk", "Drv", drives);
}

const Scenario Visit{
    "Visit",
    nullptr,
    {
        {Act::Run, "", "Form3 Form2 Form1 | timer on"},
        {Act::Poll, "", "Form3 | timer on"},
        {Act::Poll, "", "Form3 | timer on"},
        {Act::Insert, "", "Form3 | timer on"},
        {Act::Poll, "", "Form5 Form3 | timer on"},
        {Act::Poll, "", "Form5 Form3 | timer on"},
        {Act::Accept, "", "Form1 Form3 | timer off"},
        {Act::Screen, "Edit", "Form2 Form1 Form3 | timer off"},
        {Act::HideEditor, "", "Form1 Form3 | timer off"},
        {Act::Screen, "Zakaz", "Form4 Form1 Form3 | timer off"},
        {Act::Screen, "Main", "Form1 Form4 Form3 | timer off"},
        {Act::Screen, "main", "Form1 Form4 Form3 | timer off"},
        {Act::Screen, "Zakaz", "Form4 Form1 Form3 | timer off"},
        {Act::Screen, "End", "Form6 | timer off"},
        {Act::Poll, "", "Form6 | timer off"},
        {Act::Remove, "", "Form6 | timer off"},
        {Act::Poll, "", "Form3 | timer on"},
        {Act::Insert, "", "Form3 | timer on"},
        {Act::Poll, "", "Form5 Form3 | timer on"},
    }};

// With the end page off the start screen comes to the front while the visit still counts as
// under way: it was never hidden, so its timer stays off until the medium goes.
const Scenario FinishWithoutEndPage{
    "FinishWithoutEndPage",
    nullptr,
    {
        {Act::Run, "", "Form3 Form2 Form1 | timer on"},
        {Act::Poll, "", "Form3 | timer on"},
        {Act::Insert, "", "Form3 | timer on"},
        {Act::Poll, "", "Form5 Form3 | timer on"},
        {Act::Accept, "", "Form1 Form3 | timer off"},
        {Act::Screen, "Zakaz", "Form4 Form1 Form3 | timer off"},
        {Act::Screen, "Start", "Form3 | timer off"},
        {Act::Poll, "", "Form3 | timer off"},
        {Act::Remove, "", "Form3 | timer off"},
        {Act::Poll, "", "Form3 | timer on"},
        {Act::Insert, "", "Form3 | timer on"},
        {Act::Poll, "", "Form5 Form3 | timer on"},
    }};

// A medium present at start starts no visit until it has been taken out once.
const Scenario MediumPresentAtStart{
    "MediumPresentAtStart",
    MediumAtStart,
    {
        {Act::Run, "", "Form3 Form2 Form1 | timer on"},
        {Act::Poll, "", "Form3 Form2 Form1 | timer on"},
        {Act::Poll, "", "Form3 Form2 Form1 | timer on"},
        {Act::Remove, "", "Form3 Form2 Form1 | timer on"},
        {Act::Poll, "", "Form3 | timer on"},
        {Act::Insert, "", "Form3 | timer on"},
        {Act::Poll, "", "Form5 Form3 | timer on"},
    }};

// Removing the medium in the middle of a visit hides every screen at the next tick.
const Scenario RemovedDuringVisit{
    "RemovedDuringVisit",
    nullptr,
    {
        {Act::Poll, "", "Form3 | timer on"},
        {Act::Insert, "", "Form3 | timer on"},
        {Act::Poll, "", "Form5 Form3 | timer on"},
        {Act::Accept, "", "Form1 Form3 | timer off"},
        {Act::Screen, "Edit", "Form2 Form1 Form3 | timer off"},
        {Act::Remove, "", "Form2 Form1 Form3 | timer off"},
        {Act::Poll, "", "Form3 | timer on"},
    }};

// Only ten drive roots reach the media catalogue: a medium on the eleventh is never seen.
const Scenario EleventhDriveIgnored{
    "EleventhDriveIgnored",
    TwelveDrives,
    {
        {Act::Poll, "", "Form3 | timer on"},
        {Act::Insert, "", "Form3 | timer on"},
        {Act::Poll, "", "Form3 | timer on"},
    },
    "d11"};

const Scenario TenthDriveSeen{
    "TenthDriveSeen",
    TwelveDrives,
    {
        {Act::Poll, "", "Form3 | timer on"},
        {Act::Insert, "", "Form3 | timer on"},
        {Act::Poll, "", "Form5 Form3 | timer on"},
    },
    "d10"};

} // namespace

INSTANTIATE_TEST_SUITE_P(Controller, ScreenFlow,
                         ::testing::Values(Visit, FinishWithoutEndPage, MediumPresentAtStart, RemovedDuringVisit,
                                           EleventhDriveIgnored, TenthDriveSeen),
                         [](const auto& row) { return row.param.Name; });
