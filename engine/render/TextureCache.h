#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/Device.h"
#include "engine/core/FrameGate.h"
#include "engine/core/GLWorkerContext.h"
#include "engine/core/Ref.h"
#include "engine/core/RefPtr.h"
#include "engine/render/Image.h"
#include "engine/render/TextureStore.h"

namespace engine {

class Image;
class Texture2D;

// The director's textures by key: every texture loaded from a file lives
// under the file's full path, so that everything naming one image shares one
// GL texture. Loads synchronously, or asynchronously through a loader thread
// that only reads and decodes files; a main-thread poll turns decoded images
// into textures, as many as fit a small part of a frame, and answers their
// requesters.
//
// Given an upload context (a GL context that shares objects with the
// screen's), the loader thread also makes each texture's store: the
// driver's first touch of a large store's fresh memory costs tens of
// milliseconds, which would otherwise land in one frame. The poll then only
// wraps finished texture names.
//
// All public operations run on the main thread. The loader thread never
// reads the texture map: the poll finds textures cached in the meantime.
class TextureCache : public Ref {
public:
    using Callback = std::function<void(Texture2D*)>;

    // A rectangle of a picture's pixels, from its top-left corner; an empty
    // one stands for the whole picture.
    struct PixelRect {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        bool empty() const { return width <= 0 || height <= 0; }
    };
    struct AsyncRequest {
        std::string fullPath;
        Callback callback;
        // The pixel format a texture for the file is made in, as it was
        // when the request was made.
        PixelFormat format = PixelFormat::AUTO;
        // What the texture is cached under: the file's full path, or for a
        // cut, the cut's own key.
        std::string key;
        PixelRect cut;
        // For a text drawn ahead: what the device draws (in pixels).
        struct Text {
            std::string text;
            FontDefinition inPixels;
            Device::TextAlign align = Device::TextAlign::TOP_LEFT;
        };
        std::shared_ptr<const Text> text;
    };
    // A finished store (with an upload context), else a decoded image, for
    // a request, or neither: the file could not be decoded, or an earlier
    // queued result already carries it.
    struct LoadedImage {
        AsyncRequest* request = nullptr;
        Image* image = nullptr;
        TextureStore store;
    };

    TextureCache();
    ~TextureCache() override;

    virtual std::string getDescription() const;

    // The texture for the file, loaded on first use; null for an empty path,
    // a file that does not decode or an upload that fails. Not retained for
    // the caller.
    Texture2D* addImage(const std::string& path);
    // The texture under key, else one made from the image (null when its
    // upload fails). Not retained for the caller.
    Texture2D* addImage(Image* image, const std::string& key);
    Texture2D* getTextureForKey(const std::string& key) const;

    // Answers at once with a cached texture; otherwise the loader decodes the
    // file and a later frame answers: with the texture, or with null when
    // the file could not be decoded or uploaded.
    virtual void addImageAsync(const std::string& path, const Callback& callback);
    // The same for a rectangle cut out of the file: the loader decodes the
    // file, keeps only the rectangle's pixels, and the texture made of them
    // is cached under the key answered (named after the file and `name`).
    // For a few small pictures of a large sheet, whose whole pixels would
    // otherwise be decoded, uploaded and held for them. Consecutive cuts of
    // one file decode it once. A rectangle not inside the picture, or a
    // picture stored compressed, answers null.
    std::string addImageCutAsync(const std::string& path, const PixelRect& cut, const std::string& name,
                                 const Callback& callback);
    static std::string cutKey(const std::string& fullPath, const std::string& name) { return fullPath + "#" + name; }
    // Silences the answer of a decoded file still waiting for the poll.
    virtual void unbindImageAsync(const std::string& path);
    virtual void unbindAllImageAsync();

    void removeAllTextures();
    // Drops every texture that only the cache holds, except the kept ones.
    void removeUnusedTextures();
    // The same sweep in steps: stops once budget has been spent, after at
    // least one texture, and answers whether unused ones are left. Deleting
    // a large texture frees its pages and may wait on the driver, so a
    // scene's worth of them at once can take several frames' time; a caller
    // sweeping over frames keeps each frame short.
    bool removeUnusedTextures(std::chrono::microseconds budget);
    void removeTextureForKey(const std::string& key);
    // Drops the file's texture when only the cache holds it and it is not
    // kept, as removeUnusedTextures would, leaving the others: for a large
    // picture a scene has done with while the rest stay for later. Answers
    // whether it went.
    bool removeTextureIfUnused(const std::string& path);

    // Keeps the file's texture through removeUnusedTextures as if a scene
    // held it: for a large picture that scenes to come will want again, so
    // that it is not decoded again each time. The mark is on the file's full
    // path, so it may come before the texture does (an asynchronous add).
    // False lifts the mark; removeTextureForKey and removeAllTextures drop
    // the texture whether kept or not.
    void setTextureKept(const std::string& path, bool kept);
    bool isTextureKept(const std::string& path) const;

    // Has the loader thread make texture stores on this context, which must
    // share objects with the screen's; null (the default) leaves the stores
    // to the main thread's poll. Taken only before the loader thread first
    // starts (false and dropped otherwise); the loader makes it current,
    // and releases and destroys it on its own thread when it quits. Should
    // it not become current there, the poll makes the stores.
    bool setUploadContext(std::unique_ptr<GLWorkerContext> context);

    // The loader fills a large store in bands of about this many bytes
    // (see StoreBands; zero: in one call). With a gate set, its GL calls
    // run in the gate's turns, a band each, apart from the main thread's
    // (see FrameGate), and the main thread's waits on the loader let them
    // run. Taken only before the loader thread first starts (false
    // otherwise). The director sets its gate.
    bool setStoreBandBytes(std::size_t bytes);
    bool setFrameGate(FrameGate* gate);

    // Stops the loader thread and joins it. Requests it has not answered are
    // dropped without their callbacks, and the stores made for them deleted.
    // A loader started again afterwards has no upload context.
    void waitForQuit();

    std::string dumpDebugInfo() const;

    // The poll, scheduled every frame while answers are pending: answers the
    // decoded images in order, until kUploadBudget of the frame is spent
    // (always at least one).
    void pollLoadedImages(float dt);
    static constexpr std::chrono::microseconds kUploadBudget{4000};
    // Another budget; zero answers one image per frame.
    void setUploadBudget(std::chrono::microseconds budget) { _uploadBudget = budget; }

    int getPendingRequestCount() const { return _asyncRefCount; }

    // What the loader thread has done since the cache was made: requests it
    // took off the queue, and images it decoded for them (a file requested
    // again while its image waits for the poll is not decoded again).
    // The texture stores it made on its upload context, and the texts it
    // drew (prepareText).
    struct LoaderStats {
        int requestsHandled = 0;
        int imagesDecoded = 0;
        int storesMade = 0;
        int textsDrawn = 0;
    };
    LoaderStats getLoaderStats() const {
        return {_requestsHandled.load(), _imagesDecoded.load(), _storesMade.load(), _textsDrawn.load()};
    }
    // Files addImage has tried to read and decode on the main thread since
    // the cache was made, whether they decoded and uploaded or not: each
    // stalls the frame that asked, which decoding ahead is there to avoid.
    int getMainThreadDecodes() const { return _mainThreadDecodes; }

    // System-font text drawn ahead of need. A page of text takes tens of
    // milliseconds to lay out, draw and upload, which would fall on the
    // frame a box opens in; asked for during a wait, the loader draws it
    // and makes its store instead. The text is kept under everything that
    // decides its pixels (the text, and the definition as
    // Texture2D::initWithString turns it into pixels), and every label that
    // then shows exactly that text shares the texture rather than drawing
    // it. Each ask holds the text until letPreparedTextGo with the key it
    // answered; the last let-go frees it (labels keep what they took).
    std::string prepareText(const std::string& text, const FontDefinition& definition);
    void letPreparedTextGo(const std::string& key);
    static std::string preparedTextKey(const std::string& text, const FontDefinition& definition);
    // The texture for a label's system-font text: the one drawn ahead when
    // the text was asked for (waiting for the loader if it is drawing it
    // right now), else drawn here, on the main thread. Null when there is
    // nothing to draw.
    RefPtr<Texture2D> textureForText(const std::string& text, const FontDefinition& definition);
    // Texts textureForText has drawn on the main thread since the cache was
    // made; and texts held ahead (arrived or not).
    int getMainThreadTexts() const { return _mainThreadTexts; }
    std::size_t getPreparedTextCount() const { return _preparedTexts.size(); }
    bool isTextPrepared(const std::string& key) const { return _preparedTexts.count(key) != 0; }
    // Tells this cache from any other the process made (a director made
    // anew makes a new cache): keys held from an earlier cache must not be
    // let go on this one, where the same key may be another holder's.
    std::uint64_t getSerial() const { return _serial; }

private:
    void loadImages();
    // The loader's last work: the stores made for results no one took are
    // deleted while its context is current, then the context goes.
    void endUploads(bool madeStores);
    // Uploads the next decoded image and answers its requester; false when
    // none waits.
    bool answerLoadedImage();
    void startLoaderIfNeeded();
    void queueRequest(AsyncRequest* request);
    void freeLeftovers();

    std::thread _loadingThread;
    std::deque<AsyncRequest*> _requestQueue;
    std::deque<LoadedImage*> _imageInfoQueue;
    // Guards the request queue and the quit flag, so that a request or a
    // quit signalled between the loader's check and its wait is never lost.
    std::mutex _requestMutex;
    std::condition_variable _sleepCondition;
    std::mutex _imageInfoMutex;
    bool _needQuit = false;
    std::chrono::microseconds _uploadBudget = kUploadBudget;
    int _asyncRefCount = 0;
    std::atomic<int> _requestsHandled{0};
    std::atomic<int> _imagesDecoded{0};
    std::atomic<int> _storesMade{0};
    std::atomic<int> _textsDrawn{0};
    std::unique_ptr<GLWorkerContext> _uploadContext;
    std::size_t _storeBandBytes = StoreBands::kBandBytes;
    FrameGate* _frameGate = nullptr;
    int _mainThreadDecodes = 0;
    int _mainThreadTexts = 0;
    const std::uint64_t _serial;

    // A text held ahead: its texture once it has arrived, and how many asks
    // hold it.
    struct PreparedText {
        Texture2D* texture = nullptr;
        int holds = 0;
    };
    std::unordered_map<std::string, PreparedText> _preparedTexts;
    // The key of the text the loader is drawing, under _requestMutex; its
    // end is signalled on _textDrawn.
    std::string _textBeingDrawn;
    std::condition_variable _textDrawn;
    // Makes the texture of a loader's text result, or drops the result's
    // store when the text is no longer held or has its texture already.
    void takeTextResult(LoadedImage* loaded);
    // One pending answer fewer: the poll stops with the last.
    void answered();
    std::unordered_map<std::string, Texture2D*> _textures;
    std::unordered_set<std::string> _keptPaths;
};

}  // namespace engine
