/*
 * Draws planeCount video tiles from one pair of vertex buffers, each plane given its own slice of
 * them. setLayout puts the planes of each page of divisions × divisions on a grid and stacks the
 * other pages behind it as layers the camera does not reach. Clears are queued in fills_ and
 * applied by update or snapshot unless a picture comes first. Rendering draws the shown planes in
 * up to two passes, neutral program then full program, optionally blending the OSD texture;
 * renderPlaneOffscreen frames one plane alone at its video size.
 */
#include "openglkit/MultiDivisionPlane.h"

#include "Foundation/Assert.h"
#include "openglkit/FrameBuffer.h"
#include "openglkit/ShaderSources.h"

namespace zelvo {

MultiDivisionPlane::MultiDivisionPlane(int planeCount) : planeCount_(planeCount) {
  ZELVO_PRECONDITION(0 <= planeCount);
  planes_ = std::make_unique<Plane[]>(static_cast<size_t>(planeCount));
  fills_ = std::make_unique<Fill[]>(static_cast<size_t>(planeCount));
}

MultiDivisionPlane::~MultiDivisionPlane() {
  // Planes first, then the snapshot objects, then the buffers.
  planes_.reset();
}

// Both programs share the vertex shader, and init fails if either does not build.
bool MultiDivisionPlane::loadProgram() {
  program_ = Program::create(videoVertexShaderSource, videoFragmentShaderSource);
  neutralProgram_ = Program::create(videoVertexShaderSource, videoNeutralFragmentShaderSource);
  return program_ != nullptr && neutralProgram_ != nullptr;
}

void MultiDivisionPlane::setYuvToRgb() {
  // BT.601 from (Y, Cb - 0.5, Cr - 0.5), after the levels that map luma y to
  // 1.1643 (y - 1/16) and centre the chroma.
  const float conversion[16] = {1, 1, 1, 0, 0, -0.39173f, 2.017f, 0, 1.5958f, -0.8129f, 0, 0, 0, 0, 0, 1};
  // 1.1643 / 16 = 0.07276875, so the levels matrix takes (y, u, v, 1) to (1.1643 y − 0.0728, u −
  // 0.5, v − 0.5, 1) before the conversion applies.
  const float levels[16] = {1.1643f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -0.07276875f, -0.5f, -0.5f, 1};
  yuvToRgb_ = Matrix(conversion) * Matrix(levels);
}

bool MultiDivisionPlane::init(GLenum unitY, GLenum unitU, GLenum unitV, GLenum snapshotUnit, float width,
                              float height) {
  // The programs come first because setupBuffers enables attributes on both; the buffers before
  // the planes, which are handed their slices at offsets i × positionBytes and i × texCoordBytes.
  if (!loadProgram()) return false;
  setupBuffers();
  for (int i = 0; i < planeCount_; ++i)
    planes_[i].init(program_.get(), &positionBuffer_, &texCoordBuffer_, i * Plane::positionBytes,
                    i * Plane::texCoordBytes, unitY, unitU, unitV);
  setLayout(0, 1);
  setViewSize(width, height);
  setYuvToRgb();
  camera_.frustum(-0.5f, 0.5f, -0.5f, 0.5f, 2, 10);
  frameDivisions(1);
  snapshotUtil_.init(snapshotUnit);
  return true;
}

void MultiDivisionPlane::setupBuffers() {
  positionBuffer_.bind();
  // Storage for every plane, left unfilled; the planes write their own slices.
  positionBuffer_.setData(planeCount_ * Plane::positionBytes, nullptr, GL_STATIC_DRAW);
  program_->enableVertexAttribArray("a_position", true);
  neutralProgram_->enableVertexAttribArray("a_position", true);
  texCoordBuffer_.bind();
  texCoordBuffer_.setData(planeCount_ * Plane::texCoordBytes, nullptr, GL_STATIC_DRAW);
  program_->enableVertexAttribArray("a_texCoord", true);
  neutralProgram_->enableVertexAttribArray("a_texCoord", true);
}

void MultiDivisionPlane::setLayout(int selected, int divisions) {
  ZELVO_PRECONDITION(1 <= divisions && divisions <= maximumDivisions);
  if (planeCount_ > 0) {
    // The page holding the selected plane: selected 5 with 2 divisions is page 1, planes 4 to 7.
    int page = selected / (divisions * divisions);
    for (int i = 0; i < planeCount_; ++i) setPlanePosition(i, divisions, page);
  }
  frameDivisions(divisions);
}

void MultiDivisionPlane::setPlanePosition(int plane, int divisions, int page) {
  ZELVO_PRECONDITION(0 <= plane && plane < planeCount());
  ZELVO_PRECONDITION(1 <= divisions && divisions <= maximumDivisions);
  // With 3 divisions plane 7 is column 1, row 2 of page 0.
  int column = plane % divisions;
  int row = (plane / divisions) % divisions;
  // With 16 planes in 2 divisions and page 2 shown, page 3 gets layer 1 while pages 0 and 1 get 6
  // and 5, past every later page.
  int layer = plane / (divisions * divisions) - page;
  // Pages before the shown one go behind it.
  if (layer < 0) layer = planeCount_ / (divisions * divisions) - layer;
  // A plane that comes into view never shows a stale picture.
  if (planes_[plane].depth() != -1 && layer == 0) fills_[plane] = Fill{true, 0, 0, 0};
  // The fill test above must read the depth from before this move.
  planes_[plane].setPosition(column, row, layer);
}

void MultiDivisionPlane::frameDivisions(int divisions) {
  // At distance 2d from the eye, the frustum's ±0.5 at distance 2 widens to ±d/2 = ±h, a square d
  // wide centred on (h, −h); e.g. d = 3 puts the eye at z 5 and that distance at z −1. The far
  // distance 2d + 0.5 always ends at z −1.5.
  float h = static_cast<float>(divisions) * 0.5f;
  camera_.lookAt(Vector(h, -h, static_cast<float>(2 * divisions - 1), 0), Vector(h, -h, 0, 0));
  camera_.frustum(-0.5f, 0.5f, -0.5f, 0.5f, 2, static_cast<float>(2 * divisions) + 0.5f);
}

void MultiDivisionPlane::setViewSize(float width, float height) {
  for (int i = 0; i < planeCount_; ++i) planes_[i].setViewSize(width, height);
}

void MultiDivisionPlane::setKeepAspectRatio(bool keep) {
  for (int i = 0; i < planeCount_; ++i) planes_[i].setKeepAspectRatio(keep);
}

void MultiDivisionPlane::updateVideoTexture(int plane, int width, int height, int lineSize, const uint8_t* y,
                                            float xScale, float yScale, const uint8_t* u, const uint8_t* v) {
  ZELVO_PRECONDITION(0 <= plane && plane < planeCount_);
  // The picture came after any clear still pending: it wins.
  fills_[plane].pending = false;
  planes_[plane].updateVideoTexture(width, height, lineSize, y, xScale, yScale, u, v);
}

void MultiDivisionPlane::clearPlane(int plane, int red, int green, int blue) {
  ZELVO_PRECONDITION(0 <= plane && plane < planeCount_);
  // A later clear replaces the colour of one still queued; the fill waits for update or snapshot,
  // while the colour transform resets now.
  fills_[plane] = Fill{true, red, green, blue};
  planes_[plane].resetColorTransform();
}

void MultiDivisionPlane::clearAllPlanes(int red, int green, int blue) {
  for (int i = 0; i < planeCount_; ++i) clearPlane(i, red, green, blue);
}

bool MultiDivisionPlane::isFront(int plane) const {
  ZELVO_PRECONDITION(0 <= plane && plane < planeCount_);
  // Depth −1 marks a plane on the shown page.
  return planes_[plane].depth() == -1;
}

PlanePosition MultiDivisionPlane::planePosition(int plane) const {
  ZELVO_PRECONDITION(0 <= plane && plane < planeCount_);
  return planes_[plane].position();
}

RgbaImage MultiDivisionPlane::snapshot(int plane) {
  ZELVO_PRECONDITION(0 <= plane && plane < planeCount_);
  // Queued clears go in first so the snapshot shows them and not the picture they replaced.
  applyPendingFills();
  return snapshotUtil_.snapshot(*this, plane);
}

void MultiDivisionPlane::setConfiguration(int plane, const CameraConfiguration& configuration) {
  ZELVO_PRECONDITION(0 <= plane && plane < planeCount_);
  planes_[plane].setConfiguration(configuration);
}

CameraConfiguration MultiDivisionPlane::getConfiguration(int plane) const {
  ZELVO_PRECONDITION(0 <= plane && plane < planeCount_);
  return planes_[plane].getConfiguration();
}

const Plane& MultiDivisionPlane::plane(int plane) const {
  ZELVO_PRECONDITION(0 <= plane && plane < planeCount_);
  return planes_[plane];
}

void MultiDivisionPlane::applyPendingFills() {
  for (int i = 0; i < planeCount_; ++i) {
    if (!fills_[i].pending) continue;
    fills_[i].pending = false;
    planes_[i].fill(fills_[i].red, fills_[i].green, fills_[i].blue);
  }
}

bool MultiDivisionPlane::update(float time) {
  applyPendingFills();
  bool needed = false;
  // The plane's update is called before the ||, so every plane updates even after one has asked
  // for a redraw.
  for (int i = 0; i < planeCount_; ++i) needed = planes_[i].update(time) || needed;
  return needed;
}

void MultiDivisionPlane::setupDraw(const Camera& camera, Program& program, const Overlay* overlay) {
  program.use();
  Matrix mvp = camera.projection() * camera.view();
  if (overlay && overlay->topRowFirst) {
    // Upside down: y of clip space negated.
    Matrix flip;
    flip.setElement(1, 1, -1);
    mvp = flip * mvp;
  }
  program.setUniformMatrix4fv("u_MVP", mvp);
  // The shaders get 1 to blend the OSD texture and 0 to draw the picture alone, as render()
  // without an overlay does.
  program.setUniform1f("u_overlay", overlay ? 1.0f : 0.0f);
  if (overlay) {
    // The canvas's top row is the texture's first; the window's first row is its bottom
    // unless drawn upside down. Pixel centres fall on texel centres.
    program.setUniform1i("u_textureOsd", Texture::unitIndex(overlay->unit));
    if (overlay->topRowFirst) {
      program.setUniform2f("u_osdScale", 1.0f / overlay->width, 1.0f / overlay->height);
      program.setUniform2f("u_osdOffset", 0.0f, 0.0f);
    } else {
      program.setUniform2f("u_osdScale", 1.0f / overlay->width, -1.0f / overlay->height);
      program.setUniform2f("u_osdOffset", 0.0f, 1.0f);
    }
  }
  program.setUniformMatrix4fv("u_mYUVToRGB", yuvToRgb_);
  positionBuffer_.bind();
  // Each buffer is bound before its pointer is set, since the pointer reads from the bound array
  // buffer.
  program.vertexAttribPointer("a_position", 3, GL_FLOAT, false, 0, 0);
  texCoordBuffer_.bind();
  program.vertexAttribPointer("a_texCoord", 2, GL_FLOAT, false, 0, 0);
}

void MultiDivisionPlane::render() { renderPlanes(nullptr); }

void MultiDivisionPlane::render(const Overlay& overlay) { renderPlanes(&overlay); }

void MultiDivisionPlane::renderPlanes(const Overlay* overlay) {
  ZELVO_ASSERT(program_ != nullptr, "the wall is drawn before init");
  // Tiles behind the shown page would be cut off by the far plane: they are not drawn,
  // nor are the shown ones that would draw only the black the target is cleared to. The
  // shown tiles never overlap, so drawing the neutral ones first changes nothing.
  bool neutralSetUp = false, adjustedLeft = false;
  // First pass: front planes with neutral settings, the neutral program set up once and only if
  // one exists; adjustedLeft notes whether any front plane needs the full program.
  for (int i = 0; i < planeCount_; ++i) {
    if (!isFront(i) || planes_[i].showsBlackOnly()) continue;
    if (!planes_[i].hasNeutralSettings()) {
      adjustedLeft = true;
      continue;
    }
    if (!neutralSetUp) {
      setupDraw(camera_, *neutralProgram_, overlay);
      neutralSetUp = true;
    }
    planes_[i].renderNeutral(*neutralProgram_);
  }
  // No plane needs the full program, so it is never bound.
  if (!adjustedLeft) return;
  setupDraw(camera_, *program_, overlay);
  for (int i = 0; i < planeCount_; ++i)
    if (isFront(i) && !planes_[i].hasNeutralSettings()) planes_[i].render();
}

void MultiDivisionPlane::framePlane(Camera& camera, const Plane& plane) {
  Plane::Quad q = plane.fittedRect();
  float cx = (q.x0 + q.x1) * 0.5f;
  // A quad from x 0 to 1 and from y0 0 down to y1 −1 gives centre (0.5, −0.5) and bounds ±0.5, as
  // for one tile of the wall; far 2.5 leaves out deeper layers.
  float cy = (q.y0 + q.y1) * 0.5f;
  // The eye sits 2 in front of the quad's centre, looking straight at it, so the quad lies at the
  // near distance.
  camera.lookAt(Vector(cx, cy, q.depth + 2, 0), Vector(cx, cy, q.depth, 0));
  // At the near distance 2 the frustum is exactly the fitted picture.
  camera.frustum(cx - q.x1, q.x1 - cx, cy - q.y0, q.y0 - cy, 2, 2.5f);
}

void MultiDivisionPlane::renderPlaneOffscreen(int plane, FrameBuffer& target) {
  ZELVO_PRECONDITION(0 <= plane && plane < planeCount_);
  ZELVO_ASSERT(program_ != nullptr, "a plane is drawn before init");
  Plane& tile = planes_[plane];
  // The quad drawn is the quad framed, even if the fit changed since the last update.
  tile.updatePositions();
  Camera camera;
  framePlane(camera, tile);
  target.bind();
  glClear(GL_COLOR_BUFFER_BIT);
  // One target pixel per video pixel; the viewport and the bound target stay so after return.
  glViewport(0, 0, tile.videoWidth(), tile.videoHeight());
  setupDraw(camera, *program_, nullptr);
  tile.render();
}

}  // namespace zelvo
