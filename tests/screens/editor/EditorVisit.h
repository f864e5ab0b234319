#pragma once
// A customer visit on the real kiosk: a medium with photos, a client's order folder, and
// helpers that drive the editor and the order review the way touches and ticks do.
#include "support/ScreenKiosk.h"

#include "platform/files/Paths.h"

#include <QColor>
#include <QImage>

#include <filesystem>
#include <functional>
#include <string>

class EditorVisit : public ScreenKiosk {
protected:
    static constexpr std::int32_t Client = 4711;

    // Builds the kiosk, inserts a medium holding Photos (names under card/) and opens the
    // client's order folder under Root (a folder below the kiosk folder).
    void StartVisit(const std::vector<std::string>& photos = {"IMG_0001.jpg"}, const std::string& root = "Orders")
    {
        CreateKiosk();
        Orvanta->FTimer->Tick(); // no medium: the start screen
        for (const std::string& name : photos)
            WritePhoto("card/" + name, 300, 200);
        Orvanta->FTimer->Tick(); // the medium is catalogued, the client number screen comes
        ASSERT_TRUE(Disk->IsMounted());
        Korzina->SetRoot(Folder / root);
        ASSERT_EQ(Korzina->CreateClientFolder(Client), Client);
        Form5->Hide();
    }

    // A real photo file of the given size: JPEG or PNG by its extension.
    std::string WritePhoto(const std::string& name, int width, int height)
    {
        const std::string path = Folder / name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(QColor(40, 120, 200));
        // By the last three letters, as the catalogue takes a photo: a name may have no proper extension.
        const QString format = QString::fromStdString(name.substr(name.size() - 3)).toUpper();
        EXPECT_TRUE(image.save(QString::fromStdString(path), format.toLatin1().constData())) << path;
        return path;
    }

    // Puts a photo of the medium into the basket as the editor would, copy included.
    std::string AddItem(std::int32_t copies, const std::string& format, float price = 5)
    {
        const std::string source = Disk->FileName(0);
        const std::string copy = Korzina->AddItem(source, copies, format, price);
        std::filesystem::copy_file(NativePath(source), NativePath(copy));
        return copy;
    }

    // Runs a handler through the dispatcher, as a touch does.
    static void Touch(const std::function<void()>& handler) { Application->Dispatch(handler); }

    // A press on the editor's keypad at the centre of column c, row r (rows from the bottom).
    static void Key(int c, int r)
    {
        const int w = Form2->Image2.Width() / 3;
        const int h = Form2->Image2.Height() / 4;
        Touch([&] { Form2->Image2MouseDown(TMouseButton::mbLeft, c * w + w / 2, Form2->Image2.Height() - r * h - h / 2); });
    }
    // Types the digits of Text on the keypad.
    static void Type(const std::string& text)
    {
        for (char ch : text) {
            const int digit = ch - '0';
            if (digit == 0)
                Key(1, 0);
            else
                Key((digit - 1) % 3, (digit - 1) / 3 + 1);
        }
    }

    static void Refresh() { Form2->Timer1.Tick(); }

    // The file name of the picture a box shows last loaded, without its folder.
    static std::string Face(const TImage& image) { return ExtractFileName(image.Picture().FileName()); }

    std::string OrderText() const { return TempDir::Read(NativePath(Korzina->OrderFolder + "\\Order.txt")); }
};
