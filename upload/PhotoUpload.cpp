/*
 * Takes one photo from the request to its stored file. The constructor has the visit admit it and
 * opens a part file, Body checks the type and writes each chunk, and Finish gives the file its
 * final name and settles the photo as stored. A refusal on the way is kept in Refusal, after which
 * further data is dropped.
 */
#include "upload/PhotoUpload.h"

#include "upload/PhotoType.h"
#include "upload/SafeName.h"
#include "upload/UploadService.h"

#include <algorithm>

TPhotoUpload::TPhotoUpload(TPhoneVisit& visit, const THttpRequest& request, const std::string& token)
    : Visit(visit), Name(request.Name), Peer(request.Peer), Length(request.ContentLength)
{
    Refusal = Visit.Admit(token, PhoneOf(request), Length, Index);
    Admitted = Refusal == TRefusal::None;
    if (!Admitted)
        UploadJournal("phone " + Peer + ": photo refused (" + RefusalCode(Refusal) + "), visit " + token.substr(0, 8));
    else
        Open();
}

TPhotoUpload::~TPhotoUpload()
{
    // Refuse leaves Admitted set, so the place is returned here, once; Finish clears it after
    // settling, or the photo would be settled twice.
    if (Admitted)
        Visit.Settle(Length, false);
}

bool TPhotoUpload::AnswerBeforeBody() const
{
    return Refusal == TRefusal::Length || Refusal == TRefusal::Size || Refusal == TRefusal::Old;
}

void TPhotoUpload::Body(const char* data, std::size_t size)
{
    if (Refusal != TRefusal::None)
        return;
    // The head may come in pieces: chunks of 5 and 20 bytes give it 5 and then 7. The type is
    // judged when it reaches 12.
    if (Head.size() < PhotoTypeBytes) {
        const std::size_t take = std::min(size, PhotoTypeBytes - Head.size());
        Head.append(data, take);
        if (Head.size() == PhotoTypeBytes && (Ending = PhotoEnding(Head)).empty())
            return Refuse(TRefusal::Type);
    }
    if (!File.Write(data, size))
        Refuse(TRefusal::Disk);
}

THttpResponse TPhotoUpload::Finish()
{
    // A body of fewer than 12 bytes ends without its type having been judged.
    if (Refusal == TRefusal::None && Ending.empty())
        Refuse(TRefusal::Type);
    if (Refusal != TRefusal::None)
        return Result(Refusal);
    const std::string stored = SpoolName(Index, Name, Ending);
    if (!File.Commit(Folder + stored)) {
        Refuse(TRefusal::Failed);
        return Result(Refusal);
    }
    Visit.Settle(Length, true);
    Admitted = false;
    // The name goes into the JSON unescaped, as a stored name holds no quote, backslash or ASCII
    // control character.
    return Result(TRefusal::None, ",\"name\":\"" + stored + "\"");
}

void TPhotoUpload::Aborted()
{
    if (Refusal == TRefusal::None)
        UploadJournal("phone " + Peer + ": photo " + std::to_string(Index) + " broken off");
}

void TPhotoUpload::Open()
{
    Folder = Visit.SpoolFolder();
    if (Folder.empty() || !File.Create(Folder + ".part-" + std::to_string(Index)))
        Refuse(TRefusal::Failed);
}

void TPhotoUpload::Refuse(TRefusal refusal)
{
    Refusal = refusal;
    File.Discard();
    UploadJournal("phone " + Peer + ": photo " + std::to_string(Index) + " refused (" + RefusalCode(refusal) + ")");
}
