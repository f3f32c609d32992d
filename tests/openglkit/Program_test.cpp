// Shaders and programs on a real context: logs, creation failures, the location
// cache and the overlay blend.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "openglkit/ArrayVertexBuffer.h"
#include "openglkit/FragmentShader.h"
#include "openglkit/GLTestContext.h"
#include "openglkit/InfoLog.h"
#include "openglkit/Program.h"
#include "openglkit/ShaderSources.h"
#include "openglkit/Texture.h"
#include "openglkit/VertexShader.h"

namespace zelvo {
namespace {

// A fake object whose log length the test sets.
GLint fakeLogLength = 0;
// Counts calls to fakeLog, so a test can check that an empty log is never read.
int fakeLogReads = 0;

// Answers the log-length query with fakeLogLength and any other query with 0.
void fakeParameter(GLuint, GLenum parameter, GLint* value) {
  *value = parameter == GL_INFO_LOG_LENGTH ? fakeLogLength : 0;
}

// Writes n - 1 'x' characters and a terminator, and reports n - 1 as GL does. A length of 10 gives
// nine x's. These tests call it only with a positive length.
void fakeLog(GLuint, GLsizei maximum, GLsizei* length, GLchar* log) {
  ++fakeLogReads;
  GLsizei n = std::min<GLsizei>(maximum, fakeLogLength);
  std::memset(log, 'x', static_cast<size_t>(n - 1));
  log[n - 1] = '\0';
  *length = n - 1;
}

// A zero length gives "(NO LOG)" without reading the log or allocating a buffer.
TEST(InfoLog, EmptyLogReadsNoLog) {
  fakeLogLength = 0;
  fakeLogReads = 0;
  InfoLog log(7, fakeParameter, fakeLog);
  EXPECT_STREQ(log.text(), "(NO LOG)");
  EXPECT_EQ(fakeLogReads, 0);
  EXPECT_EQ(log.capacity(), 0);
}

TEST(InfoLog, BufferIsReusedWhileLargeEnough) {
  InfoLog log(7, fakeParameter, fakeLog);
  struct Step {
    GLint length;
    int capacity;
  };
  // Lengths include the terminator, so text length is length - 1. The steps run 10 (allocates 10),
  // 5 (fits, reuse), 20 (grows to 20), and 20 again (fits, stays 20).
  const Step steps[] = {{10, 10}, {5, 10}, {20, 20}, {20, 20}};
  const char* previous = nullptr;
  for (const auto& step : steps) {
    fakeLogLength = step.length;
    const char* text = log.text();
    EXPECT_EQ(std::strlen(text), static_cast<size_t>(step.length - 1));
    EXPECT_EQ(log.capacity(), step.capacity) << "after a log of " << step.length;
    // The pointer is compared only on the step that keeps the 10-byte buffer; after growing to 20
    // it may move.
    if (previous && step.capacity == 10) {
      EXPECT_EQ(text, previous) << "the 10-byte buffer is reused";
    }
    previous = text;
  }
}

class ProgramTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!gl.isValid()) FAIL() << "no GL context: " << gl.error();
  }
  test::GLTestContext gl{8, 8};
};
using ProgramDeathTest = ProgramTest;

// A shader or program that builds without messages reports "(NO LOG)". The overlay pair must link
// as well.
TEST_F(ProgramTest, CleanCompileAndLinkHaveNoLog) {
  VertexShader shader;
  shader.setSource(videoVertexShaderSource);
  EXPECT_TRUE(shader.compile());
  EXPECT_STREQ(shader.infoLog(), "(NO LOG)");
  auto program = Program::create(videoVertexShaderSource, videoFragmentShaderSource);
  ASSERT_NE(program, nullptr);
  EXPECT_STREQ(program->infoLog(), "(NO LOG)");
  auto osd = Program::create(osdVertexShaderSource, osdFragmentShaderSource);
  ASSERT_NE(osd, nullptr);
}

TEST_F(ProgramTest, ShadersAreDeletedOnceLinked) {
  auto program = Program::create(videoVertexShaderSource, videoFragmentShaderSource);
  ASSERT_NE(program, nullptr);
  // The program keeps its shaders attached, but each is already flagged for deletion
  // and goes with the program.
  GLuint shaders[2] = {};
  GLsizei count = 0;
  // At most two names are fetched. GL_DELETE_STATUS is GL_TRUE once a shader is flagged, and GL
  // frees it when the program goes.
  glGetAttachedShaders(program->name(), 2, &count, shaders);
  for (GLsizei i = 0; i < count; ++i) {
    GLint deleting = 0;
    glGetShaderiv(shaders[i], GL_DELETE_STATUS, &deleting);
    EXPECT_EQ(deleting, GL_TRUE);
  }
}

TEST_F(ProgramTest, BrokenFragmentShaderIsReportedAndGivesNoProgram) {
  // Reports go to stderr. With rfind at position 0 as a prefix test, the checks require the
  // compile failure to come first, and a search from position 1 finds no second one. The link
  // failure must also be reported, so create still tries to link after a failed compile.
  testing::internal::CaptureStderr();
  auto program = Program::create(videoVertexShaderSource, "void main() { gl_FragColor = nonsense; }\n");
  std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_EQ(program, nullptr);
  EXPECT_EQ(errors.rfind("Shader compile failed: ", 0), 0u) << errors;
  EXPECT_EQ(errors.find("Shader compile failed: ", 1), std::string::npos) << "only the fragment shader failed";
  EXPECT_NE(errors.find("nonsense"), std::string::npos) << "the compiler's log follows";
  EXPECT_NE(errors.find("Failed to link program: "), std::string::npos) << errors;
}

TEST_F(ProgramTest, LinkFailureGivesNoProgram) {
  // Both compile, but the fragment stage reads a varying the vertex stage never writes
  // with that type.
  testing::internal::CaptureStderr();
  auto program = Program::create(videoVertexShaderSource,
                                 "varying vec3 v_texCoord;\nvoid main() { gl_FragColor = vec4(v_texCoord, 1.0); }\n");
  std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_EQ(program, nullptr);
  // Only the link message appears, and it comes first: both shaders compiled.
  EXPECT_EQ(errors.find("Shader compile failed"), std::string::npos) << errors;
  EXPECT_EQ(errors.rfind("Failed to link program: ", 0), 0u) << errors;
}

TEST_F(ProgramTest, ValidationFailureGivesNoProgram) {
  // Links, but two samplers of different types both read texture unit 0 (their default),
  // which a program cannot do: validation refuses it.
  testing::internal::CaptureStderr();
  auto program = Program::create(videoVertexShaderSource,
                                 "uniform sampler2D u_flat;\nuniform samplerCube u_cube;\nvarying vec2 v_texCoord;\n"
                                 "void main() { gl_FragColor = texture2D(u_flat, v_texCoord) + "
                                 "textureCube(u_cube, vec3(v_texCoord, 1.0)); }\n");
  std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_EQ(program, nullptr);
  EXPECT_EQ(errors.find("Failed to link program"), std::string::npos) << errors;
  // Validation is reached only after a successful link, so no link message can appear before this
  // one.
  EXPECT_EQ(errors.rfind("Failed to validate: ", 0), 0u) << errors;
  EXPECT_GT(errors.size(), std::string("Failed to validate: ").size()) << "the program's log follows";
}

TEST_F(ProgramTest, CreateStartsFromTheHostsFramebuffer) {
  GLuint other = 0;
  glGenFramebuffers(1, &other);
  // Another framebuffer is bound before create. Binding 0 afterwards shows that create returns to
  // the default framebuffer.
  glBindFramebuffer(GL_FRAMEBUFFER, other);
  auto program = Program::create(osdVertexShaderSource, osdFragmentShaderSource);
  GLint bound = -1;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  EXPECT_EQ(bound, 0);
  glDeleteFramebuffers(1, &other);
}

TEST_F(ProgramTest, LocationsAreCachedAndMatchGL) {
  auto program = Program::create(videoVertexShaderSource, videoFragmentShaderSource);
  ASSERT_NE(program, nullptr);
  const char* uniforms[] = {"u_MVP",           "u_textureY",   "u_textureU", "u_textureV",
                            "u_mYUVToRGB",     "u_mColorTransform", "u_brightness", "u_contrast"};
  for (const char* name : uniforms) {
    GLint location = program->uniformLocation(name);
    EXPECT_EQ(location, glGetUniformLocation(program->name(), name)) << name;
    // The second lookup passes a different pointer holding the same text, so the cache must match
    // by contents, not by address.
    EXPECT_EQ(program->uniformLocation(std::string(name).c_str()), location) << name;
  }
  for (const char* name : {"a_position", "a_texCoord"})
    EXPECT_EQ(program->attributeLocation(name), glGetAttribLocation(program->name(), name)) << name;
}

TEST_F(ProgramTest, UniformSettersReachTheProgram) {
  auto program = Program::create(videoVertexShaderSource, videoFragmentShaderSource);
  ASSERT_NE(program, nullptr);
  // glUniform* calls act on the program in use, so use() must come first.
  program->use();
  program->setUniform1f("u_contrast", 2.5f);
  program->setUniform1i("u_textureV", 2);
  const float columns[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  program->setUniformMatrix4fv("u_mColorTransform", Matrix(columns));
  GLfloat contrast = 0;
  glGetUniformfv(program->name(), program->uniformLocation("u_contrast"), &contrast);
  EXPECT_EQ(contrast, 2.5f);
  GLint unit = 0;
  glGetUniformiv(program->name(), program->uniformLocation("u_textureV"), &unit);
  EXPECT_EQ(unit, 2);
  GLfloat matrix[16] = {};
  glGetUniformfv(program->name(), program->uniformLocation("u_mColorTransform"), matrix);
  // The matrix goes in as given and reads back in the same order, so the setter neither transposes
  // it nor reorders it.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(matrix[i], columns[i]) << "column-major, not transposed, at " << i;
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ProgramDeathTest, UnknownNameStops) {
  auto program = Program::create(videoVertexShaderSource, videoFragmentShaderSource);
  ASSERT_NE(program, nullptr);
  // A name the program lacks aborts with the assertion text from findLocation, which is matched as
  // a regular expression.
  EXPECT_DEATH(program->setUniform1f("u_gamma", 1.0f), "findLocation, openglkit/Program:[0-9]+: \\(result != -1\\)");
  EXPECT_DEATH(program->attributeLocation("a_colour"), "result != -1");
}

TEST_F(ProgramDeathTest, ShaderTypeOutsideVertexAndFragmentStops) {
  // The type is checked in the constructor, before any GL shader object is made.
  EXPECT_DEATH(Shader shader(GL_GEOMETRY_SHADER),
               "Shader, openglkit/Shader:[0-9]+: Invalid parameter not satisfying: type == GL_VERTEX_SHADER \\|\\| "
               "type == GL_FRAGMENT_SHADER");
}

// The overlay blended over the video as the video programs draw it, over one full-view
// quad: a 1 x 1 overlay texture, identity MVP, and a conversion matrix that makes the
// picture the background colour whatever the (unbound) planes hold.
struct BlendCase {
  const char* name;
  // RGBA bytes for the overlay texel, for the picture colour the conversion produces, and for the
  // expected pixel.
  uint8_t osd[4];
  uint8_t background[4];
  uint8_t expected[4];
};

class OsdBlend : public testing::TestWithParam<BlendCase> {};

// A 1 x 1 overlay texture on unit 5, and one quad over the whole view with its texture
// coordinates in the named attribute; drawn and read back at one pixel.
class OverlayQuad {
 public:
  OverlayQuad(Program& program, const uint8_t osd[4], const char* coordAttribute)
      : program_(program), coordAttribute_(coordAttribute) {
    // Order matters. vertexAttribPointer with offset 0 refers to the array buffer bound just
    // before it, and uniforms apply to the program in use. The strip runs top-left, top-right,
    // bottom-left, bottom-right, with texture coordinate (0,0) at the top-left.
    Texture::activeTexture(GL_TEXTURE5);
    osd_.bind();
    osd_.setFilter(GL_NEAREST, GL_NEAREST);
    osd_.setImage(GL_RGBA, 1, 1, GL_UNSIGNED_BYTE, osd);
    const float positions[] = {-1, 1, 0, 1, 1, 0, -1, -1, 0, 1, -1, 0};
    const float coords[] = {0, 0, 1, 0, 0, 1, 1, 1};
    program.use();
    positions_.bind();
    positions_.setData(sizeof positions, positions, GL_STATIC_DRAW);
    program.enableVertexAttribArray("a_position", true);
    program.vertexAttribPointer("a_position", 3, GL_FLOAT, false, 0, 0);
    coords_.bind();
    coords_.setData(sizeof coords, coords, GL_STATIC_DRAW);
    program.enableVertexAttribArray(coordAttribute, true);
    program.vertexAttribPointer(coordAttribute, 2, GL_FLOAT, false, 0, 0);
    program.setUniformMatrix4fv("u_MVP", Matrix::identity());
    program.setUniform1i("u_textureOsd", Texture::unitIndex(GL_TEXTURE5));
  }
  // Turns the attribute arrays off again so later draws in the same context do not read these
  // buffers.
  ~OverlayQuad() {
    for (const char* name : {"a_position", coordAttribute_}) program_.enableVertexAttribArray(name, false);
  }

  // Over a clear of this colour.
  std::array<uint8_t, 4> draw(float r, float g, float b, float a) {
    // The read at (1,1) lies inside the 4 x 4 view, which the quad covers completely.
    glClearColor(r, g, b, a);
    glClear(GL_COLOR_BUFFER_BIT);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    std::array<uint8_t, 4> pixel{};
    glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    return pixel;
  }

 private:
  Program& program_;
  const char* const coordAttribute_;
  Texture osd_;
  ArrayVertexBuffer positions_, coords_;
};

TEST_P(OsdBlend, MixesByOverlayAlpha) {
  test::GLTestContext gl(4, 4);
  if (!gl.isValid()) FAIL() << "no GL context: " << gl.error();
  const auto& c = GetParam();
  for (const char* fragment : {videoFragmentShaderSource, videoNeutralFragmentShaderSource}) {
    SCOPED_TRACE(fragment == videoFragmentShaderSource ? "full program" : "neutral program");
    auto program = Program::create(videoVertexShaderSource, fragment);
    ASSERT_NE(program, nullptr);
    OverlayQuad quad(*program, c.osd, "a_texCoord");
    // Only the last of the four columns, which are elements 12 to 15 in column-major order, is
    // non-zero. So this conversion yields the background colour whatever the planes hold.
    const float constant[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, c.background[0] / 255.0f,
                                c.background[1] / 255.0f, c.background[2] / 255.0f, c.background[3] / 255.0f};
    program->setUniformMatrix4fv("u_mYUVToRGB", Matrix(constant));
    // Only the full program has a colour transform and a contrast; identity and 1 leave the colour
    // unchanged.
    if (fragment == videoFragmentShaderSource) {
      program->setUniformMatrix4fv("u_mColorTransform", Matrix::identity());
      program->setUniform1f("u_contrast", 1.0f);
    }
    program->setUniform1f("u_overlay", 1.0f);
    program->setUniform2f("u_osdScale", 0.25f, 0.25f);
    program->setUniform2f("u_osdOffset", 0.0f, 0.0f);
    const std::array<uint8_t, 4> pixel = quad.draw(0, 0, 0, 0);
    // One step of tolerance allows for rounding. For HalfBlends a = 128/255 ≈ 0.502, so red = 255
    // x 0.502 ≈ 128, blue = 255 x 0.498 ≈ 127, and alpha = 255 x 0.498 + 128 x 0.502 ≈ 191.
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(pixel[i], c.expected[i], 1) << "channel " << i;
  }
}

// Where no picture is drawn, the overlay program gives the same blend over opaque black.
TEST(OsdOverBlack, MixesByOverlayAlpha) {
  test::GLTestContext gl(4, 4);
  if (!gl.isValid()) FAIL() << "no GL context: " << gl.error();
  auto program = Program::create(osdVertexShaderSource, osdFragmentShaderSource);
  ASSERT_NE(program, nullptr);
  const uint8_t half[4] = {255, 0, 0, 128};
  OverlayQuad quad(*program, half, "a_osdTexCoord");
  // The clear is transparent blue, yet the expected pixel is the blend over opaque black, so the
  // program's output does not depend on what the framebuffer held. Red = 255 x 0.502 ≈ 128 and
  // alpha = 255 x 0.498 + 128 x 0.502 ≈ 191.
  const std::array<uint8_t, 4> pixel = quad.draw(0, 0, 1, 0);
  const uint8_t expected[4] = {128, 0, 0, 191};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(pixel[i], expected[i], 1) << "channel " << i;
}

// The last argument turns each case's name into the suffix of its test name.
INSTANTIATE_TEST_SUITE_P(
    Cases, OsdBlend,
    testing::Values(BlendCase{"TransparentShowsBackground", {255, 255, 255, 0}, {10, 20, 30, 255}, {10, 20, 30, 255}},
                    BlendCase{"OpaqueShowsOverlay", {200, 100, 50, 255}, {10, 20, 30, 255}, {200, 100, 50, 255}},
                    // Straight alpha: background x (1 - a) + osd x a, alpha channel included.
                    BlendCase{"HalfBlends", {255, 0, 0, 128}, {0, 0, 255, 255}, {128, 0, 127, 191}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zelvo
