/*
 * Draws frames with OpenGL into an offscreen back buffer, then shows it on a window or reads it
 * back. Initialize makes a context, in a window or offscreen, and CreateResources builds the
 * back-buffer texture and framebuffer, one shader program, the vertex array with its vertex and
 * index buffers, and a 1 × 1 white texture. The device is ready only after the creation handlers
 * report success. Each Render clears the back buffer and lets the callback record into the canvas.
 * Submit then uploads the batch and issues one draw per call, and Present puts the back buffer
 * onto the window. The public entry points first make the context current and do nothing when the
 * device is not ready.
 */
#include "platform/graphics/Device.hpp"

#include <SDL.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>

#include "platform/core/Target.hpp"
#include "platform/graphics/Canvas.hpp"
#include "platform/graphics/DeviceContext.hpp"
#include "platform/graphics/GlApi.hpp"
#include "platform/graphics/GlDiagnostics.hpp"
#include "platform/graphics/Image.hpp"
#include "platform/graphics/Mipmap.hpp"
#include "platform/graphics/Shader.hpp"
#include "platform/system/StartupTrace.hpp"

namespace platform {

namespace {

// Pixel space (y down, origin top-left) maps onto the back buffer so that row 0
// of the buffer's memory is the top row: read-back needs no flip, and the copy
// onto the window (whose row 0 is at the bottom) flips instead. A point is moved
// half a pixel so that whole coordinates hit the centre of their pixel. Points
// are one pixel: OpenGL ES takes their size from the shader only.
constexpr const char* kVertexShader = R"(
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 texCoord;
layout(location = 2) in uint colour;
uniform vec2 pixelToClip;
uniform float pixelOffset;
out vec2 fragTexCoord;
out vec4 fragColour;
void main() {
    vec2 p = (position + vec2(pixelOffset)) * pixelToClip - vec2(1.0);
    gl_Position = vec4(p, 0.0, 1.0);
    gl_PointSize = 1.0;
    fragTexCoord = texCoord;
    fragColour = vec4(float((colour >> 16u) & 255u), float((colour >> 8u) & 255u),
                      float(colour & 255u), float(colour >> 24u)) / 255.0;
}
)";

// Each fragment is the texture sample times the vertex colour; with the white texture bound, this
// is the vertex colour alone.
constexpr const char* kFragmentShader = R"(
in vec2 fragTexCoord;
in vec4 fragColour;
uniform sampler2D image;
out vec4 result;
void main() {
    result = texture(image, fragTexCoord) * fragColour;
}
)";

// The source and destination factors handed to glBlendFunc.
struct BlendFactors {
    GLenum source;
    GLenum destination;
};

// Follows the table on DrawEffect; EffectAddVariant shares the factors of EffectAdd.
BlendFactors BlendFor(DrawEffect effect) {
    switch (effect) {
        case EffectShadow: return {GL_ZERO, GL_ONE_MINUS_SRC_ALPHA};
        case EffectAdd:
        case EffectAddVariant: return {GL_SRC_ALPHA, GL_ONE};
        case EffectMultiply: return {GL_ZERO, GL_SRC_COLOR};
        case EffectNone:  // the canvas never records it; alpha blending is the safe reading
        case EffectBlend:
        default: return {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    }
}

}  // namespace

// Skips the switch when this context is already in use. After a failure no context counts as
// current, so the next call tries again.
bool Device::Gl::MakeCurrent() {
    if (context == nullptr) return false;
    if (current == this) return true;
    const bool ok = context->MakeCurrent();
    current = ok ? this : nullptr;
    return ok;
}

// The context must be current before any OpenGL call. Size is set first because the back buffer
// and the program's projection are both made from it.
bool Device::Gl::CreateResources(IntSize backBufferSize) {
    if (!MakeCurrent()) return Fail("the OpenGL context cannot be made current");
    size = backBufferSize;
    if (!CreateBackBuffer()) return false;
    TraceStartup("back buffer");
    const bool linked = CreateProgram();
    TraceStartup("shader program");
    if (!linked) return false;
    CreateVertexBuffers();
    CreateWhiteTexture();
    SetFixedState();
    // The buffer, texture and state calls above check nothing themselves; this one glGetError
    // reports a failure from any of them.
    if (const GLenum failure = glGetError(); failure != GL_NO_ERROR) {
        return Fail("OpenGL error " + GlErrorText(failure) + " while setting up the back buffer and buffers");
    }
    return true;
}

// An RGBA8 texture the size of the back buffer becomes the colour attachment of a framebuffer, so
// a frame can be drawn into it and later sampled. The framebuffer stays bound, so drawing that
// follows lands in it.
bool Device::Gl::CreateBackBuffer() {
    glGenTextures(1, &colourTexture);
    glBindTexture(GL_TEXTURE_2D, colourTexture);
    // This allocates storage only, with no data; the contents are undefined until Render clears
    // them.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.width, size.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Presenting samples it: the edges must not blend with the opposite side.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colourTexture, 0);
    if (const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER); status != GL_FRAMEBUFFER_COMPLETE) {
        return Fail("the back buffer of " + std::to_string(size.width) + " x " + std::to_string(size.height) +
                    " is not complete: " + FramebufferStatusText(status));
    }
    return true;
}

// The preamble goes in front of both shaders. On failure, LinkProgram's message is left in error.
bool Device::Gl::CreateProgram() {
    program = LinkProgram((std::string(kGlslPreamble) + kVertexShader).c_str(),
                          (std::string(kGlslPreamble) + kFragmentShader).c_str(), error);
    if (program == 0) return false;
    glUseProgram(program);
    pixelToClip = glGetUniformLocation(program, "pixelToClip");
    pixelOffset = glGetUniformLocation(program, "pixelOffset");
    // The sampler reads unit 0, which is the unit Submit and DrawScaledBackBuffer make active.
    glUniform1i(glGetUniformLocation(program, "image"), 0);
    // Pixels map to clip space as p × 2 / size − 1: with a width of 640, x 0 gives −1 and x 640
    // gives 1.
    glUniform2f(pixelToClip, 2.0f / static_cast<float>(size.width), 2.0f / static_cast<float>(size.height));
    glUniform1f(pixelOffset, 0.0f);
    return true;
}

// The index buffer is bound while the vertex array is bound, which makes it part of that array's
// state. Submit later fills it with only the array bound.
void Device::Gl::CreateVertexBuffers() {
    glGenVertexArrays(1, &vertexArray);
    glBindVertexArray(vertexArray);
    glGenBuffers(1, &vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    glGenBuffers(1, &indexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    PointAttributesAt(0);
}

// Untextured primitives sample this, so one shader serves both kinds.
void Device::Gl::CreateWhiteTexture() {
    // One opaque white texel: multiplying by it leaves the vertex colour as it is.
    const std::uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &whiteTexture);
    glBindTexture(GL_TEXTURE_2D, whiteTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

// The state every frame draws with.
void Device::Gl::SetFixedState() {
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    SetDesktopOnlyState();
    // Rows are uploaded and read back tightly packed, with no padding at their ends.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
}

// Points the three attributes at the vertex buffer from vertex firstVertex on, at 20 bytes per
// vertex, so vertex 8 starts at byte 160. attributesAt records that start so callers can skip a
// call that would change nothing.
void Device::Gl::PointAttributesAt(std::size_t firstVertex) {
    static_assert(sizeof(BatchVertex) == 20, "the vertex layout below assumes packed floats and a 32-bit colour");
    const auto stride = static_cast<GLsizei>(sizeof(BatchVertex));
    const std::size_t base = firstVertex * sizeof(BatchVertex);
    const auto at = [base](std::size_t member) { return reinterpret_cast<const void*>(base + member); };
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(BatchVertex, x)));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(BatchVertex, u)));
    // The colour goes in as an integer, not converted to float, to match the shader's uint input,
    // which it unpacks by shifts.
    glVertexAttribIPointer(2, 1, GL_UNSIGNED_INT, stride, at(offsetof(BatchVertex, colour)));
    attributesAt = firstVertex;
}

// Where OpenGL ES and desktop OpenGL differ in what the frame's drawing calls.
#ifdef QV_GL_ES
// OpenGL ES has neither switch: it never converts to sRGB, and points take their size from the shader.
void Device::Gl::SetDesktopOnlyState() {}

// OpenGL ES 3.0 has no base vertex: the attributes start at the call's first vertex instead.
void Device::Gl::DrawQuads(std::size_t firstVertex, std::size_t quads) {
    // The attributes move only when the previous call started elsewhere; Submit and
    // DrawScaledBackBuffer move them back to 0 before they draw from absolute vertex numbers.
    if (attributesAt != firstVertex) PointAttributesAt(firstVertex);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(quads * 6), GL_UNSIGNED_INT, nullptr);
}
#else
void Device::Gl::SetDesktopOnlyState() {
    glDisable(GL_FRAMEBUFFER_SRGB);
    glPointSize(1.0f);
}

void Device::Gl::DrawQuads(std::size_t firstVertex, std::size_t quads) {
    // Each index has firstVertex added, so the shared pattern 0, 1, 2, 0, 2, 3 reaches the call's
    // own vertices.
    glDrawElementsBaseVertex(GL_TRIANGLES, static_cast<GLsizei>(quads * 6), GL_UNSIGNED_INT, nullptr,
                             static_cast<GLint>(firstVertex));
}
#endif

// Objects are deleted only while the context can be made current; otherwise their names are simply
// dropped along with the context. Every handle is reset to 0, so a second Release makes no OpenGL
// calls.
void Device::Gl::Release() {
    if (context != nullptr && MakeCurrent()) {
        for (const auto& entry : textures) {
            // Images that TextureFor refused map to the white texture, which is deleted once
            // below.
            if (entry.second != whiteTexture) glDeleteTextures(1, &entry.second);
        }
        if (whiteTexture != 0) glDeleteTextures(1, &whiteTexture);
        if (scaledFramebuffer != 0) glDeleteFramebuffers(1, &scaledFramebuffer);
        if (scaledRenderbuffer != 0) glDeleteRenderbuffers(1, &scaledRenderbuffer);
        if (windowFramebuffer != 0) glDeleteFramebuffers(1, &windowFramebuffer);
        if (windowRenderbuffer != 0) glDeleteRenderbuffers(1, &windowRenderbuffer);
        if (indexBuffer != 0) glDeleteBuffers(1, &indexBuffer);
        if (vertexBuffer != 0) glDeleteBuffers(1, &vertexBuffer);
        if (vertexArray != 0) glDeleteVertexArrays(1, &vertexArray);
        if (program != 0) glDeleteProgram(program);
        if (framebuffer != 0) glDeleteFramebuffers(1, &framebuffer);
        if (colourTexture != 0) glDeleteTextures(1, &colourTexture);
    }
    textures.clear();
    whiteTexture = indexBuffer = vertexBuffer = vertexArray = program = framebuffer = colourTexture = 0;
    scaledFramebuffer = scaledRenderbuffer = windowFramebuffer = windowRenderbuffer = 0;
    scaledSize = IntSize{0, 0};
    windowFrame.reset();
    // The current record is cleared before the context goes, so a later MakeCurrent does not take
    // the destroyed context for the current one.
    if (current == this) current = nullptr;
    context.reset();
    ready = false;
}

// One texture per image serial, made on first use and reused afterwards. Refused images are cached
// as the white texture, so they are checked only once.
GLuint Device::Gl::TextureFor(const Image& image) {
    const auto found = textures.find(image.Serial());
    if (found != textures.end()) return found->second;

    const IntSize imageSize = image.Size();
    // RGBA takes four bytes a pixel, so a 64 × 32 image needs 8192 bytes.
    const std::size_t expected = static_cast<std::size_t>(std::max(imageSize.width, 0)) *
                                 static_cast<std::size_t>(std::max(imageSize.height, 0)) * 4;
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    // Pixels that do not match the size (or a size the GPU cannot hold) would be
    // read past their end; such an image draws as if untextured.
    if (expected == 0 || image.Pixels().size() != expected || imageSize.width > largest || imageSize.height > largest) {
        textures.emplace(image.Serial(), whiteTexture);
        return whiteTexture;
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, imageSize.width, imageSize.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 image.Pixels().data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    if (image.Mipmap()) {
        // Every level down to 1 × 1, filtered on the CPU (see Mipmap.hpp).
        std::vector<std::uint8_t> level;
        IntSize levelSize = imageSize;
        // Each level is halved from the one before (the first from the image's own pixels) until
        // HalveImage reports 1 × 1.
        for (GLint n = 1; levelSize.width > 1 || levelSize.height > 1; ++n) {
            IntSize smaller;
            level = HalveImage(n == 1 ? std::span<const std::uint8_t>(image.Pixels()) : level, levelSize, smaller);
            levelSize = smaller;
            glTexImage2D(GL_TEXTURE_2D, n, GL_RGBA8, levelSize.width, levelSize.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         level.data());
        }
        // Picks the nearest level and filters linearly within it.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    } else {
        // The default minifying filter samples mipmaps, and a texture without its levels would
        // then be incomplete; plain linear filtering avoids that.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    }
    textures.emplace(image.Serial(), texture);
    return texture;
}

void Device::Gl::Submit(const SpriteBatch& batch) {
    // An empty batch draws nothing and leaves every buffer as it was.
    if (batch.calls.empty() || batch.vertices.empty()) return;
    glUseProgram(program);
    glBindVertexArray(vertexArray);
    glActiveTexture(GL_TEXTURE0);

    // Orphan the buffer each frame so the driver need not wait for the last one.
    const std::size_t bytes = batch.vertices.size() * sizeof(BatchVertex);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    // Capacity grows to the larger of the need and twice the old size: 1000 bytes held and 1500
    // needed gives 2000.
    if (bytes > vertexBufferBytes) vertexBufferBytes = std::max(bytes, vertexBufferBytes * 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexBufferBytes), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), batch.vertices.data());

    // Every quad call uses the same pattern of indices from its base vertex on.
    std::size_t mostQuads = 0;
    for (const DrawCall& call : batch.calls) {
        if (call.kind == PrimitiveKind::Quads) mostQuads = std::max<std::size_t>(mostQuads, call.vertexCount / 4);
    }
    // The index buffer grows the same way, counted in quads. With the vertex array bound, the
    // upload goes to the index buffer made in CreateVertexBuffers.
    if (mostQuads > indexedQuads) {
        const std::size_t quads = std::max(mostQuads, indexedQuads * 2);
        std::vector<std::uint32_t> indices(quads * 6);
        for (std::size_t q = 0; q < quads; ++q) {
            const auto first = static_cast<std::uint32_t>(q * 4);
            // Two triangles per quad, sharing the diagonal from corner 0 to corner 2.
            const std::uint32_t corners[6] = {first, first + 1, first + 2, first, first + 2, first + 3};
            std::copy(std::begin(corners), std::end(corners), indices.begin() + static_cast<std::ptrdiff_t>(q * 6));
        }
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                     indices.data(), GL_STATIC_DRAW);
        indexedQuads = quads;
    }

    // −1 matches no wanted offset, so the first call always sets the uniform.
    float offset = -1.0f;
    for (const DrawCall& call : batch.calls) {
        // Calls with no vertices, or reaching past the batch, are skipped because they would read
        // past the uploaded vertices.
        if (call.vertexCount == 0 ||
            static_cast<std::size_t>(call.firstVertex) + call.vertexCount > batch.vertices.size()) {
            continue;
        }
        const BlendFactors blend = BlendFor(call.effect);
        glBlendFunc(blend.source, blend.destination);
        glBindTexture(GL_TEXTURE_2D, call.image != nullptr ? TextureFor(*call.image) : whiteTexture);
        // Points shift half a pixel so that whole coordinates hit pixel centres; quads do not
        // shift.
        const float wanted = call.kind == PrimitiveKind::Points ? 0.5f : 0.0f;
        if (wanted != offset) {
            glUniform1f(pixelOffset, wanted);
            offset = wanted;
        }
        if (call.kind == PrimitiveKind::Points) {
            // glDrawArrays takes the absolute first vertex, so the attributes must start at vertex
            // 0 again.
            if (attributesAt != 0) PointAttributesAt(0);
            glDrawArrays(GL_POINTS, static_cast<GLint>(call.firstVertex), static_cast<GLsizei>(call.vertexCount));
        } else {
            const std::size_t quads = call.vertexCount / 4;
            // A call of fewer than four vertices holds no whole quad.
            if (quads == 0) continue;
            DrawQuads(call.firstVertex, quads);
        }
    }
}

void Device::Gl::Present() {
    // Without an SDL window there is nothing to present.
    if (sdlWindow == nullptr) return;
    int drawableWidth = 0;
    int drawableHeight = 0;
    SDL_GL_GetDrawableSize(sdlWindow, &drawableWidth, &drawableHeight);
    if (drawableWidth < 1 || drawableHeight < 1) {
        SDL_GL_SwapWindow(sdlWindow);
        return;
    }
    PutOnWindow(IntSize{drawableWidth, drawableHeight});
}

// The back buffer goes onto the window as one quad drawn with the frame's own
// program, filtered linearly: a framebuffer blit would bring shaders of its own,
// which a software driver compiles on the first frame.
void Device::Gl::DrawScaledBackBuffer(GLuint target, IntSize drawable, bool topRowFirst) {
    const auto width = static_cast<float>(drawable.width);
    const auto height = static_cast<float>(drawable.height);
    // Vertex y 0 lands on row 0 of the target. When that row is the top, it samples v 0, the
    // frame's top row. For the window, whose row 0 is the bottom, it samples v 1, the frame's
    // bottom row, which flips the picture.
    const float top = topRowFirst ? 0.0f : 1.0f;
    const float bottom = 1.0f - top;
    constexpr Colour kOpaqueWhite = 0xFFFFFFFF;
    const BatchVertex corners[4] = {{0.0f, 0.0f, 0.0f, top, kOpaqueWhite},
                                    {width, 0.0f, 1.0f, top, kOpaqueWhite},
                                    {width, height, 1.0f, bottom, kOpaqueWhite},
                                    {0.0f, height, 0.0f, bottom, kOpaqueWhite}};
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    glViewport(0, 0, drawable.width, drawable.height);
    // The copy replaces the target's pixels instead of blending over them; RestoreFrameState turns
    // blending back on.
    glDisable(GL_BLEND);
    glUseProgram(program);
    glBindVertexArray(vertexArray);
    // glDrawArrays below starts at vertex 0, so attributes moved on OpenGL ES must come back to
    // it.
    if (attributesAt != 0) PointAttributesAt(0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, colourTexture);
    // The projection now covers the drawable; RestoreFrameState returns it to the back buffer's
    // size.
    glUniform2f(pixelToClip, 2.0f / width, 2.0f / height);
    glUniform1f(pixelOffset, 0.0f);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    // The next frame's Submit sizes the buffer again before it fills it.
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STREAM_DRAW);
    // Four corners drawn as a fan make the two triangles without the index buffer.
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
}

// Undoes the blending, projection and framebuffer changes of DrawScaledBackBuffer; the viewport
// needs no reset because Render sets it each frame.
void Device::Gl::RestoreFrameState() {
    glEnable(GL_BLEND);
    glUniform2f(pixelToClip, 2.0f / static_cast<float>(size.width), 2.0f / static_cast<float>(size.height));
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
}

Device::Device() = default;

Device::~Device() { Finalize(); }

// Sides below 1 become 1, so the back buffer always has at least one pixel.
void Device::SetSize(std::int32_t width, std::int32_t height) {
    width_ = width < 1 ? 1 : width;
    height_ = height < 1 ? 1 : height;
}

// Handlers are kept across Initialize calls, so each subscription runs on every later Initialize.
void Device::SubscribeCreate(CreateHandler handler, int priority) {
    createHandlers_.emplace_back(priority, std::move(handler));
}

bool Device::Initialize() {
    // Any earlier Gl is dropped first, so Initialize can be called again to rebuild from scratch.
    Finalize();
    error_.clear();
    // The new Gl stays local until its resources exist, so a failure never replaces gl_.
    auto gl = std::make_unique<Gl>(*this);
    const bool made = window_ != nullptr ? gl->CreateWindowContext(*window_, verticalSync_)
                                         : gl->CreateOffscreenContext();
    TraceStartup("OpenGL context");
    if (!made || !gl->CreateResources(IntSize{width_, height_})) {
        error_ = gl->error;
        return false;  // gl's destructor releases the rest
    }
    gl_ = std::move(gl);

    // Lower priorities first; equal priorities in the order they subscribed.
    auto handlers = createHandlers_;
    std::stable_sort(handlers.begin(), handlers.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Every handler sees the same flag and may set or clear it, so the last one to write decides.
    // With no handlers the flag stays false and creation fails.
    bool success = false;
    for (const auto& entry : handlers) {
        if (entry.second) entry.second(success);
    }
    if (!success) {
        Finalize();
        error_ = handlers.empty() ? "nothing answered the device's creation event"
                                  : "the device's creation event reported failure";
        return false;
    }
    // Ready is false while the handlers run, so Render and the read-backs do nothing until
    // creation has succeeded.
    gl_->ready = true;
    return true;
}

bool Device::Ready() const { return gl_ != nullptr && gl_->ready; }

void Device::Finalize() { gl_.reset(); }

void Device::Render(Colour clearColour, const std::function<void()>& draw, Canvas& canvas) {
    // Without a ready device the frame is skipped after a 5 ms pause. Neither the callback nor
    // ClearBatch runs, so the canvas keeps whatever it held.
    if (!Ready() || !gl_->MakeCurrent()) {
        SDL_Delay(5);
        return;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, gl_->framebuffer);
    // DrawScaledBackBuffer sets the viewport to the drawable's size, so it is set back to the back
    // buffer's size here.
    glViewport(0, 0, gl_->size.width, gl_->size.height);
    // Channels scale to 0..1: 0xFF336699 clears to red 0.2, green 0.4, blue 0.6 and alpha 1.
    glClearColor(static_cast<float>(RedOf(clearColour)) / 255.0f, static_cast<float>(GreenOf(clearColour)) / 255.0f,
                 static_cast<float>(BlueOf(clearColour)) / 255.0f, static_cast<float>(AlphaOf(clearColour)) / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    if (draw) draw();
    // The first frame is where the driver prepares its code for each drawing state.
    const bool first = gl_->framesRendered++ == 0;
    if (first) TraceStartup("first frame recorded");
    gl_->Submit(canvas.Batch());
    if (first) TraceStartup("first frame sent to the driver");
    // The batch is emptied after each submitted frame, while the canvas's blending carries on.
    canvas.ClearBatch();
    gl_->Present();
}

std::vector<std::uint8_t> Device::ReadBackBuffer() const {
    std::vector<std::uint8_t> pixels;
    if (!Ready() || !gl_->MakeCurrent()) return pixels;
    const IntSize size = gl_->size;
    // Width × height × 4 bytes of RGBA, top row first; 320 × 240 gives 307200 bytes.
    pixels.resize(static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, gl_->framebuffer);
    glReadPixels(0, 0, size.width, size.height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

std::vector<std::uint8_t> Device::ReadBackBufferScaled(IntSize target) {
    std::vector<std::uint8_t> pixels;
    if (target.width < 1 || target.height < 1 || !Ready() || !gl_->MakeCurrent()) return pixels;
    Gl& gl = *gl_;
    // The scaled target is made on first use and remade only when the wanted size changes.
    if (gl.scaledFramebuffer == 0 || gl.scaledSize != target) {
        if (gl.scaledFramebuffer == 0) glGenFramebuffers(1, &gl.scaledFramebuffer);
        if (gl.scaledRenderbuffer == 0) glGenRenderbuffers(1, &gl.scaledRenderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, gl.scaledRenderbuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, target.width, target.height);
        glBindFramebuffer(GL_FRAMEBUFFER, gl.scaledFramebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, gl.scaledRenderbuffer);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            // An incomplete target forgets its size, so the next call builds it again; this call
            // returns nothing.
            gl.scaledSize = IntSize{0, 0};
            return pixels;
        }
        gl.scaledSize = target;
    }
    // Both buffers keep their top row in row 0, so the copy needs no flip.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, gl.framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, gl.scaledFramebuffer);
    // Linear filtering averages neighbouring pixels when the size changes.
    glBlitFramebuffer(0, 0, gl.size.width, gl.size.height, 0, 0, target.width, target.height, GL_COLOR_BUFFER_BIT,
                      GL_LINEAR);
    pixels.resize(static_cast<std::size_t>(target.width) * static_cast<std::size_t>(target.height) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, gl.scaledFramebuffer);
    glReadPixels(0, 0, target.width, target.height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // The back buffer is bound again, so drawing that follows lands there.
    glBindFramebuffer(GL_FRAMEBUFFER, gl.framebuffer);
    return pixels;
}

void Device::Finish() {
    // Blocks until OpenGL has finished every command sent so far.
    if (Ready() && gl_->MakeCurrent()) glFinish();
}

std::string Device::RendererName() const {
    if (!Ready() || !gl_->MakeCurrent()) return {};
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // The driver's renderer string, or empty when the driver gives none.
    return name != nullptr ? name : "";
}

// Sizes the device, turns vertical sync off and subscribes a handler that always reports success,
// then initialises. Each call adds one more such handler.
bool StartDevice(Device& device, IntSize size) {
    device.SetSize(size.width, size.height);
    device.SetVerticalSync(false);
    device.SubscribeCreate([](bool& success) { success = true; }, 0);
    return device.Initialize();
}

}  // namespace platform
