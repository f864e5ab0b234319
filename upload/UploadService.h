#pragma once
// The upload service's answers: the one page (under the current token's path), the photo
// upload, "send", "withdraw" and the state the page asks for. Nothing else is served.
#include "platform/http/HttpServer.h"
#include "upload/PhoneVisit.h"
#include "upload/PhonePage.h"

#include <memory>
#include <string>

class TUploadService : public THttpHandler {
public:
    TUploadService(const TPhoneSettings& Settings, const TUploadLimits& Limits, TPhonePage Page);

    std::unique_ptr<THttpExchange> Begin(const THttpRequest& Request) override;

    TPhoneVisit& Visit() { return FVisit; }

private:
    std::unique_ptr<THttpExchange> Route(const THttpRequest& Request, const std::string& Token, const std::string& Rest);
    std::unique_ptr<THttpExchange> Page(const THttpRequest& Request, const std::string& Token);
    std::unique_ptr<THttpExchange> Status(const THttpRequest& Request, const std::string& Token);
    std::unique_ptr<THttpExchange> Photo(const THttpRequest& Request, const std::string& Token);
    std::unique_ptr<THttpExchange> Send(const THttpRequest& Request, const std::string& Token);
    std::unique_ptr<THttpExchange> Withdraw(const THttpRequest& Request, const std::string& Token);

    TPhoneVisit FVisit;
    TPhonePage FPage;
};

// One line in the operator's journal, naming the service.
void UploadJournal(const std::string& Line);
// The answer to an upload or a command: {"result": code, More...} with the refusal's status.
THttpResponse Result(TRefusal Refusal, const std::string& More = {});
// The phone a request comes from: its cookie, "" without a well-formed one.
std::string PhoneOf(const THttpRequest& Request);
