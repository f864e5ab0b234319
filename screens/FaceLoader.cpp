#include "screens/FaceLoader.h"

#include "platform/files/Files.h"
#include "screens/Skin.h"

#include <utility>

namespace {

// The file's bytes, or nothing when it cannot be read (the load then reports why).
std::string BytesOf(const std::string& path)
{
    try {
        return ReadFileBytes(path);
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace

bool TFaceLoader::Load(TImage& Image, const std::string& ImageDir, const std::string& Key)
{
    const std::string path = TSkin::PicturePath(ImageDir, Key);
    std::string bytes = BytesOf(path);
    if (!Showing(Image, path, bytes)) {
        try {
            Image.Picture().LoadFromFile(path);
        } catch (const std::exception&) {
            Shown.erase(&Image);
            if (FailingPaths.insert(path).second && !FirstFailure)
                FirstFailure = std::current_exception();
            return false;
        }
        Shown[&Image] = {path, std::move(bytes)};
    }
    FailingPaths.erase(path);
    return true;
}

bool TFaceLoader::Showing(const TImage& Image, const std::string& Path, const std::string& Bytes) const
{
    const auto shown = Shown.find(&Image);
    // Another load into the box (the screen's own, at creation) replaces what this one put there.
    return !Bytes.empty() && shown != Shown.end() && shown->second.Path == Path && shown->second.Bytes == Bytes
           && Image.Picture().FileName() == Path;
}

void TFaceLoader::RaiseFirstFailure()
{
    if (!FirstFailure)
        return;
    std::exception_ptr failure = std::exchange(FirstFailure, nullptr);
    std::rethrow_exception(failure);
}
