#pragma once
// The one page the phone sees: HTML, style and script as shipped (built into the service),
// with the texts of the kiosk folder's settings, Russian unless the shop writes others.
#include <string>
#include <utility>
#include <vector>

class TPhonePage {
public:
    // The built-in texts, each replaced by [Phone][Text<Name>] where the store has it.
    static TPhonePage FromSettings();
    // The built-in texts only.
    TPhonePage();

    // The page served at Base ("/<token>"), its texts set into it.
    std::string Html(const std::string& Base) const;
    const std::string& Css() const;
    const std::string& Script() const;
    // The texts by name, in their order.
    const std::vector<std::pair<std::string, std::string>>& Texts() const { return FTexts; }

private:
    std::vector<std::pair<std::string, std::string>> FTexts;
};
