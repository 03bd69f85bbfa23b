/*
 * Keeps one shared texture per key, loaded either at once on the main thread or through a single
 * loader thread, and also holds texts drawn ahead of need. An asynchronous request goes into the
 * request queue, the loader decodes or draws it and prepares its upload, and a scheduled poll on
 * the main thread moves the result into GL in steps and answers the caller. _requestMutex guards
 * the request queue and the loader's state, _imageInfoMutex the finished results and the bytes
 * they hold. The texture maps, the result being uploaded and the count of open requests are used
 * without a lock and belong to the main thread.
 */
#include "engine/render/TextureCache.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/core/BrokenInstall.h"
#include "engine/core/Device.h"
#include "engine/core/FileUtils.h"
#include "engine/core/Log.h"
#include "engine/core/StringFormat.h"
#include "engine/render/GL.h"
#include "engine/render/Image.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scheduler.h"

namespace engine {

namespace {

// The rectangle's pixels as an image of their own, made opaque-alpha where
// the picture has no alpha; null when the picture is stored compressed or
// in a layout other than 8-bit RGB(A), or the rectangle is not inside it.
Image* cutOut(const Image& picture, const TextureCache::PixelRect& cut) {
    const int width = picture.getWidth();
    const int height = picture.getHeight();
    // Each size is compared with what is left beyond the offset, so a huge rectangle cannot
    // overflow a sum and pass.
    if (cut.x < 0 || cut.y < 0 || cut.empty() || cut.width > width - cut.x || cut.height > height - cut.y) {
        return nullptr;
    }
    const PixelFormat format = picture.getRenderFormat();
    const int bytesPerPixel = format == PixelFormat::RGBA8888 ? 4 : format == PixelFormat::RGB888 ? 3 : 0;
    if (bytesPerPixel == 0 || picture.getNumberOfMipmaps() > 1 ||
        picture.getDataLen() < static_cast<ssize_t>(width) * height * bytesPerPixel) {
        return nullptr;
    }
    // The cut has four bytes a pixel whichever layout the picture has.
    std::vector<unsigned char> pixels(static_cast<std::size_t>(cut.width) * cut.height * 4);
    unsigned char* to = pixels.data();
    for (int row = 0; row < cut.height; ++row) {
        // Rows follow each other without padding. In an RGBA picture 100 pixels wide, a cut at x
        // 10, y 5 starts at (5 * 100 + 10) * 4 = byte 2040.
        const unsigned char* from =
            picture.getData() + (static_cast<std::size_t>(cut.y + row) * width + cut.x) * bytesPerPixel;
        if (bytesPerPixel == 4) {
            std::memcpy(to, from, static_cast<std::size_t>(cut.width) * 4);
            to += static_cast<std::size_t>(cut.width) * 4;
            continue;
        }
        for (int column = 0; column < cut.width; ++column, from += 3, to += 4) {
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
            to[3] = 255;
        }
    }
    auto* image = new Image();
    if (!image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), cut.width, cut.height, 8,
                                picture.isPremultipliedAlpha())) {
        image->release();
        return nullptr;
    }
    return image;
}

// What the device draws for a text, as an image; null when it draws nothing.
Image* drawnText(const TextureCache::AsyncRequest::Text& text) {
    int width = 0;
    int height = 0;
    bool premultiplied = false;
    const Data pixels =
        Device::getTextureDataForText(text.text.c_str(), text.inPixels, text.align, width, height, premultiplied);
    if (pixels.isNull()) return nullptr;
    auto* image = new Image();
    if (!image->initWithRawData(pixels.getBytes(), pixels.getSize(), width, height, 8, premultiplied)) {
        image->release();
        return nullptr;
    }
    return image;
}

// Pictures and texts share the queues but have separate maps, so the key alone does not tell that
// a request is for a text.
bool isTextRequestFor(const TextureCache::AsyncRequest* request, const std::string& key) {
    return request->text != nullptr && request->key == key;
}

// The decoded pixels a result holds until its texture is made.
std::size_t pixelBytesOf(const TextureCache::LoadedImage& loaded) {
    // The loader lets the image go once an upload has been prepared from it, so at most one of the
    // two counts. A failed load or a plain task holds nothing.
    if (loaded.upload != nullptr) return loaded.upload->heldBytes();
    if (loaded.image != nullptr) return static_cast<std::size_t>(std::max<ssize_t>(loaded.image->getDataLen(), 0));
    return 0;
}

// Atomic, so that caches made on different threads still get different numbers. The first one gets
// 1.
std::uint64_t nextCacheSerial() {
    static std::atomic<std::uint64_t> serial{0};
    return ++serial;
}

}  // namespace

TextureCache::TextureCache() : _serial(nextCacheSerial()) {}

TextureCache::~TextureCache() {
    // Normally the director's purge has joined the thread already; a joinable
    // thread left here would end the process.
    waitForQuit();
    // This gives back the cache's own reference; a texture somebody else retained lives on.
    for (auto& entry : _textures) entry.second->release();
    _textures.clear();
    for (auto& entry : _preparedTexts) {
        if (entry.second.texture != nullptr) entry.second.texture->release();
    }
    _preparedTexts.clear();
}

std::string TextureCache::getDescription() const {
    return formatString("<TextureCache | Number of textures = %d>", static_cast<int>(_textures.size()));
}

// Textures are stored under their full path, so different spellings of one file share an entry.
// The new texture's first reference becomes the cache's, and the caller gets a pointer it does not
// own.
Texture2D* TextureCache::addImage(const std::string& path) {
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(path);
    // An empty path is not reported as a broken install; it simply yields null.
    if (fullPath.empty() && !path.empty()) {
        logError("TextureCache: %s: no such file", path.c_str());
        reportBrokenInstall(InstallFile::Picture, path, "no such file");
    }
    if (fullPath.empty()) return nullptr;
    auto found = _textures.find(fullPath);
    if (found != _textures.end()) return found->second;

    Image* image = new Image();
    Texture2D* texture = nullptr;
    ++_mainThreadDecodes;
    // Each one stalls its frame: a trace names the file, so that a run can
    // tell which pictures a scene should have had decoded ahead.
    logTrace("TextureCache: decoding %s on the main thread", fullPath.c_str());
    if (image->initWithImageFile(fullPath)) {
        texture = new Texture2D();
        if (texture->initWithImage(image)) {
            _textures.emplace(fullPath, texture);
        } else {
            // Nobody would own an uncached texture.
            texture->release();
            texture = nullptr;
        }
    } else {
        // The picture reader has said why.
        reportBrokenInstall(InstallFile::Picture, fullPath, "missing, damaged or cut short");
    }
    image->release();
    return texture;
}

// The key is used as given, without a file lookup. A cached texture is returned even when image is
// null.
Texture2D* TextureCache::addImage(Image* image, const std::string& key) {
    auto found = _textures.find(key);
    if (found != _textures.end()) return found->second;
    if (image == nullptr) return nullptr;
    auto* texture = new Texture2D();
    if (!texture->initWithImage(image)) {
        texture->release();
        return nullptr;
    }
    _textures.emplace(key, texture);
    // A second reference that lasts until the autorelease pool is drained. Until then the count is
    // above 1, so a sweep of unused textures cannot take it before the caller retains it.
    texture->retain();
    texture->autorelease();
    return texture;
}

// The key as given comes first, which finds textures added under a free name or a cut's key; only
// then is it resolved as a file name.
Texture2D* TextureCache::getTextureForKey(const std::string& key) const {
    auto found = _textures.find(key);
    if (found == _textures.end()) found = _textures.find(FileUtils::getInstance()->fullPathForFilename(key));
    return found == _textures.end() ? nullptr : found->second;
}

void TextureCache::startLoaderIfNeeded() {
    // A joinable thread is still running or has yet to be joined, so a second one is never started
    // beside it.
    if (_loadingThread.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(_requestMutex);
        // An earlier waitForQuit() left both flags set. They must be cleared before the thread
        // starts, or it would end at its first request.
        _needQuit = false;
    }
    {
        std::lock_guard<std::mutex> lock(_imageInfoMutex);
        _stopWaitingForRoom = false;
    }
    _loadingThread = std::thread(&TextureCache::loadImages, this);
}

std::string TextureCache::loaderPathOf(const std::string& fullPath, const std::string& path) {
    // The loader reads absolute paths only: the search for any other (a
    // missing file's name comes back as it was given) reads and fills the
    // file utilities' path cache, which the main thread uses meanwhile.
    // An empty one is answered with null.
    if (FileUtils::getInstance()->isAbsolutePath(fullPath)) return fullPath;
    if (!path.empty()) {
        logError("TextureCache: %s: no such file", path.c_str());
        reportBrokenInstall(InstallFile::Picture, path, "no such file");
    }
    return {};
}

// A cached texture is answered inside this call, so the callback may run before it returns.
// Otherwise the callback runs from a later poll, with null if the load failed.
void TextureCache::addImageAsync(const std::string& path, const Callback& callback) {
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(path);
    auto found = _textures.find(fullPath);
    if (found != _textures.end()) {
        if (callback) callback(found->second);
        return;
    }

    // The path to read and the key are separate: a missing file gets an empty path for the loader
    // but keeps its name as the key.
    queueRequest(new AsyncRequest{
        loaderPathOf(fullPath, path), callback, Texture2D::getDefaultAlphaPixelFormat(), fullPath, {}, nullptr, {}, 0});
}

std::string TextureCache::addImageCutAsync(const std::string& path, const PixelRect& cut, const std::string& name,
                                           const Callback& callback) {
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(path);
    // The sheet's full path and the name make the key, so the cut is cached apart from the sheet
    // itself.
    std::string key = cutKey(fullPath, name);
    auto found = _textures.find(key);
    if (found != _textures.end()) {
        if (callback) callback(found->second);
        return key;
    }
    queueRequest(new AsyncRequest{
        loaderPathOf(fullPath, path), callback, Texture2D::getDefaultAlphaPixelFormat(), key, cut, nullptr, {}, 0});
    return key;
}

// Takes ownership of the request. The first open request schedules the poll, and answered()
// unschedules it when the last one is done, so an idle cache costs nothing per frame.
void TextureCache::queueRequest(AsyncRequest* request) {
    startLoaderIfNeeded();
    if (_asyncRefCount == 0) {
        Director::getInstance()->getScheduler()->schedule(static_cast<SEL_SCHEDULE>(&TextureCache::pollLoadedImages),
                                                          this, 0, false);
    }
    ++_asyncRefCount;
    // Set before the request is queued, since the loader may pick it up at once. Serials start at
    // 1, which lets textureForText() use 0 for none.
    request->serial = ++_lastSerial;
    _unanswered.insert(request->serial);

    {
        std::lock_guard<std::mutex> lock(_requestMutex);
        _requestQueue.push_back(request);
    }
    _sleepCondition.notify_one();
}

// Takes effect with the next result the poll picks up; an upload under way keeps its band size.
bool TextureCache::setStoreBandBytes(std::size_t bytes) {
    _storeBandBytes = bytes;
    return true;
}

TextureCache::AsyncRequest* TextureCache::nextRequest(Image*& sheet) {
    std::unique_lock<std::mutex> lock(_requestMutex);
    // The sheet is kept only when the very next request cuts the same file. It is let go before
    // the wait, so a sleeping loader does not hold a decoded sheet.
    if (sheet != nullptr && (_requestQueue.empty() || _requestQueue.front()->cut.empty() ||
                             _requestQueue.front()->fullPath != sheet->getFilePath())) {
        sheet->release();
        sheet = nullptr;
    }
    _sleepCondition.wait(lock, [this] { return _needQuit || !_requestQueue.empty(); });
    // Quitting does not wait for the queue: the purge drops what is left.
    if (_needQuit) return nullptr;
    AsyncRequest* request = _requestQueue.front();
    _requestQueue.pop_front();
    // Set under the same lock as the pop, so at every moment a request is seen either in the queue
    // or as being worked on. isLoaderIdle() and textureForText() rely on that.
    _loading = true;
    if (request->text != nullptr) _textBeingDrawn = request->key;
    return request;
}

// Only results that hold pixels count. After a failed one the file is tried again for the next
// request.
bool TextureCache::isOnItsWay(const AsyncRequest& request) {
    std::lock_guard<std::mutex> lock(_imageInfoMutex);
    return std::any_of(_imageInfoQueue.begin(), _imageInfoQueue.end(), [&request](const LoadedImage* loaded) {
        return (loaded->image != nullptr || loaded->upload != nullptr) && loaded->request->key == request.key;
    });
}

// Draws the text, decodes the whole file or cuts from a sheet, as the request asks. The caller
// owns the image it gets; sheet stays with the loader for the next request.
Image* TextureCache::imageFor(const AsyncRequest& request, Image*& sheet) {
    if (request.text != nullptr) {
        ++_textsDrawn;
        return drawnText(*request.text);
    }
    if (request.cut.empty()) {
        auto* image = new Image();
        if (image->initWithImageFileThreadSafe(request.fullPath)) {
            ++_imagesDecoded;
            return image;
        }
        image->release();
        // An empty path was told as missing when it was asked for.
        if (!request.fullPath.empty())
            reportBrokenInstall(InstallFile::Picture, request.fullPath, "missing, damaged or cut short");
        return nullptr;
    }
    // A sheet still held here is of the right file, as nextRequest() has dropped any other.
    if (sheet == nullptr) {
        sheet = new Image();
        if (sheet->initWithImageFileThreadSafe(request.fullPath)) {
            ++_imagesDecoded;
        } else {
            sheet->release();
            sheet = nullptr;
            if (!request.fullPath.empty())
                reportBrokenInstall(InstallFile::Picture, request.fullPath, "missing, damaged or cut short");
        }
    }
    return sheet != nullptr ? cutOut(*sheet, request.cut) : nullptr;
}

// Call with _imageInfoMutex held. A bound of 0 means no limit, and with nothing ahead any size
// passes, or a picture larger than the bound would wait for ever. With a bound of 100 and 60
// ahead, 40 more fit and 41 wait.
bool TextureCache::roomAheadFor(std::size_t bytes) const {
    return _bytesAheadBound == 0 || _bytesAhead == 0 || _bytesAhead + bytes <= _bytesAheadBound;
}

void TextureCache::deliver(LoadedImage* loaded) {
    // Read now, because once the result is queued and the lock released the main thread may delete
    // it.
    const bool isText = loaded->request->text != nullptr;
    loaded->bytes = pixelBytesOf(*loaded);
    {
        std::unique_lock<std::mutex> lock(_imageInfoMutex);
        // Texts skip the wait: the main thread may be blocked in textureForText() until this one
        // is delivered, and it is the main thread that makes room.
        if (!isText && !roomAheadFor(loaded->bytes)) {
            _waitingForRoom = true;
            _roomWanted = loaded->bytes;
            // Quitting ends the wait too. The result is then queued regardless and freed with the
            // leftovers.
            _roomAhead.wait(lock, [this, loaded] { return _stopWaitingForRoom || roomAheadFor(loaded->bytes); });
            _waitingForRoom = false;
        }
        _imageInfoQueue.push_back(loaded);
        _bytesAhead += loaded->bytes;
        _peakBytesAhead = std::max(_peakBytesAhead, _bytesAhead);
        ++_requestsHandled;
    }
    {
        // Cleared only after the result is queued, so that whoever waits for this text finds it
        // there on waking. The two locks are taken one after the other, never nested.
        std::lock_guard<std::mutex> lock(_requestMutex);
        _loading = false;
        _textBeingDrawn.clear();
    }
    // The main thread may be waiting for this text rather than drawing it
    // a second time.
    if (isText) _textDrawn.notify_all();
}

// The task takes its turn behind requests already queued. Its empty result still passes through
// the poll, which is what brings the count of open requests back down.
void TextureCache::runOnLoader(std::function<void()> task) {
    queueRequest(new AsyncRequest{{}, nullptr, PixelFormat::AUTO, {}, {}, nullptr, std::move(task), 0});
}

bool TextureCache::isLoaderIdle() {
    {
        std::lock_guard<std::mutex> lock(_imageInfoMutex);
        // A loader waiting for room can do nothing until the main thread takes a result, so it
        // counts as idle although its request is not finished.
        if (_waitingForRoom && !_stopWaitingForRoom && !roomAheadFor(_roomWanted)) return true;
    }
    std::lock_guard<std::mutex> lock(_requestMutex);
    return _requestQueue.empty() && !_loading;
}

void TextureCache::setBytesAheadBound(std::size_t bytes) {
    {
        std::lock_guard<std::mutex> lock(_imageInfoMutex);
        _bytesAheadBound = bytes;
    }
    // A higher bound, or none, may let a waiting result through.
    _roomAhead.notify_all();
}

std::size_t TextureCache::getBytesAhead() {
    std::lock_guard<std::mutex> lock(_imageInfoMutex);
    return _bytesAhead;
}

// The highest value reached; neither letGoAhead() nor freeLeftovers() lowers it.
std::size_t TextureCache::getPeakBytesAhead() {
    std::lock_guard<std::mutex> lock(_imageInfoMutex);
    return _peakBytesAhead;
}

// Takes a result's bytes off the total once: the size is set to 0 afterwards, so a second call
// does nothing.
void TextureCache::letGoAhead(LoadedImage& loaded) {
    if (loaded.bytes == 0) return;
    {
        std::lock_guard<std::mutex> lock(_imageInfoMutex);
        _bytesAhead -= loaded.bytes;
    }
    loaded.bytes = 0;
    _roomAhead.notify_all();
}

// The loader thread's body. It runs until nextRequest() answers null, which happens only on
// quitting, and delivers exactly one result for each request it takes.
void TextureCache::loadImages() {
    Device::startWorkerThread("texture loader");
    // A sheet decoded for a cut, kept while the next request cuts it too.
    Image* sheet = nullptr;
    while (AsyncRequest* request = nextRequest(sheet)) {
        if (const auto delay = _loaderDelay.load(); delay.count() > 0) std::this_thread::sleep_for(delay);
        // The result owns its request from here on and deletes it in its destructor.
        auto* loaded = new LoadedImage{request, nullptr, nullptr};
        if (request->task) {
            request->task();
            deliver(loaded);
            continue;
        }
        // A file already on its way to the main thread is decoded once; the
        // poll answers the later requests from the cache. A file that does
        // not decode is still answered, with null, so that the requester
        // hears back and the poll can stop.
        if (!isOnItsWay(*request)) loaded->image = imageFor(*request, sheet);
        // Converted and looked over here, so that the main thread only
        // copies the pixels into the store.
        loaded->upload = TextureUpload::prepare(loaded->image, request->format);
        // Without an upload the image stays in the result, and textureOf() uploads it whole on the
        // main thread.
        if (loaded->upload != nullptr) {
            loaded->image->release();
            loaded->image = nullptr;
        }
        deliver(loaded);
    }
    if (sheet != nullptr) sheet->release();
}

void TextureCache::pollLoadedImages(float /*dt*/) {
    // Small pictures are answered together, so that a loading screen's many
    // requests are ready before it ends; a large one goes up a band a step
    // over the frames it needs. At least one step a frame.
    const auto start = std::chrono::steady_clock::now();
    {
        std::lock_guard<std::mutex> lock(_imageInfoMutex);
        // Only the results present now are taken in this poll. If three are waiting and a fourth
        // arrives meanwhile, the fourth is left for the next frame.
        _resultsThisPoll = _imageInfoQueue.size();
    }
    while (uploadStep()) {
        if (_asyncRefCount == 0 || std::chrono::steady_clock::now() - start >= _uploadBudget) break;
    }
}

// Does one piece of work: a band of the current upload, or the finishing and answering of a
// result. False means that nothing is left to take in this poll.
bool TextureCache::uploadStep() {
    if (_uploading == nullptr) {
        // The lock covers only the taking. The upload runs without it, so the loader can deliver
        // in the meantime.
        std::lock_guard<std::mutex> lock(_imageInfoMutex);
        if (_imageInfoQueue.empty() || _resultsThisPoll == 0) return false;
        --_resultsThisPoll;
        _uploading.reset(_imageInfoQueue.front());
        _imageInfoQueue.pop_front();
        if (_uploading->upload != nullptr) _uploading->upload->setBandBytes(_storeBandBytes);
    }
    // A texture cached meanwhile, or a text no longer wanted, needs no store.
    TextureUpload* upload = _uploading->upload.get();
    // Until step() reports the store whole, the result stays in _uploading and the next call,
    // perhaps a frame later, goes on with it.
    if (upload != nullptr && isWanted(*_uploading) && !upload->step()) return true;
    // Moved out before the answer, so that a callback which calls back into the cache does not
    // meet a finished result in _uploading.
    std::unique_ptr<LoadedImage> loaded = std::move(_uploading);
    // Its store is whole, or it needs none: its pixels are gone or about to.
    letGoAhead(*loaded);
    // The request dies with the result that is handed on below, so its serial is read first.
    const std::uint64_t serial = loaded->request->serial;
    if (loaded->request->text != nullptr) {
        takeTextResult(std::move(loaded));
    } else {
        answer(std::move(loaded));
    }
    // Counted off after the callback. A request queued by the callback then finds the count above
    // 0, and the poll stays scheduled without a break.
    answered(serial);
    return true;
}

// A picture is wanted until its key is cached. A text is wanted while its entry exists without a
// texture; letPreparedTextGo() removes the entry once nobody holds it.
bool TextureCache::isWanted(const LoadedImage& loaded) const {
    if (loaded.request->text == nullptr) return _textures.count(loaded.request->key) == 0;
    auto found = _preparedTexts.find(loaded.request->key);
    return found != _preparedTexts.end() && found->second.texture == nullptr;
}

// The caller owns the reference it gets. Null when the load failed, the upload failed, or the
// result never had pixels because an earlier one was to bring them.
Texture2D* TextureCache::textureOf(LoadedImage& loaded) {
    auto* texture = new Texture2D();
    const bool made = loaded.upload != nullptr
                          ? !loaded.upload->failed() && texture->initWithStore(loaded.upload->take())
                          : loaded.image != nullptr && texture->initWithImage(loaded.image);
    if (made) return texture;
    texture->release();
    return nullptr;
}

void TextureCache::answer(std::unique_ptr<LoadedImage> loaded) {
    const std::string& fullPath = loaded->request->key;
    // Cached since the request (a synchronous load, or an earlier answer):
    // reused, never duplicated.
    auto found = _textures.find(fullPath);
    Texture2D* texture = found != _textures.end() ? found->second : textureOf(*loaded);
    if (found == _textures.end() && texture != nullptr) {
        _textures.emplace(fullPath, texture);
        // Keeps the texture alive until the autorelease pool is drained, even if the callback
        // removes it from the cache.
        texture->retain();
        texture->autorelease();
    }
    // The callback is empty after an unbind, and gets null when no texture could be made.
    if (loaded->request->callback) loaded->request->callback(texture);
}

TextureCache::LoadedImage::~LoadedImage() {
    if (image != nullptr) image->release();
    delete request;
}

// Due once for each queued request, however it ends: uploaded, drawn elsewhere or no longer
// needed.
void TextureCache::answered(std::uint64_t serial) {
    _unanswered.erase(serial);
    if (--_asyncRefCount == 0) {
        Director::getInstance()->getScheduler()->unschedule(static_cast<SEL_SCHEDULE>(&TextureCache::pollLoadedImages),
                                                            this);
    }
}

// --- Text drawn ahead ---

std::string TextureCache::preparedTextKey(const std::string& text, const FontDefinition& definition) {
    // The key is built from the definition in pixels, so a change of content scale gives another
    // key. The default pixel format is part of it because the texture is made in that format. An
    // empty key means that the text cannot be drawn ahead.
    FontDefinition inPixels;
    Device::TextAlign align = Device::TextAlign::TOP_LEFT;
    if (text.empty() || !Texture2D::textDrawingFor(definition, inPixels, align)) return {};
    // The size of a stroke that is switched off is written as 0, so definitions differing only
    // there share one drawing.
    const FontDefinition::Stroke& stroke = inPixels.stroke;
    const Color3B& fill = inPixels.fillColor;
    // The text goes last: it may hold any byte.
    return formatString("%s|%d|%x|%.3f|%.3f|%d,%d,%d|%d:%d,%d,%d:%.3f|%d|", inPixels.fontName.c_str(),
                        inPixels.fontSize, static_cast<unsigned>(align), static_cast<double>(inPixels.dimensions.width),
                        static_cast<double>(inPixels.dimensions.height), fill.r, fill.g, fill.b, stroke.enabled ? 1 : 0,
                        stroke.color.r, stroke.color.g, stroke.color.b,
                        static_cast<double>(stroke.enabled ? stroke.size : 0.0f),
                        static_cast<int>(Texture2D::getDefaultAlphaPixelFormat())) +
           text;
}

// Each call that returns a key adds a hold, to be given back through letPreparedTextGo(). Two
// calls for the same text make two holds but queue one drawing, and the texture goes with the
// second release.
std::string TextureCache::prepareText(const std::string& text, const FontDefinition& definition) {
    std::string key = preparedTextKey(text, definition);
    if (key.empty()) return key;
    auto [entry, added] = _preparedTexts.try_emplace(key);
    ++entry->second.holds;
    if (!added) return key;

    auto drawing = std::make_shared<AsyncRequest::Text>();
    drawing->text = text;
    // The answer needs no check: preparedTextKey() has just accepted the same definition.
    Texture2D::textDrawingFor(definition, drawing->inPixels, drawing->align);
    auto* request =
        new AsyncRequest{{}, nullptr, Texture2D::getDefaultAlphaPixelFormat(), key, {}, std::move(drawing), {}, 0};
    queueRequest(request);
    return key;
}

// An unknown or empty key is ignored. The entry goes first, so isWanted() turns down a drawing
// that finishes later.
void TextureCache::letPreparedTextGo(const std::string& key) {
    auto found = _preparedTexts.find(key);
    if (found == _preparedTexts.end() || --found->second.holds > 0) return;
    if (found->second.texture != nullptr) found->second.texture->release();
    _preparedTexts.erase(found);

    // Not drawn yet: it need not be. One being drawn or on its way to the
    // poll is dropped there.
    AsyncRequest* unneeded = nullptr;
    {
        std::lock_guard<std::mutex> lock(_requestMutex);
        auto queued = std::find_if(_requestQueue.begin(), _requestQueue.end(),
                                   [&key](const AsyncRequest* request) { return isTextRequestFor(request, key); });
        if (queued != _requestQueue.end()) {
            unneeded = *queued;
            _requestQueue.erase(queued);
        }
    }
    if (unneeded != nullptr) {
        // The loader will never deliver this request, so it is counted off here.
        answered(unneeded->serial);
        delete unneeded;
    }
}

void TextureCache::takeTextResult(std::unique_ptr<LoadedImage> loaded) {
    if (!isWanted(*loaded)) return;
    // The poll's steps may have begun the store; a label that needs the
    // text now has it finished here.
    if (loaded->upload != nullptr) {
        while (!loaded->upload->step()) {}
    }
    // The entry takes over the reference. After a failed drawing it stays null, and
    // textureForText() then draws the text itself.
    _preparedTexts[loaded->request->key].texture = textureOf(*loaded);
}

// Returns the prepared texture if there is one, hurries along one still in the making, and
// otherwise draws on the spot. Null for an empty text or a failed drawing.
RefPtr<Texture2D> TextureCache::textureForText(const std::string& text, const FontDefinition& definition) {
    if (text.empty()) return nullptr;
    const std::string key = preparedTextKey(text, definition);
    auto found = key.empty() ? _preparedTexts.end() : _preparedTexts.find(key);
    if (found != _preparedTexts.end() && found->second.texture == nullptr) {
        // Asked for but not here yet. Still queued: drawn here, as the
        // loader would only draw it later. Being drawn: waited for, as
        // drawing it here would first wait for that drawing anyway (system
        // text is drawn by one thread at a time). Drawn: taken from the
        // poll's queue now.
        std::uint64_t serial = 0;
        {
            std::unique_lock<std::mutex> lock(_requestMutex);
            auto queued = std::find_if(_requestQueue.begin(), _requestQueue.end(),
                                       [&key](const AsyncRequest* request) { return isTextRequestFor(request, key); });
            if (queued != _requestQueue.end()) {
                // Removed from the queue, the request will not reach the loader. A non-zero serial
                // also tells the code below that there is no result to look for.
                serial = (*queued)->serial;
                delete *queued;
                _requestQueue.erase(queued);
            } else {
                // Returns at once if the loader is not drawing this text, for instance because its
                // result is already queued.
                _textDrawn.wait(lock, [this, &key] { return _textBeingDrawn != key; });
            }
        }
        std::unique_ptr<LoadedImage> loaded;
        // The poll may have taken the result already and uploaded part of it; takeTextResult()
        // then finishes the remaining bands in one go.
        if (serial == 0 && _uploading != nullptr && isTextRequestFor(_uploading->request, key)) {
            loaded = std::move(_uploading);
        } else if (serial == 0) {
            std::lock_guard<std::mutex> lock(_imageInfoMutex);
            auto result =
                std::find_if(_imageInfoQueue.begin(), _imageInfoQueue.end(),
                             [&key](const LoadedImage* image) { return isTextRequestFor(image->request, key); });
            if (result != _imageInfoQueue.end()) {
                loaded.reset(*result);
                _imageInfoQueue.erase(result);
            }
        }
        if (loaded != nullptr) {
            serial = loaded->request->serial;
            letGoAhead(*loaded);
            takeTextResult(std::move(loaded));
        }
        // Still 0 if no request was open, as after a drawing that failed earlier; nothing may be
        // counted off then.
        if (serial != 0) answered(serial);
        found = _preparedTexts.find(key);
    }
    if (found != _preparedTexts.end() && found->second.texture != nullptr)
        return RefPtr<Texture2D>(found->second.texture);

    ++_mainThreadTexts;
    auto texture = RefPtr<Texture2D>::adopt(new Texture2D());
    if (!texture->initWithString(text.c_str(), definition)) return nullptr;
    // The text was prepared but had no texture, so this one is stored with a reference of its own,
    // and later labels share it until the last hold goes.
    if (found != _preparedTexts.end()) {
        texture->retain();
        found->second.texture = texture.get();
    }
    return texture;
}

// Only the callback is dropped; the picture is still uploaded and cached.
void TextureCache::unbindImageAsync(const std::string& path) {
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(path);
    if (_uploading != nullptr && _uploading->request->key == fullPath) {
        _uploading->request->callback = nullptr;
        return;
    }
    std::lock_guard<std::mutex> lock(_imageInfoMutex);
    for (LoadedImage* loaded : _imageInfoQueue) {
        if (loaded->request->key == fullPath) {
            loaded->request->callback = nullptr;
            break;
        }
    }
}

void TextureCache::unbindAllImageAsync() {
    if (_uploading != nullptr) _uploading->request->callback = nullptr;
    std::lock_guard<std::mutex> lock(_imageInfoMutex);
    for (LoadedImage* loaded : _imageInfoQueue) loaded->request->callback = nullptr;
}

// Textures kept through keep() go as well; their counts remain and apply again once the same path
// is loaded.
void TextureCache::removeAllTextures() {
    for (auto& entry : _textures) entry.second->release();
    _textures.clear();
}

void TextureCache::removeUnusedTextures() {
    for (auto it = _textures.begin(); it != _textures.end();) {
        // A count of 1 is the cache's own reference, so nobody else uses the texture.
        if (it->second->getReferenceCount() == 1 && !isKept(it->first)) {
            it->second->release();
            it = _textures.erase(it);
        } else {
            ++it;
        }
    }
}

// True means that unused textures remain and another call is needed. At least one goes in each
// call, so even a budget of 0 gets there: with three unused textures, successive calls answer
// true, true and false.
bool TextureCache::removeUnusedTextures(std::chrono::microseconds budget) {
    const auto start = std::chrono::steady_clock::now();
    bool removedOne = false;
    for (auto it = _textures.begin(); it != _textures.end();) {
        if (it->second->getReferenceCount() != 1 || isKept(it->first)) {
            ++it;
            continue;
        }
        if (removedOne && std::chrono::steady_clock::now() - start >= budget) return true;
        it->second->release();
        it = _textures.erase(it);
        removedOne = true;
    }
    return false;
}

// Removes the entry even if the texture is in use or kept. Other holders keep their reference, and
// the next request for the key loads it anew.
void TextureCache::removeTextureForKey(const std::string& key) {
    auto found = _textures.find(key);
    if (found == _textures.end()) found = _textures.find(FileUtils::getInstance()->fullPathForFilename(key));
    if (found == _textures.end()) return;
    found->second->release();
    _textures.erase(found);
}

// Applies the same test as the sweeps to a single file and answers whether it was removed.
bool TextureCache::removeTextureIfUnused(const std::string& path) {
    auto found = _textures.find(FileUtils::getInstance()->fullPathForFilename(path));
    if (found == _textures.end() || found->second->getReferenceCount() != 1 || isKept(found->first)) {
        return false;
    }
    found->second->release();
    _textures.erase(found);
    return true;
}

// Counts paths, not textures, so a picture can be kept before it is loaded. A path named twice in
// one call counts once, while two Keep objects for the same path count 2 and both must go.
TextureCache::Keep TextureCache::keep(const std::vector<std::string>& paths) {
    Keep held;
    held._counts = _keepCounts;
    for (const std::string& path : paths) {
        std::string fullPath = FileUtils::getInstance()->fullPathForFilename(path);
        if (fullPath.empty() || std::find(held._paths.begin(), held._paths.end(), fullPath) != held._paths.end()) {
            continue;
        }
        ++(*_keepCounts)[fullPath];
        held._paths.push_back(std::move(fullPath));
    }
    return held;
}

TextureCache::Keep& TextureCache::Keep::operator=(Keep&& other) noexcept {
    if (this == &other) return *this;
    // The paths held so far are given up first, or their counts would never come down.
    release();
    _counts = std::move(other._counts);
    _paths = std::move(other._paths);
    // The source is emptied so that its own release does not count the same paths down a second
    // time.
    other._counts.reset();
    other._paths.clear();
    return *this;
}

void TextureCache::Keep::release() {
    // The counts are held weakly: once the cache is gone the lock fails, and a Keep that outlives
    // it has nothing to count down.
    if (std::shared_ptr<KeepCounts> counts = _counts.lock()) {
        for (const std::string& path : _paths) {
            auto found = counts->find(path);
            if (found != counts->end() && --found->second <= 0) counts->erase(found);
        }
    }
    _counts.reset();
    _paths.clear();
}

bool TextureCache::isTextureKept(const std::string& path) const {
    return isKept(FileUtils::getInstance()->fullPathForFilename(path));
}

// The loader can be asleep in two places, waiting for a request or for room, so both are woken.
// Each flag is set under its own mutex, or the wake-up could slip in between the loader's check
// and its sleep. Work already begun is finished before the join returns.
void TextureCache::waitForQuit() {
    {
        std::lock_guard<std::mutex> lock(_requestMutex);
        _needQuit = true;
    }
    _sleepCondition.notify_one();
    {
        std::lock_guard<std::mutex> lock(_imageInfoMutex);
        _stopWaitingForRoom = true;
    }
    _roomAhead.notify_all();
    if (_loadingThread.joinable()) _loadingThread.join();
    freeLeftovers();
}

// Must run after the join. Open requests are dropped without calling their callbacks.
void TextureCache::freeLeftovers() {
    // The thread is gone: nothing else touches the queues now. A store
    // half made goes with its upload.
    for (AsyncRequest* request : _requestQueue) delete request;
    _requestQueue.clear();
    for (LoadedImage* loaded : _imageInfoQueue) delete loaded;
    _imageInfoQueue.clear();
    _uploading.reset();
    _bytesAhead = 0;
    _unanswered.clear();
    // The poll is scheduled only while requests are open. At shutdown the director may be gone
    // already, hence the null checks.
    if (_asyncRefCount > 0) {
        _asyncRefCount = 0;
        if (Director* director = Director::peekInstance(); director && director->getScheduler()) {
            director->getScheduler()->unschedule(static_cast<SEL_SCHEDULE>(&TextureCache::pollLoadedImages), this);
        }
    }
}

std::string TextureCache::dumpDebugInfo() const {
    std::string out;
    unsigned long totalBytes = 0;
    for (const auto& [key, texture] : _textures) {
        const unsigned long bpp = static_cast<unsigned long>(texture->getBitsPerPixelForFormat());
        const unsigned long width = static_cast<unsigned long>(texture->getPixelsWide());
        const unsigned long height = static_cast<unsigned long>(texture->getPixelsHigh());
        // A clear picture stored as one texel holds next to nothing.
        const unsigned long bytes = texture->isStoredAsOneTexel() ? bpp / 8 : width * height * bpp / 8;
        totalBytes += bytes;
        char line[4096];
        // A very long key is cut off at the size of the buffer, and the rest of its line with it.
        std::snprintf(line, sizeof line, "\"%s\" rc=%lu id=%lu %lu x %lu @ %ld bpp => %lu KB\n", key.c_str(),
                      static_cast<unsigned long>(texture->getReferenceCount()),
                      static_cast<unsigned long>(texture->getName()), width, height, static_cast<long>(bpp),
                      bytes / 1024);
        out += line;
    }
    char total[4096];
    std::snprintf(total, sizeof total, "TextureCache dumpDebugInfo: %ld textures, for %lu KB (%.2f MB)\n",
                  static_cast<long>(_textures.size()), totalBytes / 1024,
                  static_cast<double>(static_cast<float>(totalBytes) / (1024.0f * 1024.0f)));
    return out + total;
}

}  // namespace engine
