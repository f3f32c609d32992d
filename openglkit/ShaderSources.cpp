#include "openglkit/ShaderSources.h"

namespace zelvo {

const char* const videoVertexShaderSource = R"(uniform mat4 u_MVP;
attribute vec4 a_position;
attribute vec2 a_texCoord;
varying vec2 v_texCoord;

void main()
{
    gl_Position = u_MVP * a_position;
    v_texCoord = a_texCoord;
}
)";

// Both video shaders start alike: the picture's three planes, and the blend of the
// overlay. With u_overlay set, overlaid() blends the overlay texture over the picture at
// the fragment's place in the view, as a pass of its own over the video drawn into an
// 8-bit target would: the colour rounded as that target stores it, then mixed by the
// overlay's alpha. Otherwise (snapshots, tests of the colours) the picture alone.
#define ZELVO_VIDEO_FRAGMENT_START                                                        \
  "uniform sampler2D u_textureY;\n"                                                       \
  "uniform sampler2D u_textureU;\n"                                                       \
  "uniform sampler2D u_textureV;\n"                                                       \
  "uniform mat4 u_mYUVToRGB;\n"                                                           \
  "varying vec2 v_texCoord;\n"                                                            \
  "uniform float u_overlay;\n"                                                            \
  "uniform sampler2D u_textureOsd;\n"                                                     \
  "uniform vec2 u_osdScale;\n"                                                            \
  "uniform vec2 u_osdOffset;\n"                                                           \
  "\n"                                                                                    \
  "vec4 overlaid(vec4 video)\n"                                                           \
  "{\n"                                                                                   \
  "    if (u_overlay == 0.0) {\n"                                                         \
  "        return video;\n"                                                               \
  "    }\n"                                                                               \
  "    vec4 stored = floor(clamp(video, 0.0, 1.0) * 255.0 + 0.5) / 255.0;\n"              \
  "    vec4 osd = texture2D(u_textureOsd, gl_FragCoord.xy * u_osdScale + u_osdOffset);\n" \
  "    return mix(stored, osd, osd.a);\n"                                                 \
  "}\n"

// The adjustment is skipped at the neutral settings that Plane sends (identity
// transform, brightness 0, contrast factor 1): the HSL round trip clamps saturation
// and lightness, which would whiten colours outside the RGB gamut of an untouched
// picture. A contrast factor of 0 takes the full path and gives flat grey.
// The saturation divisor is kept off zero: lightness 0 or 1 with some chroma happens
// for colours outside the gamut.
const char* const videoFragmentShaderSource = ZELVO_VIDEO_FRAGMENT_START R"(
uniform mat4 u_mColorTransform;
uniform float u_brightness;
uniform float u_contrast;

const float pi = 3.14159265358979323846264338327950288;
const float undefined = 100.0;

void main()
{
    float y = texture2D(u_textureY, v_texCoord).r;
    float u = texture2D(u_textureU, v_texCoord).r;
    float v = texture2D(u_textureV, v_texCoord).r;
    vec4 rgb = u_mYUVToRGB * vec4(y, u, v, 1.0);

    if (u_mColorTransform == mat4(1.0) && u_brightness == 0.0 && u_contrast == 1.0) {
        gl_FragColor = overlaid(rgb);
        return;
    }

    float cmax = max(rgb.r, max(rgb.g, rgb.b));
    float cmin = min(rgb.r, min(rgb.g, rgb.b));
    float chroma = cmax - cmin;
    float hue;
    if (chroma == 0.0) {
        hue = undefined;
    } else {
        if (cmax == rgb.r) {
            hue = mod((rgb.g - rgb.b) / chroma, 6.0);
        } else if (cmax == rgb.g) {
            hue = (rgb.b - rgb.r) / chroma + 2.0;
        } else {
            hue = (rgb.r - rgb.g) / chroma + 4.0;
        }
        hue = hue * pi / 3.0;
    }
    float lightness = (cmax + cmin) / 2.0;
    float saturation = 0.0;
    if (chroma != 0.0) {
        saturation = chroma / max(1.0e-6, 1.0 - abs(2.0 * lightness - 1.0));
    }

    vec3 hsl = (u_mColorTransform * vec4(hue, saturation, lightness, 1.0)).xyz;
    float h = mod(hsl.x, 2.0 * pi);
    float s = clamp(hsl.y, 0.0, 1.0);
    float l = clamp(hsl.z, 0.0, 1.0);
    if (hue == undefined) {
        h = undefined;
    }

    float c = (1.0 - abs(2.0 * l - 1.0)) * s;
    float h6 = h * 3.0 / pi;
    float x = c * (1.0 - abs(mod(h6, 2.0) - 1.0));
    vec3 colour;
    if (h == undefined) {
        colour = vec3(0.0, 0.0, 0.0);
    } else if (h6 >= 0.0 && h6 < 1.0) {
        colour = vec3(c, x, 0.0);
    } else if (h6 >= 1.0 && h6 < 2.0) {
        colour = vec3(x, c, 0.0);
    } else if (h6 >= 2.0 && h6 < 3.0) {
        colour = vec3(0.0, c, x);
    } else if (h6 >= 3.0 && h6 < 4.0) {
        colour = vec3(0.0, x, c);
    } else if (h6 >= 4.0 && h6 < 5.0) {
        colour = vec3(x, 0.0, c);
    } else {
        colour = vec3(c, 0.0, x);
    }
    colour = colour + vec3(l - c / 2.0);

    colour = (colour - 0.5) * u_contrast + 0.5;
    colour = colour + u_brightness;
    gl_FragColor = overlaid(vec4(colour, 1.0));
}
)";

// Must stay the neutral path of the shader above, expression for expression: planes at
// neutral settings are drawn with it and must look the same.
const char* const videoNeutralFragmentShaderSource = ZELVO_VIDEO_FRAGMENT_START R"(
void main()
{
    float y = texture2D(u_textureY, v_texCoord).r;
    float u = texture2D(u_textureU, v_texCoord).r;
    float v = texture2D(u_textureV, v_texCoord).r;
    vec4 rgb = u_mYUVToRGB * vec4(y, u, v, 1.0);
    gl_FragColor = overlaid(rgb);
}
)";

#undef ZELVO_VIDEO_FRAGMENT_START

const char* const osdVertexShaderSource = R"(attribute vec4 a_position;
attribute vec2 a_osdTexCoord;
uniform mat4 u_MVP;
varying vec2 v_osdTexCoord;

void main()
{
    gl_Position = u_MVP * a_position;
    v_osdTexCoord = a_osdTexCoord;
}
)";

// The overlay over the wall's opaque black, where no picture is drawn: what the video
// shaders' blend gives over a black picture.
const char* const osdFragmentShaderSource = R"(uniform sampler2D u_textureOsd;
varying vec2 v_osdTexCoord;

void main()
{
    vec4 osd = texture2D(u_textureOsd, v_osdTexCoord);
    gl_FragColor = mix(vec4(0.0, 0.0, 0.0, 1.0), osd, osd.a);
}
)";

}  // namespace zelvo
