#pragma once
// One photo received as it arrives: admitted by the visit's limits, typed by its first bytes,
// written beside its final name and named only once whole. A refused photo is read to its end
// and dropped, so the phone's browser gets the answer rather than a broken connection.
#include "platform/files/PhoneFiles.h"
#include "platform/http/HttpServer.h"
#include "upload/PhoneVisit.h"

#include <cstdint>
#include <string>

class TPhotoUpload : public THttpExchange {
public:
    TPhotoUpload(TPhoneVisit& Visit, const THttpRequest& Request, const std::string& Token);
    // A photo given up frees its place in the visit.
    ~TPhotoUpload() override;

    // The size is known from the start: a photo too large is not read at all.
    bool AnswerBeforeBody() const override;
    void Body(const char* Data, std::size_t Size) override;
    THttpResponse Finish() override;
    void Aborted() override;

private:
    void Open();
    void Refuse(TRefusal Refusal);

    TPhoneVisit& Visit;
    std::string Name, Peer, Folder, Head, Ending;
    std::int64_t Length;
    int Index = 0;
    TRefusal Refusal = TRefusal::None;
    bool Admitted = false;
    TUploadFile File;
};
