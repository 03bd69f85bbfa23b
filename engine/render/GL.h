#pragma once

// The GL entry points the engine draws with: OpenGL ES 2 and its extensions.
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

// A frame that draws a texture whose pixels or sampling changed must not
// keep the picture before it, so each texture's contents have a generation
// the frame signature reads. Every call that changes a texture passes
// through here on its way to the driver and takes a new generation for the
// texture it changed: no caller can forget to. (In a macro's own body its
// name calls the driver's function.)
namespace engine::TextureContents {
// The texture bound to the active unit's 2D target changed.
void changedBound();
// The texture bound to the active unit's 2D target was given a new store;
// level 0's size is kept for the renderer (GL ES 2 cannot be asked it).
void definedBound(GLint level, GLsizei width, GLsizei height);
// Each of these names was deleted.
void deleted(GLsizei count, const GLuint* names);
// A framebuffer whose colour is a texture draws into that texture: binding
// one, and leaving one bound for another, each give the texture a new
// generation, so that what is drawn between the two is never missed. The
// framebuffers' textures are known from their attachments.
void bindFramebuffer(GLenum target, GLuint framebuffer);
void framebufferTexture2D(GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level);
void deleteFramebuffers(GLsizei count, const GLuint* names);
}  // namespace engine::TextureContents

#define ENGINE_CHANGES_BOUND_TEXTURE(call) (call, ::engine::TextureContents::changedBound())
#define glTexImage2D(target, level, internalFormat, width, height, ...)       \
    (glTexImage2D(target, level, internalFormat, width, height, __VA_ARGS__), \
     ::engine::TextureContents::definedBound(level, width, height))
#define glTexSubImage2D(...) ENGINE_CHANGES_BOUND_TEXTURE(glTexSubImage2D(__VA_ARGS__))
#define glCompressedTexImage2D(target, level, internalFormat, width, height, ...)       \
    (glCompressedTexImage2D(target, level, internalFormat, width, height, __VA_ARGS__), \
     ::engine::TextureContents::definedBound(level, width, height))
#define glCompressedTexSubImage2D(...) ENGINE_CHANGES_BOUND_TEXTURE(glCompressedTexSubImage2D(__VA_ARGS__))
#define glCopyTexImage2D(target, level, internalFormat, x, y, width, height, border) \
    (glCopyTexImage2D(target, level, internalFormat, x, y, width, height, border),   \
     ::engine::TextureContents::definedBound(level, width, height))
#define glCopyTexSubImage2D(...) ENGINE_CHANGES_BOUND_TEXTURE(glCopyTexSubImage2D(__VA_ARGS__))
#define glGenerateMipmap(...) ENGINE_CHANGES_BOUND_TEXTURE(glGenerateMipmap(__VA_ARGS__))
#define glTexParameteri(...) ENGINE_CHANGES_BOUND_TEXTURE(glTexParameteri(__VA_ARGS__))
#define glTexParameterf(...) ENGINE_CHANGES_BOUND_TEXTURE(glTexParameterf(__VA_ARGS__))
#define glTexParameteriv(...) ENGINE_CHANGES_BOUND_TEXTURE(glTexParameteriv(__VA_ARGS__))
#define glTexParameterfv(...) ENGINE_CHANGES_BOUND_TEXTURE(glTexParameterfv(__VA_ARGS__))
#define glBindFramebuffer(target, framebuffer) ::engine::TextureContents::bindFramebuffer(target, framebuffer)
#define glFramebufferTexture2D(target, attachment, textarget, texture, level) \
    ::engine::TextureContents::framebufferTexture2D(target, attachment, textarget, texture, level)
#define glDeleteFramebuffers(count, names) ::engine::TextureContents::deleteFramebuffers(count, names)
#define glDeleteTextures(count, names) \
    (glDeleteTextures(count, names), ::engine::TextureContents::deleted(count, names))
