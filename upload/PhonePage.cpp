/*
 * Builds what the phone's browser loads: an HTML page with its address and texts filled in, and a
 * style sheet and script passed on as they are. FromSettings starts from the built-in texts and
 * lets the shop's own replace them by name. Html then turns the list into JSON and puts it where
 * the page keeps a mark for it.
 */
#include "upload/PhonePage.h"

#include "core/ReadParam.h"
#include "upload/PageFiles.h"

#include <cstdio>

namespace {

// The page's texts; the shop may replace each with [Phone][Text<name>] (its lines joined).
const std::vector<std::pair<std::string, std::string>> DefaultTexts = {
    {"Title", "Фото с телефона на киоск"},
    {"Intro", "Выберите фото и отправьте их на киоск. Заказ вы оформите на экране киоска."},
    {"Pick", "Выбрать фото"},
    {"Send", "Отправить на киоск"},
    {"Waiting", "ждёт"},
    {"Done", "готово"},
    {"Total", "Всего"},
    {"Sent", "Фото на киоске. Продолжайте на экране киоска."},
    {"Withdraw", "Забрать фото с киоска"},
    {"Withdrawn", "Фото убраны с киоска."},
    {"Over", "Визит окончен, фото удалены с киоска. Спасибо!"},
    {"old", "Этот код уже не действует. Отсканируйте код на экране киоска ещё раз."},
    {"busy", "Киоск занят другим покупателем. Подождите и отсканируйте код на экране киоска."},
    {"type", "Это не фото JPEG, HEIC или PNG: не принято."},
    {"size", "Фото больше 50 МБ: не принято."},
    {"count", "За один раз можно отправить не больше 500 фото."},
    {"total", "За один раз можно отправить не больше 2 ГБ."},
    {"disk", "На киоске нет места. Обратитесь к сотруднику."},
    {"length", "Телефон не сообщил размер фото: не принято."},
    {"failed", "Не удалось. Попробуйте ещё раз."},
    {"empty", "Сначала выберите фото."},
    {"wait", "Подождите, пока загрузятся все фото."},
    {"network", "Нет связи с киоском. Проверьте Wi-Fi и попробуйте ещё раз."},
};

// The texts as a JSON object that may stand inside a script element.
std::string TextsJson(const std::vector<std::pair<std::string, std::string>>& texts)
{
    // The size tells whether a comma is due: before the first pair only the opening brace is
    // there.
    std::string json = "{";
    for (const auto& [name, text] : texts) {
        json += (json.size() > 1 ? ",\"" : "\"") + name + "\":\"";
        for (unsigned char c : text) {
            if (c == '"' || c == '\\' || c == '<' || c == '>' || c == '&' || c < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                json += escaped;
            } else {
                json += static_cast<char>(c);
            }
        }
        json += "\"";
    }
    return json + "}";
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += (text.empty() ? "" : " ") + line;
    return text;
}

} // namespace

TPhonePage::TPhonePage() : FTexts(DefaultTexts) {}

TPhonePage TPhonePage::FromSettings()
{
    TPhonePage page;
    for (auto& [name, text] : page.FTexts)
        if (std::string own = Joined(ReadParamList("Phone", "Text" + name, 10)); !own.empty())
            text = own;
    return page;
}

std::string TPhonePage::Html(const std::string& Base) const
{
    std::string html = PageHtml;
    // The search starts from the top after each replacement, so Base must not hold the mark itself
    // or the loop would not end. The texts go in later, so the same mark in a shop's text stays as
    // written.
    for (std::size_t at; (at = html.find("@BASE@")) != std::string::npos;)
        html.replace(at, 6, Base);
    const std::string mark = "@TEXTS@";
    // The page must hold this mark: without it find gives npos and replace throws
    // std::out_of_range.
    html.replace(html.find(mark), mark.size(), TextsJson(FTexts));
    return html;
}

const std::string& TPhonePage::Css() const
{
    // Made once at the first call and kept until the program ends, so the reference handed out
    // stays valid.
    static const std::string css = PageCss;
    return css;
}

const std::string& TPhonePage::Script() const
{
    static const std::string script = PageScript;
    return script;
}
