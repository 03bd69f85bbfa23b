// The sound libraries' functions that the audio back end and the sound
// decoder call, each opening its library at the first call (LazyLibrary):
// a run that plays no sound, and every run's first frame, loads neither
// library nor the many they pull in (sound servers, codecs).
//
// The fallbacks are what the callers take for "no sound here": no device,
// no extension, a file that does not open. Nothing else is called once the
// device has not opened.
#include <AL/al.h>
#include <AL/alc.h>
#include <sndfile.h>
#include <unistd.h>

#include "engine/platform/linux/LazyLibrary.h"

namespace {

engine::platform::LazyLibrary g_openal("libopenal.so.1");
engine::platform::LazyLibrary g_sndfile("libsndfile.so.1");

const char* const kNoSoundLibrary = "the sound library cannot be loaded";

}  // namespace

ENGINE_LAZY_FUNCTION(g_openal, nullptr, ALCdevice*, alcOpenDevice, (const ALCchar* name), (name))
ENGINE_LAZY_FUNCTION(g_openal, ALC_FALSE, ALCboolean, alcCloseDevice, (ALCdevice * device), (device))
ENGINE_LAZY_FUNCTION(g_openal, nullptr, ALCcontext*, alcCreateContext, (ALCdevice * device, const ALCint* attributes),
                     (device, attributes))
ENGINE_LAZY_FUNCTION(g_openal, , void, alcDestroyContext, (ALCcontext * context), (context))
ENGINE_LAZY_FUNCTION(g_openal, ALC_FALSE, ALCboolean, alcMakeContextCurrent, (ALCcontext * context), (context))
ENGINE_LAZY_FUNCTION(g_openal, nullptr, void*, alcGetProcAddress, (ALCdevice * device, const ALCchar* name),
                     (device, name))
ENGINE_LAZY_FUNCTION(g_openal, ALC_FALSE, ALCboolean, alcIsExtensionPresent, (ALCdevice * device, const ALCchar* name),
                     (device, name))

ENGINE_LAZY_FUNCTION(g_openal, AL_INVALID_OPERATION, ALenum, alGetError, (), ())
ENGINE_LAZY_FUNCTION(g_openal, AL_FALSE, ALboolean, alIsExtensionPresent, (const ALchar* name), (name))
ENGINE_LAZY_FUNCTION(g_openal, , void, alGenBuffers, (ALsizei n, ALuint* buffers), (n, buffers))
ENGINE_LAZY_FUNCTION(g_openal, , void, alDeleteBuffers, (ALsizei n, const ALuint* buffers), (n, buffers))
ENGINE_LAZY_FUNCTION(g_openal, AL_FALSE, ALboolean, alIsBuffer, (ALuint buffer), (buffer))
ENGINE_LAZY_FUNCTION(g_openal, , void, alBufferData,
                     (ALuint buffer, ALenum format, const ALvoid* data, ALsizei size, ALsizei rate),
                     (buffer, format, data, size, rate))
ENGINE_LAZY_FUNCTION(g_openal, , void, alGetBufferi, (ALuint buffer, ALenum param, ALint* value),
                     (buffer, param, value))
ENGINE_LAZY_FUNCTION(g_openal, , void, alGenSources, (ALsizei n, ALuint* sources), (n, sources))
ENGINE_LAZY_FUNCTION(g_openal, , void, alDeleteSources, (ALsizei n, const ALuint* sources), (n, sources))
ENGINE_LAZY_FUNCTION(g_openal, , void, alGetSourcei, (ALuint source, ALenum param, ALint* value),
                     (source, param, value))
ENGINE_LAZY_FUNCTION(g_openal, , void, alSourcei, (ALuint source, ALenum param, ALint value), (source, param, value))
ENGINE_LAZY_FUNCTION(g_openal, , void, alSourcef, (ALuint source, ALenum param, ALfloat value), (source, param, value))
ENGINE_LAZY_FUNCTION(g_openal, , void, alSource3f, (ALuint source, ALenum param, ALfloat x, ALfloat y, ALfloat z),
                     (source, param, x, y, z))
ENGINE_LAZY_FUNCTION(g_openal, , void, alSourcePlay, (ALuint source), (source))
ENGINE_LAZY_FUNCTION(g_openal, , void, alSourcePause, (ALuint source), (source))
ENGINE_LAZY_FUNCTION(g_openal, , void, alSourceStop, (ALuint source), (source))
ENGINE_LAZY_FUNCTION(g_openal, , void, alSourcePlayv, (ALsizei n, const ALuint* sources), (n, sources))
ENGINE_LAZY_FUNCTION(g_openal, , void, alSourcePausev, (ALsizei n, const ALuint* sources), (n, sources))
ENGINE_LAZY_FUNCTION(g_openal, , void, alSourceStopv, (ALsizei n, const ALuint* sources), (n, sources))

// The descriptor is the caller's to give away: closed as the library
// would close it on a failed open.
SNDFILE* sf_open_fd(int fd, int mode, SF_INFO* info, int closeDescriptor) {
    static const auto address = reinterpret_cast<decltype(&::sf_open_fd)>(g_sndfile.symbol("sf_open_fd"));
    if (address != nullptr) return address(fd, mode, info, closeDescriptor);
    if (closeDescriptor) ::close(fd);
    return nullptr;
}
ENGINE_LAZY_FUNCTION(g_sndfile, nullptr, SNDFILE*, sf_open_virtual,
                     (SF_VIRTUAL_IO * io, int mode, SF_INFO* info, void* user), (io, mode, info, user))
ENGINE_LAZY_FUNCTION(g_sndfile, 0, int, sf_close, (SNDFILE * file), (file))
ENGINE_LAZY_FUNCTION(g_sndfile, SF_ERR_UNRECOGNISED_FORMAT, int, sf_error, (SNDFILE * file), (file))
ENGINE_LAZY_FUNCTION(g_sndfile, kNoSoundLibrary, const char*, sf_error_number, (int number), (number))
ENGINE_LAZY_FUNCTION(g_sndfile, kNoSoundLibrary, const char*, sf_strerror, (SNDFILE * file), (file))
ENGINE_LAZY_FUNCTION(g_sndfile, 0, sf_count_t, sf_readf_float, (SNDFILE * file, float* samples, sf_count_t frames),
                     (file, samples, frames))
ENGINE_LAZY_FUNCTION(g_sndfile, 0, sf_count_t, sf_readf_short, (SNDFILE * file, short* samples, sf_count_t frames),
                     (file, samples, frames))
