#pragma once
// A customer visit up to a chosen screen: the kiosk built on its own folder, a card folder
// with the test's photos, the polls that find it, and key presses on the keypad.
#include "support/CameraJpeg.h"
#include "support/ScreenKiosk.h"

#include <QImage>

#include <filesystem>
#include <string>

class BrowserVisit : public ScreenKiosk {
protected:

    // Where a key's centre lies on the 265 x 345 keypad (3 columns of 88, 4 rows of 86
    // counted from the bottom).
    static int KeyX(int column) { return column * 88 + 44; }
    static int KeyY(int row) { return 345 - row * 86 - 43; }

    void Press(char key)
    {
        static const char* const rows[4] = {"C0K", "123", "456", "789"};
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c)
                if (rows[r][c] == key)
                    Form5->Image1MouseDown(TMouseButton::mbLeft, KeyX(c), KeyY(r));
    }

    void Type(const std::string& keys)
    {
        for (char key : keys)
            Press(key);
    }

    // Photos p00.jpg ... for the card, small real JPEGs.
    void WritePhotos(int count)
    {
        for (int k = 0; k < count; ++k) {
            std::string name = std::to_string(100 + k).substr(1);
            WriteCardFile("DCIM/p" + name + ".jpg", Photo());
        }
        if (count == 0)
            WriteCardFile("notes.txt", "no photos here");
    }

    // Files written before the visit starts wait beside the drive until the card goes in.
    void WriteCardFile(const std::string& name, const QByteArray& bytes)
    {
        Folder.Dir.Write((Orvanta ? "card/" : "staged/") + name, bytes.toStdString());
    }

    void InsertCard()
    {
        if (std::filesystem::exists(Folder / "staged"))
            std::filesystem::rename(Folder / "staged", Folder / "card");
        else
            WritePhotos(1);
    }

    static QByteArray Photo()
    {
        QImage image(240, 180, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        return CameraJpeg::Encode(image);
    }

    // Start-up, the first poll (no medium), the card, the poll that finds it.
    void UpToClientScreen()
    {
        CreateKiosk();
        Application->MainForm()->Show();
        Orvanta->FTimer->Tick();
        InsertCard();
        Orvanta->FTimer->Tick();
    }

    // ... and a client number accepted: the browser shows its first page.
    void UpToBrowser(const std::string& number = "77")
    {
        UpToClientScreen();
        Type(number + "K");
    }

    bool OnTop(const TForm* form) const { return Application->ActiveForm() == form; }
};
