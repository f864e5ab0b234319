#pragma once
// A complete kiosk folder made by the test: Config.ini (code page 1251) with every key the
// forms read, and a picture for every picture key. Settings can be changed before writing.
#include "support/TempDir.h"

#include "platform/text/Text.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class KioskFolder {
public:
    KioskFolder() { SetDefaults(); }

    const std::string& Path() const { return Dir.Path(); }
    std::string operator/(const std::string& name) const { return Dir / name; }

    // Replaces the values of [Section][Key] (an empty list leaves the tag with no value).
    void Set(const std::string& section, const std::string& key, std::vector<std::string> values)
    {
        const std::string tag = "[" + section + "][" + key + "]";
        for (auto& entry : Settings)
            if (entry.first == tag) {
                entry.second = std::move(values);
                return;
            }
        Settings.emplace_back(tag, std::move(values));
    }
    // Drops [Section][Key] from the file.
    void Remove(const std::string& section, const std::string& key)
    {
        const std::string tag = "[" + section + "][" + key + "]";
        std::erase_if(Settings, [&](const auto& entry) { return entry.first == tag; });
    }

    // Leaves the picture file out of the folder.
    void DropPicture(const std::string& name)
    {
        std::erase_if(Pictures, [&](const auto& p) { return p.first == name; });
    }

    // Writes Config.ini and the pictures; returns the path of Config.ini.
    std::string Write() const
    {
        std::string text;
        for (const auto& [tag, values] : Settings) {
            text += tag + "\r\n";
            for (const std::string& v : values)
                text += v + "\r\n";
            text += "\r\n";
        }
        for (const auto& [name, colour] : Pictures)
            Dir.Write("Images/" + name, Bmp(8, 8, colour));
        return Dir.Write("Config.ini", Utf8ToCp1251(text));
    }

    // A 24-bit bitmap of one colour (0xRRGGBB).
    static std::string Bmp(int width, int height, std::uint32_t colour)
    {
        const int row = (width * 3 + 3) / 4 * 4;
        const std::uint32_t size = 54 + std::uint32_t(row * height);
        std::string b(size, '\0');
        auto put = [&](std::size_t at, std::uint32_t v, int n) {
            for (int i = 0; i < n; ++i)
                b[at + std::size_t(i)] = char((v >> (8 * i)) & 0xFF);
        };
        b[0] = 'B';
        b[1] = 'M';
        put(2, size, 4);
        put(10, 54, 4);
        put(14, 40, 4);
        put(18, std::uint32_t(width), 4);
        put(22, std::uint32_t(height), 4);
        put(26, 1, 2);
        put(28, 24, 2);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                put(54 + std::size_t(y * row + x * 3), colour & 0xFFFFFF, 3);
        return b;
    }

    TempDir Dir;
    std::vector<std::pair<std::string, std::vector<std::string>>> Settings;
    std::vector<std::pair<std::string, std::uint32_t>> Pictures;

private:
    void SetDefaults()
    {
        Set("Disk", "Drv", {Dir / "card/"});
        Set("Disk", "Ext", {"jpg", "bmp"});
        Set("Disk", "FileMinSize", {"0"});
        Set("Orvanta", "flDir", {});
        Set("Orvanta", "Ticket", {});
        Set("Orvanta", "ExitKey", {"exit.key"});
        Set("Orvanta", "EndPage", {"Yes"});
        Set("Orvanta", "Format", {"10x15", "15x21", "20x30", "25x38"});
        Set("Orvanta", "PriceDef", {"10x15"});
        Set("Orvanta", "Price10x15", {"5"});
        Set("Orvanta", "Price15x21", {"12.5"});
        Set("Orvanta", "Price20x30", {"20"});
        Set("Orvanta", "Price25x38", {"30"});
        Set("Orvanta", "Image", {"\\Images\\"});
        Set("Korzina", "Dir", {"\\Orders"});
        Set("Main", "FotoSize", {"180"});
        Set("Main", "FotoDist", {"10"});
        Set("Edit", "FotoSize", {"600"});
        Set("Zakaz", "FotoSize", {"180"});
        Set("Zakaz", "FotoDist", {"10"});
        Set("Start", "Timer", {});
        Set("Start", "URL", {});
        Set("Start", "AutoRun", {});
        const std::vector<std::pair<std::string, std::uint32_t>> keys = {
            {"NumKey", 0x808080},  {"TabOrder", 0xC0C0C0}, {"Right", 0x00FF00},  {"Left", 0x00C000},
            {"MyAlbum", 0xFFFF00}, {"TabSumm", 0xE0E0E0},  {"InAlbum", 0x0000FF}, {"Delete", 0xFF0000},
            {"Cancel", 0x800000},  {"TabCount", 0xD0D0D0}, {"TabFormat", 0xB0B0B0}, {"CheckYes", 0x008000},
            {"CheckNo", 0x404040}, {"Apply", 0x00FFFF},   {"Finish", 0xFF00FF},  {"10x15", 0x100000},
            {"15x21", 0x200000},   {"20x30", 0x300000},   {"25x38", 0x400000}};
        for (const auto& [key, colour] : keys) {
            Set("Image", key, {key + ".bmp"});
            Pictures.emplace_back(key + ".bmp", colour);
        }
        for (const char* key : {"Client1.1", "Client1.2", "Main1.1", "Main1.2", "Edit1", "Edit2", "Edit3", "Order1.1",
                                "Order1.2", "End1.1", "End2.1", "End3.1"})
            Set("Message", key, {std::string("Текст ") + key});
    }
};
