#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/Device.h"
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
// that reads, decodes, cuts, draws text and converts pixels, in memory only,
// and makes no GL call; a main-thread poll makes the textures in steps
// (TextureUpload: a large picture's empty store, then its rows in bands),
// as many as fit a small part of each frame, and answers their requesters.
// The loader runs at most a bound of decoded pixels ahead of the poll, and
// a picture's pixels go as soon as its store is whole.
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
        // Work for the loader's thread in place of a picture (runOnLoader).
        std::function<void()> task;
        // The order it was asked in, from 1 (set when queued).
        std::uint64_t serial = 0;
    };
    // Pixels ready to upload, else a decoded image only Texture2D takes
    // (compressed, several levels), for a request; or neither: the file
    // could not be decoded, or an earlier queued result already carries it.
    // Owns all three.
    struct LoadedImage {
        AsyncRequest* request = nullptr;
        Image* image = nullptr;
        std::unique_ptr<TextureUpload> upload;
        // The decoded pixels it counts for in the loader's bound.
        std::size_t bytes = 0;
        ~LoadedImage();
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

    // A keeper's hold on pictures through the sweeps (removeUnusedTextures,
    // removeTextureIfUnused), as if a scene held them: for pictures that
    // scenes to come will want, so that they are not decoded again. Each
    // keeper holds its own, and a picture is the sweeps' only once no
    // keeper holds it, so that one letting go never lifts another's hold.
    // A hold lasts as long as its Keep: destroyed, released or given
    // others, it lets go. It is on the files' full paths, so it may come
    // before the texture does (an asynchronous add); one that outlives its
    // cache lets go of nothing (a director made anew has a cache of its
    // own). removeTextureForKey and removeAllTextures drop a texture held
    // or not. Main thread only, as the cache.
    using KeepCounts = std::unordered_map<std::string, int>;
    class Keep {
    public:
        Keep() = default;
        Keep(Keep&& other) noexcept { *this = std::move(other); }
        Keep& operator=(Keep&& other) noexcept;
        Keep(const Keep&) = delete;
        Keep& operator=(const Keep&) = delete;
        ~Keep() { release(); }

        void release();
        // The full paths it holds, in the order asked, each once.
        const std::vector<std::string>& paths() const { return _paths; }
        // Whether it holds something on that cache rather than an earlier one.
        bool isOn(const TextureCache& cache) const { return !_paths.empty() && _counts.lock() == cache._keepCounts; }

    private:
        friend class TextureCache;
        std::weak_ptr<KeepCounts> _counts;
        std::vector<std::string> _paths;
    };
    // A hold on the pictures (names or full paths; a name that finds no file
    // holds nothing).
    Keep keep(const std::vector<std::string>& paths);
    // Whether any keeper holds the picture.
    bool isTextureKept(const std::string& path) const;

    // The poll fills a large store in bands of about this many bytes, a
    // step each (see TextureUpload; zero: in one step).
    bool setStoreBandBytes(std::size_t bytes);

    // Stops the loader thread and joins it. Requests it has not answered are
    // dropped without their callbacks, and a store half made deleted.
    void waitForQuit();

    std::string dumpDebugInfo() const;

    // The poll, scheduled every frame while answers are pending: makes the
    // loader's results into textures in order and answers them, a step at a
    // time, until kUploadBudget of the frame is spent (always one step at
    // least).
    void pollLoadedImages(float dt);
    static constexpr std::chrono::microseconds kUploadBudget{4000};
    // Another budget; zero takes one step per frame.
    void setUploadBudget(std::chrono::microseconds budget) { _uploadBudget = budget; }

    int getPendingRequestCount() const { return _asyncRefCount; }
    // The last request asked for so far, and whether every request up to
    // it has been answered (or dropped): a scene can wait for what it asked
    // for without waiting for what was asked after it.
    std::uint64_t getRequestMark() const { return _lastSerial; }
    bool isAnsweredUpTo(std::uint64_t mark) const { return _unanswered.empty() || *_unanswered.begin() > mark; }
    // Runs the work on the loader thread after what is queued before it,
    // answered as a request with nothing to answer: for work the main
    // thread should not spend a frame on (giving freed memory back).
    void runOnLoader(std::function<void()> task);
    // Whether the loader can do nothing more until the poll runs: nothing
    // queued and nothing in hand, or a picture in hand waiting for room
    // that has not been made (its results may still wait for the poll).
    // Decided by the state alone: a loader given room is busy from then on,
    // whether or not its thread has woken yet.
    bool isLoaderIdle();
    // Decoded pixels waiting for the poll to make their textures are held
    // to a bound: a picture decoded past it stays in the loader's hand, and
    // the requests after it in the queue, until the poll has made room;
    // nothing is dropped. Results that carry no pixels, texts (small, and a
    // label may be waiting for one) and a lone picture larger than the
    // bound still go. Without it a scene's whole set of pictures waited
    // decoded at once while the poll made their textures a few a frame.
    // A canvas-sized picture and a bit: the loader still keeps ahead of
    // the poll through a loading trip, and what it decodes ahead, freed
    // once made into textures, stays in the process until the trip's end
    // gives it back, on top of the textures made. Zero: no bound.
    static constexpr std::size_t kBytesAheadBound = 4 * 1024 * 1024;
    void setBytesAheadBound(std::size_t bytes);
    // The decoded pixels waiting for the poll now (in the queue and in the
    // store being made), and the most there were since the cache was made.
    std::size_t getBytesAhead();
    std::size_t getPeakBytesAhead();
    // The loader waits this long before each request it takes: a slow
    // machine, for tests.
    void setLoaderDelay(std::chrono::milliseconds delay) { _loaderDelay.store(delay); }

    // What the loader thread has done since the cache was made: requests it
    // took off the queue, and images it decoded for them (a file requested
    // again while its image waits for the poll is not decoded again),
    // and the texts it drew (prepareText).
    struct LoaderStats {
        int requestsHandled = 0;
        int imagesDecoded = 0;
        int textsDrawn = 0;
    };
    LoaderStats getLoaderStats() const { return {_requestsHandled.load(), _imagesDecoded.load(), _textsDrawn.load()}; }
    // Files addImage has tried to read and decode on the main thread since
    // the cache was made, whether they decoded and uploaded or not: each
    // stalls the frame that asked, which decoding ahead is there to avoid.
    int getMainThreadDecodes() const { return _mainThreadDecodes; }

    // System-font text drawn ahead of need. A page of text takes tens of
    // milliseconds to lay out, draw and upload, which would fall on the
    // frame a box opens in; asked for during a wait, the loader draws it
    // and the poll makes its store in its steps instead. The text is kept under everything that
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
    // The loader thread's loop and its steps: the next request (null once
    // asked to quit), dropping a cut's sheet the request does not cut too;
    // whether an earlier result carries the request's key already; the
    // request's image (a file's, a cut out of the sheet, a drawn text);
    // the result handed to the poll.
    void loadImages();
    AsyncRequest* nextRequest(Image*& sheet);
    bool isOnItsWay(const AsyncRequest& request);
    Image* imageFor(const AsyncRequest& request, Image*& sheet);
    void deliver(LoadedImage* loaded);

    // One step of the front result's texture, answering it once made;
    // false when no result waits.
    bool uploadStep();
    // Whether a texture is still wanted for the result (not cached
    // meanwhile, the text still held and without one).
    bool isWanted(const LoadedImage& loaded) const;
    // The result's texture, not retained; null when it failed.
    Texture2D* textureOf(LoadedImage& loaded);
    void answer(std::unique_ptr<LoadedImage> loaded);
    // What the loader is given to read for a file's full path.
    static std::string loaderPathOf(const std::string& fullPath, const std::string& path);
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
    std::atomic<int> _textsDrawn{0};
    std::size_t _storeBandBytes = TextureUpload::kBandBytes;
    // The result whose texture the poll is making (main thread only).
    std::unique_ptr<LoadedImage> _uploading;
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
    // The loader has taken a request and not yet handed its result over
    // (under _requestMutex).
    bool _loading = false;
    std::condition_variable _textDrawn;
    // Makes the texture of a loader's text result at once, or drops the
    // result when the text is no longer held or has its texture already.
    void takeTextResult(std::unique_ptr<LoadedImage> loaded);
    // One pending answer fewer: the poll stops with the last.
    void answered(std::uint64_t serial);
    // The result's pixels no longer count against the bound (made into a
    // store, dropped or taken by the main thread): the loader may go on.
    void letGoAhead(LoadedImage& loaded);
    // Under _imageInfoMutex: whether a result of that many bytes may join
    // those waiting for the poll.
    bool roomAheadFor(std::size_t bytes) const;
    std::condition_variable _roomAhead;
    // Under _imageInfoMutex.
    std::size_t _bytesAhead = 0;
    std::size_t _peakBytesAhead = 0;
    std::size_t _bytesAheadBound = kBytesAheadBound;
    bool _stopWaitingForRoom = false;
    // The loader holds a picture of that many bytes until there is room.
    bool _waitingForRoom = false;
    std::size_t _roomWanted = 0;
    // How many more results this poll may take from the queue: those that
    // were there when it began, so that a frame answers the same results
    // however far the loader gets meanwhile (main thread only).
    std::size_t _resultsThisPoll = 0;
    std::unordered_map<std::string, Texture2D*> _textures;
    // How many keepers hold each full path; shared with the Keeps, which
    // see it gone with the cache.
    std::shared_ptr<KeepCounts> _keepCounts = std::make_shared<KeepCounts>();
    bool isKept(const std::string& fullPath) const { return _keepCounts->count(fullPath) != 0; }
    std::uint64_t _lastSerial = 0;
    std::set<std::uint64_t> _unanswered;
    std::atomic<std::chrono::milliseconds> _loaderDelay{std::chrono::milliseconds(0)};
};

}  // namespace engine
