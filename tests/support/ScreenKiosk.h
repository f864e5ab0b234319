#pragma once
// A fixture for screen tests: the real kiosk objects and forms on a kiosk folder of the
// test's own, under the offscreen platform. Errors shown by the dispatcher are recorded.
#include "support/OffscreenApplication.h"
#include "support/KioskFolder.h"

#include "app/Orvanta.h"
#include "core/Parametry.h"
#include "media/Disk.h"
#include "order/Korzina.h"
#include "platform/toolkit/Application.h"
#include "screens/Client.h"
#include "screens/Edit.h"
#include "screens/CreateForms.h"
#include "screens/End.h"
#include "screens/Main.h"
#include "screens/Start.h"
#include "screens/Zakaz.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

class ScreenKiosk : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        StartOffscreenApplication(false);
    }

    void SetUp() override
    {
        OldDir = std::filesystem::current_path();
        std::filesystem::current_path(Folder.Path());
        Application->MessageHook = [this](const std::string& m) { Messages.push_back(m); };
    }

    void TearDown() override
    {
        DestroyKiosk();
        Application->MessageHook = nullptr;
        Application->CancelTerminate();
        std::filesystem::current_path(OldDir);
    }

    // Writes the folder and builds the singletons (not the forms), as start-up does.
    void CreateObjects()
    {
        Parametry = new TParametry(Folder.Write());
        Korzina = new TKorzina();
        Disk = new TDisk();
        Orvanta = new TOrvanta();
    }

    // Singletons, then the six forms in their start-up order.
    void CreateKiosk()
    {
        CreateObjects();
        CreateForms();
    }

    void DestroyKiosk()
    {
        delete Form6;
        delete Form5;
        delete Form4;
        delete Form2;
        delete Form1;
        delete Form3;
        Form1 = nullptr;
        Form2 = nullptr;
        Form3 = nullptr;
        Form4 = nullptr;
        Form5 = nullptr;
        Form6 = nullptr;
        delete Orvanta;
        delete Disk;
        delete Korzina;
        delete Parametry;
        Orvanta = nullptr;
        Disk = nullptr;
        Korzina = nullptr;
        Parametry = nullptr;
    }

    // A medium appears as a drive folder with a photo in it (the first drive: "card"). The
    // photo decodes, since the editor hides itself on one that does not.
    void InsertMedium(const std::string& drive = "card")
    {
        Folder.Dir.Write(drive + "/DCIM/photo1.bmp", KioskFolder::Bmp(8, 8, 0x336699));
    }
    void RemoveMedium(const std::string& drive = "card") { std::filesystem::remove_all(Folder / drive); }

    KioskFolder Folder;
    std::vector<std::string> Messages;

private:
    std::filesystem::path OldDir;
};
