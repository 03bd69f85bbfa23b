#pragma once

// The process-wide entry point for music and sound effects. It keeps no
// state: file names become full paths through the file utilities (a name
// that cannot be found is passed on as it is), volumes are clamped to 0..1,
// and every call goes to the shared audio back end. A null file name does
// nothing (playEffect then returns 0).
//
// Created on first use and never destroyed. Main thread only.
class AudioFacade {
public:
    static AudioFacade* getInstance();

    virtual ~AudioFacade();

    virtual void preloadBackgroundMusic(const char* file);
    virtual void playBackgroundMusic(const char* file, bool loop = false);
    // The music data stays loaded whatever the flag says.
    virtual void stopBackgroundMusic(bool releaseData = false);
    virtual void pauseBackgroundMusic();
    virtual void resumeBackgroundMusic();
    virtual void rewindBackgroundMusic();
    virtual bool willPlayBackgroundMusic();
    virtual bool isBackgroundMusicPlaying();
    virtual float getBackgroundMusicVolume();
    virtual void setBackgroundMusicVolume(float volume);
    virtual float getEffectsVolume();
    virtual void setEffectsVolume(float volume);
    // The id of the effect started, 0 when none was.
    virtual unsigned int playEffect(const char* file, bool loop = false, float pitch = 1.0f, float pan = 0.0f,
                                    float gain = 1.0f);
    virtual void pauseEffect(unsigned int soundId);
    virtual void pauseAllEffects();
    virtual void resumeEffect(unsigned int soundId);
    virtual void resumeAllEffects();
    virtual void stopEffect(unsigned int soundId);
    virtual void stopAllEffects();
    virtual void preloadEffect(const char* file);
    virtual void unloadEffect(const char* file);

protected:
    AudioFacade();
};
