#pragma once
// The configuration store: Config.ini as a fixed table of normalised lines, and the one
// lookup cursor that every settings lookup of the program shares.
#include <array>
#include <cstdint>
#include <string>

class TParametry {
public:
    static constexpr int MaxLines = 300;
    static constexpr std::size_t MaxLineChars = 50;

    // Loads Config.ini from the executable's folder.
    TParametry();
    // Loads the given file; raises EFOpenError naming the path when it cannot be read.
    explicit TParametry(const std::string& path);

    // The next value of the key whose tag line is tagText, or "" when there is none.
    std::string Lookup(const std::string& tagText, bool stopAtEnd);

    std::array<std::string, MaxLines> Lines; // UTF-8, cut and trimmed
    std::int32_t LineCount = 0;

private:
    const std::string& LineAt(std::int32_t index) const;
    std::string FreshSearch(const std::string& tagText);

    std::string LastTag;
    std::int32_t Cursor = 0;
};

// The one store of the program, created first at start-up.
extern TParametry* Parametry;
