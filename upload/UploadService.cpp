/*
 * Answers the phone's requests over HTTP. Begin brings the visit up to date with the kiosk and
 * splits the path into token and rest, and Route picks the handler by method and rest. Answers
 * known at once are wrapped in TFixedAnswer, while a photo gets a TPhotoUpload that takes the body
 * as it arrives. The handlers share the one FVisit, whose state decides what is refused, and
 * Result turns that decision into a status and a JSON body.
 */
#include "upload/UploadService.h"

#include "platform/files/PhoneFiles.h"
#include "platform/system/Random.h"
#include "upload/PhotoUpload.h"

#include <iostream>

namespace {

// An answer known from the request alone; a body sent with it is never read.
class TFixedAnswer : public THttpExchange {
public:
    explicit TFixedAnswer(THttpResponse answer) : Response(std::move(answer)) {}
    bool AnswerBeforeBody() const override { return true; }
    void Body(const char*, std::size_t) override {}
    THttpResponse Finish() override { return Response; }

private:
    THttpResponse Response;
};

// Has no place for extra headers, so Page, which needs them, builds its response itself.
std::unique_ptr<THttpExchange> Fixed(int status, std::string type, std::string body)
{
    THttpResponse response;
    response.Status = status;
    response.ContentType = std::move(type);
    response.Body = std::move(body);
    return std::make_unique<TFixedAnswer>(std::move(response));
}

std::unique_ptr<THttpExchange> NotFound() { return Fixed(404, "text/plain; charset=utf-8", "Not found\n"); }


// The journal shows only the first eight of the token's 32 characters, since the whole token is
// what opens the visit's addresses.
std::string Short(const std::string& token) { return token.substr(0, 8); }

} // namespace

// std::endl flushes, so a line is out even if the service stops right after it.
void UploadJournal(const std::string& Line) { std::cerr << "kiosk-upload: " << Line << std::endl; }

THttpResponse Result(TRefusal Refusal, const std::string& More)
{
    THttpResponse response;
    response.Status = RefusalStatus(Refusal);
    response.ContentType = "application/json";
    // More is inserted as it stands, so it must start with a comma and be escaped already; a
    // stored photo gives {"result":"ok","name":"0007-label.jpg"}.
    response.Body = std::string("{\"result\":\"") + RefusalCode(Refusal) + "\"" + More + "}\n";
    return response;
}

// A cookie without the form of a token counts as none: Gate then refuses the phone as busy under
// the current token, and Page gives it a new cookie. The value Page makes must therefore pass
// IsToken, or the phone would get another on each load.
std::string PhoneOf(const THttpRequest& Request) { return IsToken(Request.Cookie) ? Request.Cookie : std::string(); }

TUploadService::TUploadService(const TPhoneSettings& Settings, const TUploadLimits& Limits, TPhonePage Page)
    : FVisit(Settings, Limits), FPage(std::move(Page))
{
}

std::unique_ptr<THttpExchange> TUploadService::Begin(const THttpRequest& Request)
{
    // Must come first: the kiosk may have changed its token since the last request, and the
    // handlers compare with what Follow has read.
    FVisit.Follow();
    // Every path is "/<token>" or "/<token>/<what>".
    const std::string& path = Request.Path;
    const std::string token = path.substr(1, 32);
    if (path.size() < 33 || path[0] != '/' || !IsToken(token))
        return NotFound();
    // A slash and 32 characters make 33, so the rest is empty for the page itself and "/photo" for
    // an upload.
    const std::string rest = path.substr(33);
    return Route(Request, token, rest);
}

std::unique_ptr<THttpExchange> TUploadService::Route(const THttpRequest& Request, const std::string& Token,
                                                     const std::string& Rest)
{
    // HEAD is routed like GET. A known path asked for with the wrong method falls through to the
    // 404 at the end.
    const bool get = Request.Method == "GET" || Request.Method == "HEAD";
    const bool post = Request.Method == "POST";
    if (get && (Rest.empty() || Rest == "/"))
        return Page(Request, Token);
    // The token is not compared with the kiosk's here or in Page, so an old address still loads;
    // /status then answers "old".
    if (get && (Rest == "/page.css" || Rest == "/page.js"))
        return Fixed(200, Rest == "/page.css" ? "text/css; charset=utf-8" : "text/javascript; charset=utf-8",
                     Rest == "/page.css" ? FPage.Css() : FPage.Script());
    if (get && Rest == "/status")
        return Status(Request, Token);
    if (post && Rest == "/photo")
        return Photo(Request, Token);
    if (post && Rest == "/send")
        return Send(Request, Token);
    if (post && Rest == "/withdraw")
        return Withdraw(Request, Token);
    return NotFound();
}

std::unique_ptr<THttpExchange> TUploadService::Page(const THttpRequest& Request, const std::string& Token)
{
    THttpResponse response;
    response.ContentType = "text/html; charset=utf-8";
    response.Body = FPage.Html("/" + Token);
    // Scripts and styles from the page's own address only, nothing inline but its texts.
    response.Headers.push_back({"Content-Security-Policy",
                                "default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; "
                                "img-src 'self' blob:; base-uri 'none'; form-action 'none'"});
    // The phone is told apart from others by a cookie of its own, made at its first visit.
    if (PhoneOf(Request).empty())
        response.Headers.push_back({"Set-Cookie", "phone=" + RandomHex(16) + "; Path=/; HttpOnly; SameSite=Strict"});
    return std::make_unique<TFixedAnswer>(std::move(response));
}

std::unique_ptr<THttpExchange> TUploadService::Status(const THttpRequest& Request, const std::string& Token)
{
    const std::string state = FVisit.State(Token, PhoneOf(Request));
    // Under "old" and "busy" the real count is held back, as it may belong to another phone.
    const std::string photos = state == "old" || state == "busy" ? "0" : std::to_string(FVisit.Photos());
    return Fixed(200, "application/json", "{\"state\":\"" + state + "\",\"photos\":" + photos + "}\n");
}

std::unique_ptr<THttpExchange> TUploadService::Photo(const THttpRequest& Request, const std::string& Token)
{
    // The constructor admits the photo, so its place is taken before the body arrives. The upload
    // keeps a reference to FVisit, which must outlive it.
    return std::make_unique<TPhotoUpload>(FVisit, Request, Token);
}

std::unique_ptr<THttpExchange> TUploadService::Send(const THttpRequest& Request, const std::string& Token)
{
    const TRefusal r = FVisit.Send(Token, PhoneOf(Request));
    // The conditional needs its parentheses, since + binds tighter. Twelve photos give "send 12
    // photos to the kiosk", and a refusal gives its code instead.
    UploadJournal("phone " + Request.Peer + ": send " + (r == TRefusal::None ? std::to_string(FVisit.Photos()) + " photos to the kiosk"
                                                                              : std::string("refused (") + RefusalCode(r) + ")") +
                  ", visit " + Short(Token));
    return std::make_unique<TFixedAnswer>(Result(r));
}

std::unique_ptr<THttpExchange> TUploadService::Withdraw(const THttpRequest& Request, const std::string& Token)
{
    // Another phone with the same token gets Busy, as only the one that sent the photos may take
    // them back.
    const TRefusal r = FVisit.Withdraw(Token, PhoneOf(Request));
    UploadJournal("phone " + Request.Peer + ": withdraw " + (r == TRefusal::None ? "done" : std::string("refused (") + RefusalCode(r) + ")") +
                  ", visit " + Short(Token));
    return std::make_unique<TFixedAnswer>(Result(r));
}
