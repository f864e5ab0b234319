#pragma once
// A picture: its source file's bytes, its size after the orientation tag, and decoding for
// display at the size of the box that shows it, under an allocation limit.
#include <functional>
#include <memory>
#include <string>

class TPicture {
public:
    TPicture();
    ~TPicture();
    TPicture(const TPicture&) = delete;
    TPicture& operator=(const TPicture&) = delete;

    // Loads one of the kiosk's own pictures (its skin) from a kiosk path; the decoder follows
    // the extension. Raises EInvalidGraphic "Unknown picture file extension (.ext)" for an
    // extension no decoder takes, EFOpenError for a file that cannot be read and
    // EInvalidGraphic naming the file when it does not decode.
    void LoadFromFile(const std::string& FileName);
    // Loads a stranger's picture: a file that may lie on a medium whose root folder is Root
    // (below Root it is opened the way the scan walked the medium, see TMediumFile), or a copy
    // of one in the order folder. Its bytes are decoded only in the decoder processes, and a
    // picture that does not decode there gets a line in the journal. Raises as LoadFromFile.
    void LoadFromMedium(const std::string& Root, const std::string& FileName);
    // Writes the source file's bytes to a kiosk path under a temporary name, then renames it.
    void SaveToFile(const std::string& FileName) const;
    // Writes the whole picture, upright, as a high-quality JPEG to a kiosk path under a
    // temporary name, then renames it. Raises EInvalidGraphic when the picture does not decode.
    void SaveAsJpeg(const std::string& FileName) const;
    // True for a kiosk path whose extension names a HEIF picture (HEIF, HEIC, AVIF).
    static bool IsHeif(const std::string& FileName);
    // Drops the picture.
    void Clear();

    // Size in pixels with the orientation tag applied; 0 when empty.
    int Width() const;
    int Height() const;
    bool Empty() const;
    // The file loaded last, as given.
    const std::string& FileName() const;

    // Called after every change; the box that shows the picture repaints.
    std::function<void()> OnChange;

    struct Impl;
    // The decoded side, for platform/qt only.
    Impl& Internal() const { return *d; }

private:
    std::unique_ptr<Impl> d;
};
