/*
 * Holds the GLSL text of the built-in vertex and fragment programs as raw strings. A vertex source
 * hands its results to a fragment source through varyings, and a pair links only where the
 * varyings the fragment reads have the same names and types in both. Three sets of names are in
 * use: v_fragmentColor with v_texCoord, v_color with v_texcoord, and TextureCoordOut for the 3D
 * sources; GLSL tells upper from lower case, so they don't mix. The GL_ES branches add the
 * precision that GLSL ES asks of floats in a fragment stage and that desktop GLSL can do without.
 */
#include "engine/render/Shaders.h"

namespace engine::shaders {

// ------------------------------------------------------------------ vertex

const char* const positionTextureColorVert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;

#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
#else
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
#endif

void main()
{
    gl_Position = CC_MVPMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
}
)";

// Applies the projection alone, so the model and view transforms must already be in a_position.
// With no matrix of a single node involved, quads of several nodes can share one draw. The
// varyings match positionTextureColorVert, so a fragment source that pairs with one pairs with the
// other.
const char* const positionTextureColorNoMVPVert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;

#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
#else
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
#endif

void main()
{
    gl_Position = CC_PMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
}
)";

// Passes on a colour and no texture coordinates: a fragment source that reads v_texCoord would
// fail to link with it.
const char* const positionColorVert = R"(
attribute vec4 a_position;
attribute vec4 a_color;

#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
#else
varying vec4 v_fragmentColor;
#endif

void main()
{
    gl_Position = CC_MVPMatrix * a_position;
    v_fragmentColor = a_color;
}
)";

// Passes on texture coordinates and no colour, so it suits fragment sources that don't read
// v_fragmentColor, such as positionTextureFrag and positionTextureUColorFrag.
const char* const positionTextureVert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;

#ifdef GL_ES
varying mediump vec2 v_texCoord;
#else
varying vec2 v_texCoord;
#endif

void main()
{
    gl_Position = CC_MVPMatrix * a_position;
    v_texCoord = a_texCoord;
}
)";

// One colour serves the whole draw, yet it travels in v_fragmentColor so that positionColorFrag
// works here unchanged. GL reads gl_PointSize only when it draws points; u_pointSize must be set
// for those, as uniforms start at zero.
const char* const positionUColorVert = R"(
attribute vec4 a_position;
uniform vec4 u_color;
uniform float u_pointSize;

#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
#else
varying vec4 v_fragmentColor;
#endif

void main()
{
    gl_Position = CC_MVPMatrix * a_position;
    gl_PointSize = u_pointSize;
    v_fragmentColor = u_color;
}
)";

// Multiplies the colour by its alpha here, so (1, 0.5, 0, 0.5) leaves as (0.5, 0.25, 0, 0.5); a
// blend that weighs the source by alpha again would darken it. The lower-case a_texcoord and
// v_texcoord are names of their own, shared with positionLengthTextureColorFrag.
const char* const positionLengthTextureColorVert = R"(
#ifdef GL_ES
attribute mediump vec4 a_position;
attribute mediump vec2 a_texcoord;
attribute mediump vec4 a_color;

varying mediump vec4 v_color;
varying mediump vec2 v_texcoord;
#else
attribute vec4 a_position;
attribute vec2 a_texcoord;
attribute vec4 a_color;

varying vec4 v_color;
varying vec2 v_texcoord;
#endif

void main()
{
    v_color = vec4(a_color.rgb * a_color.a, a_color.a);
    v_texcoord = a_texcoord;
    gl_Position = CC_MVPMatrix * a_position;
}
)";

// Turns the texture's vertical axis over, so 0.25 becomes 0.75; a model whose coordinates were
// already flipped would show its picture upside down. The varying carries no precision here while
// texture3DFrag says mediump, which GLSL ES allows between stages.
const char* const position3DVert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;

varying vec2 TextureCoordOut;

void main()
{
    gl_Position = CC_MVPMatrix * a_position;
    TextureCoordOut = a_texCoord;
    TextureCoordOut.y = 1.0 - TextureCoordOut.y;
}
)";

// Up to four joints per vertex; each joint is three rows of an affine
// matrix. Joints after the first count only with a positive weight.
const char* const skinPosition3DVert = R"(
attribute vec3 a_position;
attribute vec4 a_blendWeight;
attribute vec4 a_blendIndex;
attribute vec2 a_texCoord;

const int SKINNING_JOINT_COUNT = 60;
uniform vec4 u_matrixPalette[SKINNING_JOINT_COUNT * 3];

varying vec2 TextureCoordOut;

vec4 getPosition()
{
    float blendWeight = a_blendWeight[0];
    int matrixIndex = int(a_blendIndex[0]) * 3;
    vec4 matrixPalette1 = u_matrixPalette[matrixIndex] * blendWeight;
    vec4 matrixPalette2 = u_matrixPalette[matrixIndex + 1] * blendWeight;
    vec4 matrixPalette3 = u_matrixPalette[matrixIndex + 2] * blendWeight;

    blendWeight = a_blendWeight[1];
    if (blendWeight > 0.0)
    {
        matrixIndex = int(a_blendIndex[1]) * 3;
        matrixPalette1 += u_matrixPalette[matrixIndex] * blendWeight;
        matrixPalette2 += u_matrixPalette[matrixIndex + 1] * blendWeight;
        matrixPalette3 += u_matrixPalette[matrixIndex + 2] * blendWeight;

        blendWeight = a_blendWeight[2];
        if (blendWeight > 0.0)
        {
            matrixIndex = int(a_blendIndex[2]) * 3;
            matrixPalette1 += u_matrixPalette[matrixIndex] * blendWeight;
            matrixPalette2 += u_matrixPalette[matrixIndex + 1] * blendWeight;
            matrixPalette3 += u_matrixPalette[matrixIndex + 2] * blendWeight;

            blendWeight = a_blendWeight[3];
            if (blendWeight > 0.0)
            {
                matrixIndex = int(a_blendIndex[3]) * 3;
                matrixPalette1 += u_matrixPalette[matrixIndex] * blendWeight;
                matrixPalette2 += u_matrixPalette[matrixIndex + 1] * blendWeight;
                matrixPalette3 += u_matrixPalette[matrixIndex + 2] * blendWeight;
            }
        }
    }

    vec4 position = vec4(a_position, 1.0);
    vec4 skinned;
    skinned.x = dot(position, matrixPalette1);
    skinned.y = dot(position, matrixPalette2);
    skinned.z = dot(position, matrixPalette3);
    skinned.w = 1.0;
    return skinned;
}

void main()
{
    vec4 position = getPosition();
    gl_Position = CC_MVPMatrix * position;
    TextureCoordOut = a_texCoord;
    TextureCoordOut.y = 1.0 - TextureCoordOut.y;
}
)";

// ---------------------------------------------------------------- fragment

const char* const positionTextureColorFrag = R"(
#ifdef GL_ES
precision lowp float;
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
#else
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
#endif

void main()
{
    gl_FragColor = v_fragmentColor * texture2D(CC_Texture0, v_texCoord);
}
)";

// Tests the texture's alpha before the vertex colour is applied, so fading a node doesn't change
// its cut-out. With a limit of 0.5, a texel of exactly 0.5 is dropped and 0.6 is kept. A discarded
// fragment leaves depth and stencil untouched too, which blending to nothing would not do.
const char* const positionTextureColorAlphaTestFrag = R"(
#ifdef GL_ES
precision lowp float;
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
#else
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
#endif

uniform float CC_alpha_value;

void main()
{
    vec4 texColor = texture2D(CC_Texture0, v_texCoord);
    if ( texColor.a <= CC_alpha_value )
        discard;
    gl_FragColor = texColor * v_fragmentColor;
}
)";

// Reads no texture; the colour may come from the vertices (positionColorVert) or from a uniform
// (positionUColorVert).
const char* const positionColorFrag = R"(
#ifdef GL_ES
precision lowp float;
varying lowp vec4 v_fragmentColor;
#else
varying vec4 v_fragmentColor;
#endif

void main()
{
    gl_FragColor = v_fragmentColor;
}
)";

// Shows the texel as stored. No colour enters, so a tint or fade given through vertex colours has
// no effect.
const char* const positionTextureFrag = R"(
#ifdef GL_ES
precision lowp float;
varying mediump vec2 v_texCoord;
#else
varying vec2 v_texCoord;
#endif

void main()
{
    gl_FragColor = texture2D(CC_Texture0, v_texCoord);
}
)";

// Scales all four channels by one colour for the whole draw. With premultiplied texels a fade must
// lower u_color's red, green and blue along with its alpha, or the picture grows too bright.
const char* const positionTextureUColorFrag = R"(
#ifdef GL_ES
precision lowp float;
varying mediump vec2 v_texCoord;
#else
varying vec2 v_texCoord;
#endif

uniform vec4 u_color;

void main()
{
    gl_FragColor = texture2D(CC_Texture0, v_texCoord) * u_color;
}
)";

// An alpha-only texture samples as black, so multiplying by the whole texel would lose the colour.
// Colour therefore comes from the vertex and only alpha is multiplied: 0.5 on a texel of 0.5 gives
// 0.25.
const char* const positionTextureA8ColorFrag = R"(
#ifdef GL_ES
precision lowp float;
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
#else
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
#endif

void main()
{
    gl_FragColor = vec4( v_fragmentColor.rgb, v_fragmentColor.a * texture2D(CC_Texture0, v_texCoord).a );
}
)";

// Fragments farther than 1 from the texture origin come out transparent.
const char* const positionLengthTextureColorFrag = R"(
#ifdef GL_ES
varying mediump vec4 v_color;
varying mediump vec2 v_texcoord;
#else
varying vec4 v_color;
varying vec2 v_texcoord;
#endif

void main()
{
    gl_FragColor = v_color*step(0.0, 1.0 - length(v_texcoord));
}
)";

// The texture's alpha is a distance with the glyph's edge at 0.5. The edge is smoothed from 0.46,
// where alpha is 0, through 0.5, where it is one half, to 0.54, where it is full. Red, green and
// blue are not weighed by that alpha.
const char* const labelDistanceFieldNormalFrag = R"(
#ifdef GL_ES
precision lowp float;
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
#else
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
#endif

uniform vec4 u_textColor;

void main()
{
    vec4 color = texture2D(CC_Texture0, v_texCoord);
    float dist = color.a;
    float width = 0.04;
    float alpha = smoothstep(0.5-width, 0.5+width, dist) * u_textColor.a;
    gl_FragColor = v_fragmentColor * vec4(u_textColor.rgb,alpha);
}
)";

// The glow starts outside the glyph's edge because it is measured on the square root: sqrt(0.25)
// is 0.5, so it begins at a distance of 0.25, while the glyph begins at 0.46. At 0.36 the glyph's
// alpha is 0, mu is about 0.1 and the colour is purely u_effectColor. Taking the larger of both
// alphas avoids a gap between glow and glyph.
const char* const labelDistanceFieldGlowFrag = R"(
#ifdef GL_ES
precision lowp float;
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
#else
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
#endif

uniform vec4 u_effectColor;
uniform vec4 u_textColor;

void main()
{
    float dist = texture2D(CC_Texture0, v_texCoord).a;
    float width = 0.04;
    float alpha = smoothstep(0.5-width, 0.5+width, dist);
    float mu = smoothstep(0.5, 1.0, sqrt(dist));
    vec4 color = u_effectColor*(1.0-alpha) + u_textColor*alpha;
    gl_FragColor = v_fragmentColor * vec4(color.rgb, max(alpha,mu)*color.a);
}
)";

// Reads only the texel's alpha, as the glyph's coverage, so an alpha-only texture is enough.
// Coverage weighs alpha and not the colour.
const char* const labelNormalFrag = R"(
#ifdef GL_ES
precision lowp float;
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
#else
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
#endif

uniform vec4 u_textColor;

void main()
{
    gl_FragColor = v_fragmentColor * vec4(u_textColor.rgb, u_textColor.a * texture2D(CC_Texture0, v_texCoord).a );
}
)";

// Alpha holds the glyph, red the outline around it.
const char* const labelOutlineFrag = R"(
#ifdef GL_ES
precision lowp float;
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
#else
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
#endif

uniform vec4 u_effectColor;
uniform vec4 u_textColor;

void main()
{
    vec4 texel = texture2D(CC_Texture0, v_texCoord);
    float fontAlpha = texel.a;
    float outlineAlpha = texel.r;
    if (outlineAlpha > 0.0)
    {
        vec4 color = u_textColor * fontAlpha + u_effectColor * (1.0 - fontAlpha);
        gl_FragColor = v_fragmentColor * vec4( color.rgb,max(fontAlpha,outlineAlpha)*color.a);
    }
    else
    {
        discard;
    }
}
)";

// Reads no varying, and GL lets a vertex stage write one that goes unread, so it links with
// position3DVert and skinPosition3DVert alike.
const char* const colorUniform3DFrag = R"(
#ifdef GL_ES
precision lowp float;
#endif

uniform vec4 u_color;

void main()
{
    gl_FragColor = u_color;
}
)";

// Expects TextureCoordOut already flipped by the 3D vertex sources and doesn't flip it again.
const char* const texture3DFrag = R"(
#ifdef GL_ES
precision lowp float;
varying mediump vec2 TextureCoordOut;
#else
varying vec2 TextureCoordOut;
#endif

uniform vec4 u_color;

void main()
{
    gl_FragColor = texture2D(CC_Texture0, TextureCoordOut) * u_color;
}
)";

}  // namespace engine::shaders
