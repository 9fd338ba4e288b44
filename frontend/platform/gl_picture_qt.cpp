#include "frontend/platform/gl_picture_qt.h"

#include <chrono>

#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QPainter>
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

// A sharp picture's 0xFFRRGGBB pixels arrive as bytes B, G, R, A: red and
// blue trade places on the way out.
const char fragment_source[] = "#ifdef GL_ES\n"
                               "precision mediump float;\n"
                               "#endif\n"
                               "varying vec2 v_coord;\n"
                               "uniform sampler2D picture;\n"
                               "uniform bool from_bgra;\n"
                               "void main() {\n"
                               "    vec4 c = texture2D(picture, v_coord);\n"
                               "    gl_FragColor = from_bgra ? vec4(c.b, c.g, c.r, 1.0) : c;\n"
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
    // The composite surface as it lies (5-6-5), or the sharp picture's bytes.
    const bool wide = picture->format() == QImage::Format_RGB32;
    const GLenum format = wide ? GL_RGBA : GL_RGB;
    const GLenum type = wide ? GL_UNSIGNED_BYTE : GL_UNSIGNED_SHORT_5_6_5;
    const int row_bytes = w * (wide ? 4 : 2);
    // Rows are 4-byte aligned and as long as their pixels.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    if (w != texture_w || h != texture_h || wide != texture_wide) {
        // Only at open and when Composite video is switched.
        glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), w, h, 0, format, type, nullptr);
        texture_w = w;
        texture_h = h;
        texture_wide = wide;
    }
    if (picture->bytesPerLine() == row_bytes) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, format, type, picture->constBits());
    } else {
        for (int y = 0; y < h; y++)
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y, w, 1, format, type, picture->constScanLine(y));
    }
    stale = false;
}

void gl_picture_qt::paintGL() {
    const qreal ratio = devicePixelRatioF();
    const QSize device_area(qRound(width() * ratio), qRound(height() * ratio));
    glViewport(0, 0, device_area.width(), device_area.height());
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    auto* view = qobject_cast<game_view_qt*>(parentWidget());
    if (!ready || !view || !picture || picture->isNull() ||
        (picture->format() != QImage::Format_RGB16 && picture->format() != QImage::Format_RGB32))
        return;
    const QRect target = view->picture_rect(device_area);
    if (target.isEmpty()) return;
    glBindTexture(GL_TEXTURE_2D, texture);
    if (stale) upload();
    // GL counts rows from the bottom.
    glViewport(target.x(), device_area.height() - target.y() - target.height(), target.width(),
               target.height());
    program.bind();
    program.setUniformValue("picture", 0);
    program.setUniformValue("from_bgra", picture->format() == QImage::Format_RGB32);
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
    // The message and the sign over the picture.
    QPainter p(this);
    view->draw_overlay(p, rect());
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
