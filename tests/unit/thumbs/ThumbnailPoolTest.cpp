// A page of cells decoded in parallel arrives in cell order, failures included, and
// stops where the screen says stop.
#include "platform/pictures/qt/ThumbnailPool.h"

#include "TestPictures.h"
#include "support/CameraJpeg.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

class Pool : public testing::Test {
protected:
    // Photos of different sizes so that they finish out of order; cell 3 is garbage.
    void SetUp() override
    {
        for (int k = 0; k < 12; ++k) {
            std::string name = std::to_string(k) + ".jpg";
            QByteArray bytes = k == BadCell ? QByteArray(500, 'x')
                             : CameraJpeg::Encode(TestPictures::Quadrants(2000 - 150 * k, 1500 - 100 * k));
            Cells.append({Dir.Write(name, bytes.toStdString()), QSize(180, 120), std::string()});
        }
    }

    static constexpr int BadCell = 3;
    TempDir Dir;
    QList<ThumbnailPool::Request> Cells;
    ThumbnailPool Loader{4};
};

} // namespace

TEST_F(Pool, DeliversEveryCellInOrderAndAFailedOneEmpty)
{
    std::vector<qsizetype> order;
    std::vector<bool> empty;
    Loader.Load(Cells, [&](qsizetype k, QImage&& image) {
        order.push_back(k);
        empty.push_back(image.isNull());
        return true;
    });
    ASSERT_EQ(order.size(), std::size_t(Cells.size()));
    for (std::size_t k = 0; k < order.size(); ++k) {
        EXPECT_EQ(order[k], qsizetype(k));
        EXPECT_EQ(empty[k], int(k) == BadCell) << k;
    }
}

TEST_F(Pool, StopsAtTheFirstFailureWhenTheScreenSaysSo)
{
    std::vector<qsizetype> order;
    Loader.Load(Cells, [&](qsizetype k, QImage&& image) {
        order.push_back(k);
        return !image.isNull();
    });
    EXPECT_EQ(order, (std::vector<qsizetype>{0, 1, 2, 3}));
    // The pool is ready for the next page.
    int delivered = 0;
    Loader.Load(Cells.mid(0, 2), [&](qsizetype, QImage&& image) { return ++delivered, !image.isNull(); });
    EXPECT_EQ(delivered, 2);
}

TEST_F(Pool, PassesOnAnErrorOfTheScreenAfterStoppingTheWorkers)
{
    EXPECT_THROW(Loader.Load(Cells, [](qsizetype k, QImage&&) -> bool {
        if (k == 1)
            throw std::runtime_error("paint failed");
        return true;
    }), std::runtime_error);
    int delivered = 0;
    Loader.Load(Cells, [&](qsizetype, QImage&&) { return ++delivered, true; });
    EXPECT_EQ(delivered, Cells.size());
}

TEST_F(Pool, EmptyPageDeliversNothing)
{
    Loader.Load({}, [](qsizetype, QImage&&) -> bool {
        ADD_FAILURE();
        return true;
    });
}
