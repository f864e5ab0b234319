#pragma once
// A file server of the test's own, serving the order root, and what it really stores.
#include "SambaShare.h"
#include "ShareBasket.h"

#include "platform/text/Regional.h"
#include "platform/text/Text.h"
#include "support/CameraJpeg.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

class ShareFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const std::string missing = SambaShare::Missing(); !missing.empty())
            GTEST_SKIP() << missing;
        Regional().DecimalSeparator = '.';
        Server = std::make_unique<SambaShare>(KIOSK_SHARE_DIR "/" + std::to_string(::getpid()), KIOSK_SHARE_PORT);
        ASSERT_TRUE(Server->Start()) << Server->Log();
    }

    // A photo of its own: a small JPEG whose colour and size tell it apart, followed by
    // Padding bytes of noise (the picture keeps and writes the file's bytes as they are).
    std::string Photo(const std::string& name, int shade, std::size_t padding = 0) const
    {
        QImage image(40 + shade % 50, 30, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(shade * 37 % 360, 200, 200));
        QByteArray bytes = CameraJpeg::Encode(image);
        std::string noise(padding, '\0');
        for (std::size_t i = 0; i < padding; ++i)
            noise[i] = static_cast<char>((i * 2654435761u + static_cast<std::size_t>(shade)) >> 13);
        return dir_.Write(name, bytes.toStdString() + noise);
    }

    // This kiosk's three photos for ShareBasket::Fill, in a folder of their own.
    std::string KioskPhotos(const std::string& kiosk, int shade) const
    {
        for (int i = 1; i <= 3; ++i)
            Photo(kiosk + "/" + std::to_string(i) + ".jpg", shade + i, i == 3 ? 300000 : 0);
        return dir_ / kiosk;
    }

    // Every file of a folder as the server stores it, name to ShareBasket::Summary,
    // sub-folders included.
    std::map<std::string, std::string> Stored(const std::string& folder) const
    {
        std::map<std::string, std::string> files;
        const std::string top = Server->ServerPath() + "/" + folder;
        if (!std::filesystem::is_directory(top))
            return files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(top)) {
            if (!entry.is_regular_file())
                continue;
            const std::string name = std::filesystem::relative(entry.path(), top).string();
            files[name] = ShareBasket::Summary(name, TempDir::Read(entry.path().string()));
        }
        return files;
    }

    TempDir dir_;
    std::unique_ptr<SambaShare> Server;
};
