#include "SkinTestSupport.h"

#include "skin/ThemeElements.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

using namespace varnel::skin;

namespace {

// At a device pixel ratio of 2 the window is drawn from the double-size art,
// not from the normal pictures enlarged. The ratio is fixed when an
// application starts, so the gallery runs in a process of its own.
TEST(PixelRatio, TwiceTheRatioDrawsTheDoubleSizeArt) {
    const QString gallery = QStringLiteral(VARNEL_BINARY_DIR "/src/app/gallery");
    if (!QFileInfo(gallery).isExecutable()) {
        GTEST_SKIP() << "gallery not built";
    }
    QTemporaryDir dir;
    const QString png = dir.filePath("xp.png");
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QT_SCALE_FACTOR", "2");
    process.setProcessEnvironment(env);
    process.start(gallery, {"--ui-style", "WinXP", "--screenshot", png});
    ASSERT_TRUE(process.waitForFinished(60000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const QImage image = QImage(png).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(image.size(), QSize(840, 600));

    // The close button: frame at x 3, bar 414 wide, offset -2, 21-pixel frames, top 5.
    QImage close;
    LoadThemeFrame(TkalUIStyle::WinXP, element::TitleBarButtonImage, &close, 16, 18, 2);
    close = close.convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(close.size(), QSize(42, 42));
    const QPoint at = 2 * QPoint(3 + 414 - 2 + 1 - 22, 5);
    int opaque = 0;
    int same = 0;
    for (int y = 0; y < 42; ++y) {
        for (int x = 0; x < 42; ++x) {
            if (qAlpha(close.pixel(x, y)) == 255) {
                ++opaque;
                same += image.pixel(at.x() + x, at.y() + y) == close.pixel(x, y);
            }
        }
    }
    EXPECT_GT(opaque, 42 * 42 / 2);
    EXPECT_EQ(same, opaque);
}

}  // namespace
