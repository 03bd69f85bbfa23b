#pragma once

// Sources of the built-in programs. Each is compiled behind the engine's
// header (GLProgram), which declares the CC_ built-in uniforms.
namespace engine::shaders {

// Vertex sources.
extern const char* const positionTextureColorVert;       // model-view-projection, colour, texture
extern const char* const positionTextureColorNoMVPVert;  // vertices already in world space
extern const char* const positionColorVert;
extern const char* const positionTextureVert;
extern const char* const positionUColorVert;  // colour and point size from uniforms
extern const char* const positionLengthTextureColorVert;
extern const char* const position3DVert;
extern const char* const skinPosition3DVert;

// Fragment sources.
extern const char* const positionTextureColorFrag;
extern const char* const positionTextureColorAlphaTestFrag;
extern const char* const positionColorFrag;
extern const char* const positionTextureFrag;
extern const char* const positionTextureUColorFrag;
extern const char* const positionTextureA8ColorFrag;
extern const char* const positionLengthTextureColorFrag;
extern const char* const labelDistanceFieldNormalFrag;
extern const char* const labelDistanceFieldGlowFrag;
extern const char* const labelNormalFrag;
extern const char* const labelOutlineFrag;
extern const char* const colorUniform3DFrag;
extern const char* const texture3DFrag;

}  // namespace engine::shaders
