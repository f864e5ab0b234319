// The editor on a stranger's card: a photo opens only if it decodes at its box size, only
// from the card itself (never through a link or a FIFO put there after the scan), by the
// name's own bytes; what it puts into the basket is the file it showed.
#include "VisitFixture.h"

#include "support/CameraJpeg.h"
#include "support/HostileJpeg.h"

#include <sys/stat.h>

namespace {

QByteArray Photo(QColor colour)
{
    QImage image(300, 200, QImage::Format_RGB32);
    image.fill(colour);
    return CameraJpeg::Make(image, 1, {160, 120});
}

class HostilePhoto : public VisitFixture {
protected:
    // Opens the editor on File as choosing it in the browser does; true when it stayed up.
    bool Opens(const std::string& File)
    {
        Form2->Show();
        Touch([&] { Form2->Open(File); });
        return Form2->Visible();
    }

    // Confirms two prints of the photo the editor shows.
    void Confirm()
    {
        Type("2");
        Touch([] { Form2->Image4Click(); });
    }
};

} // namespace

TEST_F(HostilePhoto, NameThatIsNotUtf8OpensAndItsBytesGoIntoTheOrder)
{
    StartVisit();
    const std::string photo = Folder.Dir.Write("card/\xff\xfe.jpg", Photo(Qt::darkCyan).toStdString());
    ASSERT_TRUE(Opens(photo));
    EXPECT_FALSE(Form2->Image1.Picture().Empty());
    Confirm();
    ASSERT_EQ(Korzina->ItemCount(), 1);
    EXPECT_EQ(TempDir::Read(NativePath(Korzina->ClientFolder() + "1_2_10x15.jpg")), TempDir::Read(photo));
}

TEST_F(HostilePhoto, HeaderThatReadsButPixelsThatDoNotDecodeIsRefused)
{
    StartVisit();
    // 65500 x 65500 claimed by a camera file with its small preview in front.
    const std::string photo = Folder.Dir.Write(
        "card/huge.jpg", HostileJpeg::WithFrameSize(Photo(Qt::darkCyan), 65500, 65500).toStdString());
    EXPECT_FALSE(Opens(photo));
    EXPECT_EQ(Korzina->ItemCount(), 0);
    EXPECT_TRUE(Messages.empty());
}

TEST_F(HostilePhoto, PhotoSwappedAfterTheScanForALinkOrAFifoIsNotOpened)
{
    StartVisit({"a.jpg", "b.jpg"});
    // A previous customer's photo in the order root.
    const std::string previous = Folder.Dir.Write("Orders/4710/1_1_10x15.jpg", Photo(Qt::red).toStdString());
    const std::string a = Folder / "card/a.jpg", b = Folder / "card/b.jpg";
    std::filesystem::remove(a);
    std::filesystem::create_symlink(previous, a);
    std::filesystem::remove(b);
    ASSERT_EQ(::mkfifo(b.c_str(), 0644), 0);

    EXPECT_FALSE(Opens(a));
    EXPECT_FALSE(Opens(b)) << "and it did not wait for a writer";
    EXPECT_EQ(Korzina->ItemCount(), 0);
}

TEST_F(HostilePhoto, PhotoMissingOnlyItsEndMarkerOpensAndIsOrderedAsItIs)
{
    StartVisit();
    const std::string photo = Folder.Dir.Write("card/noend.jpg", Photo(Qt::darkCyan).chopped(2).toStdString());
    ASSERT_TRUE(Opens(photo));
    Confirm();
    ASSERT_EQ(Korzina->ItemCount(), 1);
    EXPECT_EQ(TempDir::Read(NativePath(Korzina->ClientFolder() + "1_2_10x15.jpg")), TempDir::Read(photo));
}

TEST_F(HostilePhoto, PhotoCutShortInItsPictureDataIsRefused)
{
    StartVisit();
    const QByteArray whole = Photo(Qt::darkCyan);
    const std::string photo = Folder.Dir.Write("card/cut.jpg", whole.left(whole.size() * 3 / 4).toStdString());
    EXPECT_FALSE(Opens(photo));
    EXPECT_EQ(Korzina->ItemCount(), 0);
}
