// heic_page FILE...: one page of the photo browser as the kiosk loads it (the cells decode on
// all cores, each picture goes into its 180 x 120 box, which paints at once), then the process
// ends. Exits 0 when every file showed.
#include "platform/Application.h"
#include "platform/Forms.h"
#include "platform/Thumbnails.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::vector<std::string> files(argv + 1, argv + argc);
    TApplication app(argc, argv);
    app.ShowWindow(); // so that every Repaint really paints
    TForm form(1024, 753);
    std::vector<std::unique_ptr<TImage>> boxes;
    std::vector<TThumbnails::TCell> cells;
    for (std::size_t k = 0; k < files.size(); ++k) {
        auto box = std::make_unique<TImage>(&form);
        box->SetProportional(true);
        box->SetCenter(true);
        box->SetBounds(10 + int(k % 5) * 190, 10 + int(k / 5 % 4) * 140, 180, 120);
        box->Hide();
        cells.push_back({files[k], box.get()});
        boxes.push_back(std::move(box));
    }
    form.Show();
    std::size_t shown = 0;
    TThumbnails thumbnails;
    thumbnails.Load(cells, [&](std::size_t k, bool loaded) {
        if (loaded) {
            boxes[k]->Show();
            boxes[k]->Repaint();
            ++shown;
        }
        return true;
    });
    if (shown != files.size()) {
        std::fprintf(stderr, "heic_page: %zu of %zu pictures shown\n", shown, files.size());
        return 1;
    }
    return 0;
}
