// The window's display: its order rules, and that the view shows the surface
// with each row doubled, the picture fitted and centred on black.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>

#include "frontend/platform/display_i_qt.h"

namespace {

constexpr int surface_width = 602;
constexpr int surface_height = 240;

// Draws a picture in which every pixel differs from its neighbours.
void draw_pattern(display& d) {
    uint16_t* pixels = nullptr;
    long pitch = 0;
    // A failed ASSERT returns from this helper only; the calling test goes on.
    ASSERT_EQ(d.lock(&pixels, &pitch), nullptr);
    // The pitch is in bytes, so half of it is the step between rows in 16-bit pixels: 1204 / 2 =
    // 602. The values wrap at 16 bits. A step right changes the pixel by 37 and flips the top bit,
    // a step down changes it by 1001, so a shifted or swapped row shows up.
    for (int y = 0; y < surface_height; y++)
        for (int x = 0; x < surface_width; x++)
            pixels[y * pitch / 2 + x] = uint16_t(x * 37 + y * 1001 + (x & 1) * 0x8000);
    ASSERT_EQ(d.unlock(), nullptr);
}

// Compares a picture of the view with the surface placed at `at`, each
// surface row shown twice, and black around it.
void expect_shows(const QImage& shot, const QImage& surface, QRect at) {
    // Both pictures are brought to one format, so that 5-6-5 pixels and those of the screen can be
    // compared exactly.
    QImage got = shot.convertToFormat(QImage::Format_RGB32);
    QImage want = surface.convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(at.size(), QSize(surface_width, surface_height * 2));
    int wrong = 0;
    for (int y = 0; y < got.height(); y++)
        for (int x = 0; x < got.width(); x++) {
            // Halving y shows each surface row twice: with the picture at y 60, view rows 60 and
            // 61 both expect surface row 0.
            QRgb expected =
                at.contains(x, y) ? want.pixel(x - at.x(), (y - at.y()) / 2) : qRgb(0, 0, 0);
            // Only the first five differences are printed, but the count runs on for the check at
            // the end.
            if (got.pixel(x, y) != expected && wrong++ < 5)
                ADD_FAILURE() << "at " << x << "," << y << ": " << std::hex << got.pixel(x, y)
                              << " for " << expected;
        }
    EXPECT_EQ(wrong, 0);
}

} // namespace

TEST(DisplayQt, OrderRules) {
    game_view_qt view;
    display_i_qt d(&view);
    uint16_t* pixels = nullptr;
    long pitch = 0;
    // Errors are returned as texts and nullptr means success. Before open there is no surface, so
    // all four calls must refuse.
    EXPECT_STREQ(d.lock(&pixels, &pitch), err_no_surface_lock);
    EXPECT_STREQ(d.unlock(), err_no_surface_unlock);
    EXPECT_STREQ(d.present(true), err_no_framebuffer);
    EXPECT_STREQ(d.repaint(), err_no_framebuffer);

    ASSERT_EQ(d.open(surface_width, surface_height), nullptr);
    // The second open is refused without harm to the first: the lock that follows still works.
    EXPECT_STREQ(d.open(surface_width, surface_height), err_display_open);
    ASSERT_EQ(d.lock(&pixels, &pitch), nullptr);
    // The surface is the image: 5-6-5 rows, 1204 bytes apart.
    EXPECT_EQ(d.image().format(), QImage::Format_RGB16);
    EXPECT_EQ(d.image().size(), QSize(surface_width, surface_height));
    // What is drawn through the lock lands in the image itself, with no copy. constBits is used
    // because it never detaches a shared image, which would give another address.
    EXPECT_EQ(static_cast<const void*>(pixels), static_cast<const void*>(d.image().constBits()));
    // 602 pixels of two bytes, already a multiple of four, so the rows have no padding.
    EXPECT_EQ(pitch, 1204);
    EXPECT_STREQ(d.present(false), err_framebuffer_locked);
    EXPECT_STREQ(d.repaint(), err_framebuffer_locked);
    ASSERT_EQ(d.unlock(), nullptr);
    EXPECT_EQ(d.present(true), nullptr);
}

TEST(DisplayQt, PresentPaintsTheViewAtOnce) {
    game_view_qt view;
    EXPECT_EQ(view.sizeHint(), QSize(602, 480));
    view.resize(view.sizeHint());
    display_i_qt d(&view);
    ASSERT_EQ(d.open(surface_width, surface_height), nullptr);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    draw_pattern(d);
    // No events run between present and the look at the window's contents.
    ASSERT_EQ(d.present(true), nullptr);
    QImage shot = view.screen()->grabWindow(view.winId()).toImage();
    ASSERT_EQ(shot.size(), QSize(602, 480));
    expect_shows(shot, d.image(), QRect(0, 0, 602, 480));

    ASSERT_EQ(d.clear(), nullptr);
    ASSERT_EQ(d.present(false), nullptr);
    shot = view.screen()->grabWindow(view.winId()).toImage();
    EXPECT_EQ(shot.convertToFormat(QImage::Format_RGB32).pixel(300, 301), qRgb(0, 0, 0));
}

// Inside a window, below and beside other widgets: the picture is converted
// straight into the window's image, at the view's place in it.
TEST(DisplayQt, ViewInsideAWindowShowsAtItsPlace) {
    QWidget window;
    window.setFixedSize(700, 600);
    QWidget above(&window);
    above.setGeometry(0, 0, 700, 50);
    above.setAutoFillBackground(true);
    auto* view = new game_view_qt(&window);
    view->move(30, 50);
    display_i_qt d(view);
    ASSERT_EQ(d.open(surface_width, surface_height), nullptr);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    draw_pattern(d);
    ASSERT_EQ(d.present(true), nullptr);
    const QImage shot = window.screen()->grabWindow(window.winId()).toImage();
    expect_shows(shot.copy(QRect(30, 50, 602, 480)), d.image(), QRect(0, 0, 602, 480));
    // Nothing of the picture lands outside the view.
    const QImage whole = shot.convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(whole.pixel(10, 300), window.palette().color(QPalette::Window).rgb());
    EXPECT_EQ(whole.pixel(300, 20), above.palette().color(QPalette::Window).rgb());
}

TEST(DisplayQt, PictureIsCentredOnBlack) {
    game_view_qt view;
    display_i_qt d(&view);
    ASSERT_EQ(d.open(surface_width, surface_height), nullptr);
    draw_pattern(d);
    struct Case {
        const char* name;
        QSize view;
        QRect picture;
    } cases[] = {{"wider", {800, 480}, {99, 0, 602, 480}},
                 {"taller", {602, 600}, {0, 60, 602, 480}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view.resize(c.view);
        expect_shows(view.grab().toImage(), d.image(), c.picture);
    }
}

TEST(DisplayQt, PictureFitsTheView) {
    struct Fit {
        const char* name;
        QSize area;
        QRect picture;
    } fits[] = {
        {"full screen", {1920, 1080}, {283, 0, 1354, 1080}},
        {"high density, 602 x 480 at twice the pixels", {1204, 960}, {0, 0, 1204, 960}},
        {"portrait", {1080, 1920}, {0, 529, 1080, 861}},
        {"nothing to fill", {0, 0}, {}},
    };
    for (const Fit& f : fits) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(game_view_qt::picture_rect(f.area, {602, 240}), f.picture);
    }
}

TEST(DisplayQt, OutlivesItsView) {
    // On the heap, so that it can be destroyed before the display that was given its address.
    auto* view = new game_view_qt;
    display_i_qt d(view);
    ASSERT_EQ(d.open(surface_width, surface_height), nullptr);
    delete view;
    // With the view gone there is nothing to paint, and that must count as success, not as an
    // error or a use of the dead view.
    EXPECT_EQ(d.present(false), nullptr);
    EXPECT_EQ(d.repaint(), nullptr);
}
