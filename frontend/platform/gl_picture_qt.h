// The game's picture through OpenGL: the 5-6-5 surface (or the sharp
// picture's 32-bit pixels) is uploaded as it lies into a texture (the GPU
// does the colour conversion) and drawn as one quad, nearest pixel both
// ways, where the game view's picture_rect puts it, black around it, with
// the view's message and sign over it. Swaps wait for the display's refresh where the driver
// can (swap interval 1, asked for in the default surface format before the
// window is made). A burst of swaps right after start-up tells whether they
// do: refresh_found reports the refresh period, or 0 when swaps come as fast
// as they are drawn (Xvfb, a driver without vsync).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <QOpenGLBuffer>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QOpenGLWidget>

class QImage;

class gl_picture_qt : public QOpenGLWidget, protected QOpenGLFunctions {
    Q_OBJECT
public:
    explicit gl_picture_qt(QWidget* parent);
    ~gl_picture_qt() override;

    // Whether an OpenGL context can be made here (false on Qt's offscreen
    // platform without a display, or without a GL driver) and, unless
    // `software` is allowed, draws on a GPU: a software renderer (Mesa's
    // llvmpipe under Xvfb) spends more processor time on the window's
    // composition than the raster view takes for everything.
    static bool available(bool software);
    // Asks every window made from now on for swaps on the refresh. Before
    // the first window.
    static void request_vsync();

    // The picture to show (RGB 5-6-5 or RGB32), or null for black; it stays
    // the caller's.
    void set_picture(const QImage* picture);
    // The picture's pixels changed: uploaded at the next paint.
    void picture_changed() { stale = true; }
    // False once the context or the shaders could not be made: the view
    // then draws by itself.
    bool working() const { return !broken; }

    // Called once the start-up burst of swaps is measured, with the refresh
    // period in nanoseconds or 0.
    std::function<void(int64_t period_ns)> refresh_found;
    // Called after every swap, with its time on the steady clock.
    std::function<void(int64_t t_ns)> swapped;

protected:
    void initializeGL() override;
    void paintGL() override;

private:
    void on_swapped();
    void upload();

    const QImage* picture = nullptr;
    bool stale = true;
    bool broken = false;
    bool ready = false;
    QOpenGLShaderProgram program;
    QOpenGLBuffer quad{QOpenGLBuffer::VertexBuffer};
    unsigned texture = 0;
    int texture_w = 0, texture_h = 0;
    bool texture_wide = false; // holds a sharp picture's 32-bit pixels
    // The start-up burst: swap times until enough are seen.
    std::vector<int64_t> burst;
    bool probing = true;
};

// The steady clock, in nanoseconds, that the pacing measures with.
int64_t steady_now_ns();
