#include "screens/FaceLoader.h"

#include "screens/Skin.h"

#include <utility>

bool TFaceLoader::Load(TImage& Image, const std::string& ImageDir, const std::string& Key)
{
    const std::string path = TSkin::PicturePath(ImageDir, Key);
    try {
        Image.Picture().LoadFromFile(path);
    } catch (const std::exception&) {
        if (FailingPaths.insert(path).second && !FirstFailure)
            FirstFailure = std::current_exception();
        return false;
    }
    FailingPaths.erase(path);
    return true;
}

void TFaceLoader::RaiseFirstFailure()
{
    if (!FirstFailure)
        return;
    std::exception_ptr failure = std::exchange(FirstFailure, nullptr);
    std::rethrow_exception(failure);
}
