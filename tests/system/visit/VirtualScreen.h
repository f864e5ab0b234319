#pragma once
// An Xvfb screen (1024 x 768 unless asked otherwise): real clicks through xdotool and
// screenshots through ImageMagick.
#include "Process.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <cstdio>
#include <string>

class VirtualScreen {
public:
    // Starts the server on a free display; Display() is empty when it did not come up. A
    // server that announced its number but takes no client (seen under heavy load, when
    // two servers race for one number) is replaced by a new one.
    explicit VirtualScreen(const std::string& log, int width = 1024, int height = 768)
    {
        const std::string size = std::to_string(width) + "x" + std::to_string(height) + "x24";
        for (int attempt = 0; attempt < 3 && display_.empty(); ++attempt) {
            StartServer(size, log);
            if (!display_.empty() && !Run("xdotool getdisplaygeometry")) {
                server_.Stop();
                display_.clear();
            }
        }
    }

    const std::string& Display() const { return display_; }
    std::string Env() const { return "DISPLAY=" + display_; }

    // A press and release at a screen position.
    bool Click(int x, int y) const
    {
        return Run("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
    }

    // The whole screen as it is now; saved to path as well when one is given.
    QImage Shot(const std::string& path) const
    {
        if (!Run("import -window root 'png:" + path + "'"))
            return {};
        return QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32);
    }

private:
    void StartServer(const std::string& size, const std::string& log)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        server_.Start({"/usr/bin/Xvfb", "-displayfd", "3", "-screen", "0", size, "-nolisten", "tcp"}, "",
                      {}, log, fds[1]);
        ::close(fds[1]);
        char number[16] = {};
        ssize_t n = ::read(fds[0], number, sizeof number - 1);
        ::close(fds[0]);
        std::string text(number, n > 0 ? static_cast<std::size_t>(n) : 0);
        text = text.substr(0, text.find('\n'));
        if (!text.empty())
            display_ = ":" + text;
    }

    bool Run(const std::string& command) const
    {
        std::string line = "DISPLAY=" + display_ + " " + command + " >/dev/null 2>&1";
        return std::system(line.c_str()) == 0;
    }

    Process server_;
    std::string display_;
};
