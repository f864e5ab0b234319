#pragma once
// The media watcher and photo catalogue: polls the configured drive roots, walks an
// inserted medium and lists its photo files in walk order.
#include <cstdint>
#include <string>

class TDisk {
public:
    TDisk();
    // "Drv" and "Ext" fill the first free slot with a new value; "FileMinSize" sets the
    // minimum photo size (StrToInt). Any other name does nothing.
    void SetOption(const std::string& Name, const std::string& Value);
    // Notices a medium coming (and catalogues it) or going (and empties the catalogue).
    void Poll();
    // Walks Folder (a kiosk path ending in "\"), entering photos into the catalogue.
    void Scan(const std::string& Folder, bool TopLevel);
    bool IsMounted() const;
    // The index of the last catalogue entry; -1 for a medium without photos.
    std::int32_t LastIndex() const;
    // The catalogue entry at Index; "" from the count up to 999 999.
    std::string FileName(std::int32_t Index) const;
    // True once a scan has seen the exit-key file on a medium.
    bool ExitKeyFound() const;
};

// The one media catalogue of the program.
extern TDisk* Disk;
