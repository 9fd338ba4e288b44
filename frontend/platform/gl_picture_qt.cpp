#include "frontend/platform/gl_picture_qt.h"

#include <chrono>

#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QSurfaceFormat>

#include "frontend/frame_pacer.h"
#include "frontend/platform/game_view_qt.h"

namespace {

// Swaps asked for back to back at start-up to tell a refresh from none.
constexpr size_t burst_swaps = 24;

// Two triangles over the viewport, with the picture's top row at the top.
constexpr float quad_vertices[] = {
    // x, y, s, t
    -1, -1, 0, 1, 1, -1, 1, 1, -1, 1, 0, 0, 1, 1, 1, 0,
};

const char vertex_source[] = "attribute vec2 position;\n"
                             "attribute vec2 coord;\n"
                             "varying vec2 v_coord;\n"
                             "void main() {\n"
                             "    v_coord = coord;\n"
                             "    gl_Position = vec4(position, 0.0, 1.0);\n"
                             "}\n";

const char fragment_source[] = "#ifdef GL_ES\n"
                               "precision mediump float;\n"
                               "#endif\n"
                               "varying vec2 v_coord;\n"
                               "uniform sampler2D picture;\n"
                               "void main() {\n"
                               "    gl_FragColor = texture2D(picture, v_coord);\n"
                               "}\n";

} // namespace

int64_t steady_now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

gl_picture_qt::gl_picture_qt(QWidget* parent) : QOpenGLWidget(parent) {
    // Keys and clicks belong to the view under it.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(this, &QOpenGLWidget::frameSwapped, this, &gl_picture_qt::on_swapped);
}

gl_picture_qt::~gl_picture_qt() {
    if (!ready) return;
    makeCurrent();
    if (texture) glDeleteTextures(1, &texture);
    quad.destroy();
    doneCurrent();
}

bool gl_picture_qt::available(bool software) {
    QOpenGLContext context;
    if (!context.create()) return false;
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface)) return false;
    const auto* name = context.functions()->glGetString(GL_RENDERER);
    const QByteArray renderer(name ? reinterpret_cast<const char*>(name) : "");
    context.doneCurrent();
    if (software) return true;
    for (const char* s : {"llvmpipe", "softpipe", "Software", "swrast", "SWR"})
        if (renderer.contains(s)) return false;
    return true;
}

void gl_picture_qt::request_vsync() {
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setSwapInterval(1);
    QSurfaceFormat::setDefaultFormat(format);
}

void gl_picture_qt::set_picture(const QImage* p) {
    picture = p;
    stale = true;
    update();
}

void gl_picture_qt::initializeGL() {
    initializeOpenGLFunctions();
    if (!program.addShaderFromSourceCode(QOpenGLShader::Vertex, vertex_source) ||
        !program.addShaderFromSourceCode(QOpenGLShader::Fragment, fragment_source)) {
        broken = true;
        return;
    }
    program.bindAttributeLocation("position", 0);
    program.bindAttributeLocation("coord", 1);
    if (!program.link() || !quad.create()) {
        broken = true;
        return;
    }
    quad.bind();
    quad.allocate(quad_vertices, sizeof quad_vertices);
    quad.release();
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Sharp pixels: nearest both ways, as the raster view draws.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    ready = true;
    stale = true;
}

void gl_picture_qt::upload() {
    const int w = picture->width(), h = picture->height();
    // The surface's rows are 4-byte aligned and as long as their pixels.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    if (w != texture_w || h != texture_h || picture->bytesPerLine() != w * 2) {
        // Only at open: the surface keeps its size for good.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, w, h, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, nullptr);
        texture_w = w;
        texture_h = h;
    }
    if (picture->bytesPerLine() == w * 2) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGB, GL_UNSIGNED_SHORT_5_6_5,
                        picture->constBits());
    } else {
        for (int y = 0; y < h; y++)
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y, w, 1, GL_RGB, GL_UNSIGNED_SHORT_5_6_5,
                            picture->constScanLine(y));
    }
    stale = false;
}

void gl_picture_qt::paintGL() {
    const qreal ratio = devicePixelRatioF();
    const QSize device_area(qRound(width() * ratio), qRound(height() * ratio));
    glViewport(0, 0, device_area.width(), device_area.height());
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    if (!ready || !picture || picture->isNull() || picture->format() != QImage::Format_RGB16)
        return;
    const QRect target = game_view_qt::picture_rect(device_area, picture->size());
    if (target.isEmpty()) return;
    glBindTexture(GL_TEXTURE_2D, texture);
    if (stale) upload();
    // GL counts rows from the bottom.
    glViewport(target.x(), device_area.height() - target.y() - target.height(), target.width(),
               target.height());
    program.bind();
    program.setUniformValue("picture", 0);
    quad.bind();
    program.enableAttributeArray(0);
    program.enableAttributeArray(1);
    program.setAttributeBuffer(0, GL_FLOAT, 0, 2, 4 * sizeof(float));
    program.setAttributeBuffer(1, GL_FLOAT, 2 * sizeof(float), 2, 4 * sizeof(float));
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    program.disableAttributeArray(0);
    program.disableAttributeArray(1);
    quad.release();
    program.release();
}

void gl_picture_qt::on_swapped() {
    const int64_t t = steady_now_ns();
    if (swapped) swapped(t);
    if (!probing) return;
    burst.push_back(t);
    if (burst.size() <= burst_swaps) {
        update();
        return;
    }
    probing = false;
    std::vector<int64_t> intervals;
    for (size_t i = 1; i < burst.size(); i++) intervals.push_back(burst[i] - burst[i - 1]);
    burst.clear();
    if (refresh_found) refresh_found(frame_pacer::refresh_period_from(intervals));
}
