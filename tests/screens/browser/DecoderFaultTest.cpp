// A decoder process that fails on a picture, through the real browser and editor: one that
// crashes, one killed mid-decode, one that hangs past its deadline, one that tries to open a
// file, one that runs out of its memory. Each time the kiosk stays up, the good photos of the
// same page show, the picture's cell stays empty (the editor will not open it), the journal
// names the file and the reason, the kiosk and its decoders stay within bounded memory, and
// the order folder is untouched. The faults are the decoder's test-only ones, switched on by
// this test's environment and triggered by a file that names one.
#include "BrowserVisit.h"

#include "support/CaseName.h"

#include "platform/pictures/qt/DecoderPool.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

const bool FaultsOn = [] { return ::setenv("KIOSK_DECODER_TEST_FAULTS", "1", 1) == 0; }();

// A photo whose comment names a fault; the decoder acts it out before it decodes.
QByteArray FaultyPhoto(const std::string& fault)
{
    QImage image(240, 180, QImage::Format_RGB32);
    image.fill(Qt::darkRed);
    QByteArray jpeg = CameraJpeg::Encode(image);
    const QByteArray text = QByteArray::fromStdString("decoder-test-fault:" + fault + " ");
    QByteArray comment("\xFF\xFE", 2);
    comment.append(char((text.size() + 2) >> 8)).append(char((text.size() + 2) & 0xFF)).append(text);
    return jpeg.insert(2, comment);
}

// A /proc status field in bytes.
std::int64_t StatusBytes(const std::string& pid, const std::string& field)
{
    std::ifstream status("/proc/" + pid + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0)
            return std::stoll(line.substr(field.size() + 1)) * 1024;
    return 0;
}

// What the kiosk and its decoders hold resident together.
std::int64_t ResidentOfKioskAndDecoders()
{
    std::int64_t bytes = StatusBytes("self", "VmRSS");
    for (pid_t pid : DecoderPool::Instance().Pids())
        bytes += StatusBytes(std::to_string(pid), "VmRSS");
    return bytes;
}

bool Filtered(pid_t pid);

// True when every decoder runs under a system-call filter (a replacement just started raises
// it once its decoders are loaded, before it reads a request).
bool DecodersFiltered()
{
    for (int tries = 0; tries < 100; ++tries) {
        const std::vector<pid_t> pids = DecoderPool::Instance().Pids();
        if (!pids.empty() && std::all_of(pids.begin(), pids.end(), Filtered))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

bool Filtered(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Seccomp:", 0) == 0)
            return line.find('2') != std::string::npos;
    return false;
}

struct FaultCase {
    const char* Name;
    std::string Fault;
    const char* Reason; // in the journal line
};

class DecoderFault : public BrowserVisit, public testing::WithParamInterface<FaultCase> {
protected:
    // The captions of the cells that show a photo, sorted (the card lists in its own order).
    std::string ShownCaptions() const
    {
        std::vector<std::string> shown;
        for (std::size_t k = 0; k < Form1->Grid.Cells.size(); ++k)
            if (TGrid::PhotoShown(*Form1->Grid.Cells[k]) && Form1->Grid.Cells[k]->Visible())
                shown.push_back(Form1->Grid.Captions[k]->Caption());
        std::sort(shown.begin(), shown.end());
        std::string text;
        for (const std::string& caption : shown)
            text += caption + " ";
        return text;
    }

    std::string Fault() const
    {
        const std::string fault = GetParam().Fault;
        return fault == "open:" ? fault + (Folder / "outside.jpg") : fault;
    }
};

const FaultCase Cases[] = {
    {"Crash", "crash", "the decoder crashed (SIGSEGV)"},
    {"KilledMidDecode", "kill", "the decoder was killed (SIGKILL)"},
    {"HangsPastItsDeadline", "hang", "it took longer than 5 s; the decoder was killed (SIGKILL)"},
    {"OpensAFile", "open:", "it may not open a file: Permission denied"},
    {"RunsOutOfMemory", "memory", "it passed the decoder's memory limit"},
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Faults, DecoderFault, testing::ValuesIn(Cases),
                         [](const auto& c) { return CaseName(c.param.Name); });

TEST_P(DecoderFault, LeavesItsCellEmptyAndEverythingElseAsItWas)
{
    ASSERT_TRUE(FaultsOn);
    // The file the open fault reaches for decodes well: were it opened, the cell would show.
    Folder.Dir.Write("outside.jpg", Photo().toStdString());
    WriteCardFile("DCIM/p00.jpg", Photo());
    WriteCardFile("DCIM/p01.jpg", FaultyPhoto(Fault()));
    WriteCardFile("DCIM/p02.jpg", Photo());
    testing::internal::CaptureStderr();
    UpToBrowser();
    const std::string journal = testing::internal::GetCapturedStderr();

    EXPECT_TRUE(OnTop(Form1));
    EXPECT_EQ(ShownCaptions(), "p00.jpg p02.jpg ");
    EXPECT_NE(journal.find("p01.jpg\" not shown: " + std::string(GetParam().Reason)), std::string::npos) << journal;
    EXPECT_LT(ResidentOfKioskAndDecoders(), std::int64_t(1) << 30);
    EXPECT_TRUE(DecodersFiltered());

    // The editor will not open the picture either, and the next photo still opens.
    Form2->Show();
    Application->Dispatch([&] { Form2->Open(Folder / "card/DCIM/p01.jpg"); });
    EXPECT_FALSE(Form2->Visible());
    Form2->Show();
    Application->Dispatch([&] { Form2->Open(Folder / "card/DCIM/p02.jpg"); });
    EXPECT_TRUE(Form2->Visible());
    Form2->Hide();

    std::vector<std::string> order;
    for (const auto& entry : std::filesystem::directory_iterator(Folder / "Orders/77"))
        order.push_back(entry.path().filename().string());
    EXPECT_EQ(order, std::vector<std::string>{"Order.txt"});
    EXPECT_EQ(TempDir::Read(Folder / "Orders/77/Order.txt").substr(0, 1), "0");
}

namespace {

class PageLoad : public BrowserVisit {};

} // namespace

TEST_F(PageLoad, TapOnAShownPhotoIsAnsweredWhileALaterCellStillDecodes)
{
    ASSERT_TRUE(FaultsOn);
    for (int k = 0; k < 3; ++k)
        WriteCardFile("DCIM/p0" + std::to_string(k) + ".jpg", Photo());
    // The second photo in the card's listing hangs its decoder until the deadline.
    std::vector<std::string> listed;
    for (const auto& entry : std::filesystem::directory_iterator(Folder / "staged/DCIM"))
        listed.push_back(entry.path().filename().string());
    WriteCardFile("DCIM/" + listed[1], FaultyPhoto("hang"));
    UpToClientScreen();

    bool editorUp = false;
    bool laterCellShown = true;
    QTimer::singleShot(300, [&] {
        const TImage& first = *Form1->Grid.Cells[0];
        Application->Dispatch([&] {
            Form1->FormMouseUp(TMouseButton::mbLeft, first.Left() + first.Width() / 2, first.Top() + first.Height() / 2);
        });
        editorUp = Form2->Visible();
        laterCellShown = TGrid::PhotoShown(*Form1->Grid.Cells[2]);
    });
    Type("77K");

    EXPECT_TRUE(editorUp) << "the tap opened the editor";
    EXPECT_FALSE(laterCellShown) << "while the page still loaded";
    EXPECT_TRUE(TGrid::PhotoShown(*Form1->Grid.Cells[2])) << "the page went on to its end";
    EXPECT_FALSE(TGrid::PhotoShown(*Form1->Grid.Cells[1]));
    EXPECT_TRUE(Form2->Visible());
}

TEST_F(PageLoad, NextPageTappedWhileAPageLoadsReplacesIt)
{
    ASSERT_TRUE(FaultsOn);
    for (int k = 0; k < 21; ++k)
        WriteCardFile("DCIM/p" + std::to_string(100 + k).substr(1) + ".jpg", Photo());
    // The second photo in the card's listing hangs its decoder until the deadline.
    std::vector<std::string> listed;
    for (const auto& entry : std::filesystem::directory_iterator(Folder / "staged/DCIM"))
        listed.push_back(entry.path().filename().string());
    WriteCardFile("DCIM/" + listed[1], FaultyPhoto("hang"));
    UpToClientScreen();

    bool firstPageStillLoading = false;
    QTimer::singleShot(300, [&] {
        firstPageStillLoading = !TGrid::PhotoShown(*Form1->Grid.Cells[2]);
        Application->Dispatch([] { Form1->Image1Click(); });
    });
    Type("77K");

    EXPECT_TRUE(firstPageStillLoading);
    EXPECT_TRUE(OnTop(Form1));
    // The second page holds the one photo past the first twenty, and nothing of the first.
    EXPECT_EQ(Form1->PageOffset, Form1->Grid.CellCount);
    EXPECT_TRUE(TGrid::PhotoShown(*Form1->Grid.Cells[0]));
    EXPECT_EQ(Form1->Grid.Captions[0]->Caption(), listed[20]);
    for (std::size_t k = 1; k < Form1->Grid.Cells.size(); ++k)
        EXPECT_FALSE(TGrid::PhotoShown(*Form1->Grid.Cells[k])) << k;
}

TEST_F(PageLoad, DecodersKilledWhileIdleAreReplacedBeforeThePictureIsTheirs)
{
    WritePhotos(3);
    UpToBrowser();
    ASSERT_EQ(std::count_if(Form1->Grid.Cells.begin(), Form1->Grid.Cells.end(),
                            [](const auto& cell) { return TGrid::PhotoShown(*cell); }),
              3);
    // Every decoder killed from outside between two pages, as the system's memory killer might.
    for (pid_t pid : DecoderPool::Instance().Pids())
        ::kill(pid, SIGKILL);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Application->Dispatch([] { Form1->Opn(); });
    EXPECT_EQ(std::count_if(Form1->Grid.Cells.begin(), Form1->Grid.Cells.end(),
                            [](const auto& cell) { return TGrid::PhotoShown(*cell); }),
              3);
}
