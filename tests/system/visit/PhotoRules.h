#pragma once
// Which files of a card the kiosk catalogues, by its configuration: the name's last three
// characters lower-cased among [Disk] Ext, and more bytes than [Disk] FileMinSize.
#include "core/Parametry.h"
#include "platform/text/Convert.h"
#include "platform/text/Text.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

class PhotoRules {
public:
    explicit PhotoRules(TParametry& store)
    {
        for (std::string ext; !(ext = store.Lookup("[Disk][Ext]", true)).empty();)
            exts_.push_back(ext);
        minSize_ = static_cast<std::uintmax_t>(StrToInt(store.Lookup("[Disk][FileMinSize]", false)));
    }

    // True for a file the catalogue takes.
    bool IsPhoto(const std::string& name, std::uintmax_t size) const
    {
        std::string last3 = AnsiLowerCase(LastChars(name, 3));
        return size > minSize_ && std::find(exts_.begin(), exts_.end(), last3) != exts_.end();
    }

private:
    std::vector<std::string> exts_;
    std::uintmax_t minSize_ = 0;
};
