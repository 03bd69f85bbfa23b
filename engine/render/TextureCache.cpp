#include "engine/render/TextureCache.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/core/Log.h"
#include "engine/core/Scheduler.h"
#include "engine/core/StringFormat.h"
#include "engine/render/GL.h"
#include "engine/render/GLStateCache.h"
#include "engine/render/Image.h"
#include "engine/render/Texture2D.h"

namespace engine {

namespace {

// The rectangle's pixels as an image of their own, made opaque-alpha where
// the picture has no alpha; null when the picture is stored compressed or
// in a layout other than 8-bit RGB(A), or the rectangle is not inside it.
Image* cutOut(const Image& picture, const TextureCache::PixelRect& cut) {
    const int width = picture.getWidth();
    const int height = picture.getHeight();
    if (cut.x < 0 || cut.y < 0 || cut.empty() || cut.width > width - cut.x || cut.height > height - cut.y) {
        return nullptr;
    }
    const PixelFormat format = picture.getRenderFormat();
    const int bytesPerPixel = format == PixelFormat::RGBA8888 ? 4 : format == PixelFormat::RGB888 ? 3 : 0;
    if (bytesPerPixel == 0 || picture.getNumberOfMipmaps() > 1 ||
        picture.getDataLen() < static_cast<ssize_t>(width) * height * bytesPerPixel) {
        return nullptr;
    }
    std::vector<unsigned char> pixels(static_cast<std::size_t>(cut.width) * cut.height * 4);
    unsigned char* to = pixels.data();
    for (int row = 0; row < cut.height; ++row) {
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

bool isTextRequestFor(const TextureCache::AsyncRequest* request, const std::string& key) {
    return request->text != nullptr && request->key == key;
}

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

Texture2D* TextureCache::addImage(const std::string& path) {
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(path);
    if (fullPath.empty() && !path.empty()) logError("TextureCache: %s: no such file", path.c_str());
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
    }
    image->release();
    return texture;
}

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
    texture->retain();
    texture->autorelease();
    return texture;
}

Texture2D* TextureCache::getTextureForKey(const std::string& key) const {
    auto found = _textures.find(key);
    if (found == _textures.end()) found = _textures.find(FileUtils::getInstance()->fullPathForFilename(key));
    return found == _textures.end() ? nullptr : found->second;
}

void TextureCache::startLoaderIfNeeded() {
    if (_loadingThread.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(_requestMutex);
        _needQuit = false;
    }
    _loadingThread = std::thread(&TextureCache::loadImages, this);
}

void TextureCache::addImageAsync(const std::string& path, const Callback& callback) {
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(path);
    if (fullPath.empty() && !path.empty()) logError("TextureCache: %s: no such file", path.c_str());
    auto found = _textures.find(fullPath);
    if (found != _textures.end()) {
        if (callback) callback(found->second);
        return;
    }

    queueRequest(new AsyncRequest{fullPath, callback, Texture2D::getDefaultAlphaPixelFormat(), fullPath, {}, nullptr});
}

std::string TextureCache::addImageCutAsync(const std::string& path, const PixelRect& cut, const std::string& name,
                                           const Callback& callback) {
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(path);
    if (fullPath.empty() && !path.empty()) logError("TextureCache: %s: no such file", path.c_str());
    std::string key = cutKey(fullPath, name);
    auto found = _textures.find(key);
    if (found != _textures.end()) {
        if (callback) callback(found->second);
        return key;
    }
    queueRequest(new AsyncRequest{fullPath, callback, Texture2D::getDefaultAlphaPixelFormat(), key, cut, nullptr});
    return key;
}

void TextureCache::queueRequest(AsyncRequest* request) {
    startLoaderIfNeeded();
    if (_asyncRefCount == 0) {
        Director::getInstance()->getScheduler()->schedule(
            static_cast<SEL_SCHEDULE>(&TextureCache::pollLoadedImages), this, 0, false);
    }
    ++_asyncRefCount;

    {
        std::lock_guard<std::mutex> lock(_requestMutex);
        _requestQueue.push_back(request);
    }
    _sleepCondition.notify_one();
}

bool TextureCache::setUploadContext(std::unique_ptr<GLWorkerContext> context) {
    if (_loadingThread.joinable()) return false;
    _uploadContext = std::move(context);
    return true;
}

bool TextureCache::setStoreBandBytes(std::size_t bytes) {
    if (_loadingThread.joinable()) return false;
    _storeBandBytes = bytes;
    return true;
}

bool TextureCache::setFrameGate(FrameGate* gate) {
    if (_loadingThread.joinable()) return false;
    _frameGate = gate;
    return true;
}

void TextureCache::loadImages() {
    // The context is this thread's from here to the end; without it (or
    // when it cannot be had) the poll makes the stores, as it always may.
    bool makesStores = false;
    int maxTextureSize = 0;
    if (_uploadContext != nullptr) {
        FrameGate::Turn turn(_frameGate);
        makesStores = _uploadContext->makeCurrent();
        if (makesStores) glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    }
    // The stores' GL calls run in the gate's turns, between the screen's
    // frames.
    StoreBands bands;
    bands.bandBytes = _storeBandBytes;
    if (_frameGate != nullptr) {
        FrameGate* gate = _frameGate;
        bands.beginCalls = [gate] { gate->beginTurn(); };
        bands.endCalls = [gate] { gate->endTurn(); };
    }

    // A sheet decoded for a cut, kept while the next request cuts it too.
    Image* sheet = nullptr;
    for (;;) {
        AsyncRequest* request = nullptr;
        {
            std::unique_lock<std::mutex> lock(_requestMutex);
            if (sheet != nullptr && (_requestQueue.empty() || _requestQueue.front()->cut.empty() ||
                                     _requestQueue.front()->fullPath != sheet->getFilePath())) {
                sheet->release();
                sheet = nullptr;
            }
            _sleepCondition.wait(lock, [this] { return _needQuit || !_requestQueue.empty(); });
            // Quitting does not wait for the queue: the purge drops what is left.
            if (_needQuit) break;
            request = _requestQueue.front();
            _requestQueue.pop_front();
            if (request->text != nullptr) _textBeingDrawn = request->key;
        }
        const bool isText = request->text != nullptr;

        // A file already on its way to the main thread is decoded once; the
        // poll answers the later requests from the cache.
        bool alreadyDecoded = false;
        {
            std::lock_guard<std::mutex> lock(_imageInfoMutex);
            for (const LoadedImage* loaded : _imageInfoQueue) {
                if ((loaded->image != nullptr || loaded->store.name != 0) && loaded->request->key == request->key) {
                    alreadyDecoded = true;
                    break;
                }
            }
        }

        Image* image = nullptr;
        TextureStore store;
        if (!alreadyDecoded && isText) {
            image = drawnText(*request->text);
            ++_textsDrawn;
            if (image != nullptr && makesStores && makeTextureStore(*image, request->format, maxTextureSize, store, bands)) {
                ++_storesMade;
                image->release();
                image = nullptr;
            }
        } else if (!alreadyDecoded && !request->cut.empty()) {
            if (sheet == nullptr) {
                sheet = new Image();
                if (sheet->initWithImageFileThreadSafe(request->fullPath)) {
                    ++_imagesDecoded;
                } else {
                    sheet->release();
                    sheet = nullptr;
                }
            }
            image = sheet != nullptr ? cutOut(*sheet, request->cut) : nullptr;
            if (image != nullptr && makesStores && makeTextureStore(*image, request->format, maxTextureSize, store)) {
                ++_storesMade;
                image->release();
                image = nullptr;
            }
        } else if (!alreadyDecoded) {
            image = new Image();
            if (image->initWithImageFileThreadSafe(request->fullPath)) {
                ++_imagesDecoded;
                // The decoded pixels are not needed once they are in the
                // store; what this path does not take goes to the poll.
                if (makesStores && makeTextureStore(*image, request->format, maxTextureSize, store, bands)) {
                    ++_storesMade;
                    image->release();
                    image = nullptr;
                }
            } else {
                // Still answered, with null, so that the requester hears back
                // and the poll can stop.
                image->release();
                image = nullptr;
            }
        }

        {
            std::lock_guard<std::mutex> lock(_imageInfoMutex);
            _imageInfoQueue.push_back(new LoadedImage{request, image, store});
            ++_requestsHandled;
        }
        if (isText) {
            // The main thread may be waiting for this text rather than
            // drawing it a second time.
            {
                std::lock_guard<std::mutex> lock(_requestMutex);
                _textBeingDrawn.clear();
            }
            _textDrawn.notify_all();
        }
    }
    if (sheet != nullptr) sheet->release();
    endUploads(makesStores);
}

void TextureCache::endUploads(bool madeStores) {
    if (_uploadContext == nullptr) return;
    FrameGate::Turn turn(_frameGate);
    if (madeStores) {
        // The main thread is joining this one: no poll takes results now.
        // Their names were never bound on the screen's context, so this
        // context may delete them.
        std::lock_guard<std::mutex> lock(_imageInfoMutex);
        for (LoadedImage* loaded : _imageInfoQueue) deleteTextureStore(loaded->store);
        glFinish();
    }
    _uploadContext->close();
}

void TextureCache::pollLoadedImages(float /*dt*/) {
    // Small pictures are answered together, so that a loading screen's many
    // requests are ready before it ends; a large one takes a frame of its
    // own, as the budget is spent after the first answer at the latest.
    const auto start = std::chrono::steady_clock::now();
    while (answerLoadedImage()) {
        if (_asyncRefCount == 0 || std::chrono::steady_clock::now() - start >= _uploadBudget) break;
    }
}

bool TextureCache::answerLoadedImage() {
    LoadedImage* loaded = nullptr;
    {
        std::lock_guard<std::mutex> lock(_imageInfoMutex);
        if (_imageInfoQueue.empty()) return false;
        loaded = _imageInfoQueue.front();
        _imageInfoQueue.pop_front();
    }

    if (loaded->request->text != nullptr) {
        takeTextResult(loaded);
        answered();
        return true;
    }

    const std::string& fullPath = loaded->request->key;
    Texture2D* texture = nullptr;
    auto found = _textures.find(fullPath);
    if (found != _textures.end()) {
        // Cached since the request (a synchronous load, or an earlier answer):
        // reused, never duplicated; a store made for it meanwhile goes.
        texture = found->second;
        if (loaded->store.name != 0) GLStateCache::deleteTexture(loaded->store.name);
    } else if (loaded->store.name != 0) {
        texture = new Texture2D();
        texture->initWithStore(loaded->store);
        _textures.emplace(fullPath, texture);
        texture->retain();
        texture->autorelease();
    } else if (loaded->image != nullptr) {
        texture = new Texture2D();
        if (texture->initWithImage(loaded->image)) {
            _textures.emplace(fullPath, texture);
            texture->retain();
            texture->autorelease();
        } else {
            texture->release();
            texture = nullptr;
        }
    }

    if (loaded->request->callback) loaded->request->callback(texture);

    if (loaded->image) loaded->image->release();
    delete loaded->request;
    delete loaded;
    answered();
    return true;
}

void TextureCache::answered() {
    if (--_asyncRefCount == 0) {
        Director::getInstance()->getScheduler()->unschedule(static_cast<SEL_SCHEDULE>(&TextureCache::pollLoadedImages),
                                                           this);
    }
}

// --- Text drawn ahead ---

std::string TextureCache::preparedTextKey(const std::string& text, const FontDefinition& definition) {
    FontDefinition inPixels;
    Device::TextAlign align = Device::TextAlign::TOP_LEFT;
    if (text.empty() || !Texture2D::textDrawingFor(definition, inPixels, align)) return {};
    const FontDefinition::Stroke& stroke = inPixels.stroke;
    const Color3B& fill = inPixels.fillColor;
    // The text goes last: it may hold any byte.
    return formatString("%s|%d|%x|%.3f|%.3f|%d,%d,%d|%d:%d,%d,%d:%.3f|%d|", inPixels.fontName.c_str(),
                        inPixels.fontSize, static_cast<unsigned>(align), static_cast<double>(inPixels.dimensions.width),
                        static_cast<double>(inPixels.dimensions.height), fill.r, fill.g, fill.b,
                        stroke.enabled ? 1 : 0, stroke.color.r, stroke.color.g, stroke.color.b,
                        static_cast<double>(stroke.enabled ? stroke.size : 0.0f),
                        static_cast<int>(Texture2D::getDefaultAlphaPixelFormat())) +
           text;
}

std::string TextureCache::prepareText(const std::string& text, const FontDefinition& definition) {
    std::string key = preparedTextKey(text, definition);
    if (key.empty()) return key;
    auto [entry, added] = _preparedTexts.try_emplace(key);
    ++entry->second.holds;
    if (!added) return key;

    auto drawing = std::make_shared<AsyncRequest::Text>();
    drawing->text = text;
    Texture2D::textDrawingFor(definition, drawing->inPixels, drawing->align);
    auto* request = new AsyncRequest{{}, nullptr, Texture2D::getDefaultAlphaPixelFormat(), key, {}, std::move(drawing)};
    queueRequest(request);
    return key;
}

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
        delete unneeded;
        answered();
    }
}

void TextureCache::takeTextResult(LoadedImage* loaded) {
    auto found = _preparedTexts.find(loaded->request->key);
    const bool wanted = found != _preparedTexts.end() && found->second.texture == nullptr;
    if (!wanted) {
        if (loaded->store.name != 0) GLStateCache::deleteTexture(loaded->store.name);
    } else if (loaded->store.name != 0) {
        auto* texture = new Texture2D();
        texture->initWithStore(loaded->store);
        found->second.texture = texture;
    } else if (loaded->image != nullptr) {
        auto* texture = new Texture2D();
        if (texture->initWithImage(loaded->image)) {
            found->second.texture = texture;
        } else {
            texture->release();
        }
    }
    if (loaded->image != nullptr) loaded->image->release();
    delete loaded->request;
    delete loaded;
}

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
        bool dequeued = false;
        {
            // Declared first, so that the main thread takes up its GL work
            // again only after the lock is let go: the loader's turn may
            // want it.
            std::optional<FrameGate::MainWaits> waits;
            std::unique_lock<std::mutex> lock(_requestMutex);
            auto queued = std::find_if(_requestQueue.begin(), _requestQueue.end(),
                                       [&key](const AsyncRequest* request) { return isTextRequestFor(request, key); });
            if (queued != _requestQueue.end()) {
                delete *queued;
                _requestQueue.erase(queued);
                dequeued = true;
            } else {
                // The loader makes the text's store in a turn of the gate.
                waits.emplace(_frameGate);
                _textDrawn.wait(lock, [this, &key] { return _textBeingDrawn != key; });
            }
        }
        if (dequeued) {
            answered();
        } else {
            LoadedImage* loaded = nullptr;
            {
                std::lock_guard<std::mutex> lock(_imageInfoMutex);
                auto result = std::find_if(_imageInfoQueue.begin(), _imageInfoQueue.end(),
                                           [&key](const LoadedImage* image) { return isTextRequestFor(image->request, key); });
                if (result != _imageInfoQueue.end()) {
                    loaded = *result;
                    _imageInfoQueue.erase(result);
                }
            }
            if (loaded != nullptr) {
                takeTextResult(loaded);
                answered();
            }
        }
        found = _preparedTexts.find(key);
    }
    if (found != _preparedTexts.end() && found->second.texture != nullptr) return RefPtr<Texture2D>(found->second.texture);

    ++_mainThreadTexts;
    auto texture = RefPtr<Texture2D>::adopt(new Texture2D());
    if (!texture->initWithString(text.c_str(), definition)) return nullptr;
    if (found != _preparedTexts.end()) {
        texture->retain();
        found->second.texture = texture.get();
    }
    return texture;
}

void TextureCache::unbindImageAsync(const std::string& path) {
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(path);
    std::lock_guard<std::mutex> lock(_imageInfoMutex);
    for (LoadedImage* loaded : _imageInfoQueue) {
        if (loaded->request->key == fullPath) {
            loaded->request->callback = nullptr;
            break;
        }
    }
}

void TextureCache::unbindAllImageAsync() {
    std::lock_guard<std::mutex> lock(_imageInfoMutex);
    for (LoadedImage* loaded : _imageInfoQueue) loaded->request->callback = nullptr;
}

void TextureCache::removeAllTextures() {
    for (auto& entry : _textures) entry.second->release();
    _textures.clear();
}

void TextureCache::removeUnusedTextures() {
    for (auto it = _textures.begin(); it != _textures.end();) {
        if (it->second->getReferenceCount() == 1 && _keptPaths.count(it->first) == 0) {
            it->second->release();
            it = _textures.erase(it);
        } else {
            ++it;
        }
    }
}

bool TextureCache::removeUnusedTextures(std::chrono::microseconds budget) {
    const auto start = std::chrono::steady_clock::now();
    bool removedOne = false;
    for (auto it = _textures.begin(); it != _textures.end();) {
        if (it->second->getReferenceCount() != 1 || _keptPaths.count(it->first) != 0) {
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

void TextureCache::removeTextureForKey(const std::string& key) {
    auto found = _textures.find(key);
    if (found == _textures.end()) found = _textures.find(FileUtils::getInstance()->fullPathForFilename(key));
    if (found == _textures.end()) return;
    found->second->release();
    _textures.erase(found);
}

bool TextureCache::removeTextureIfUnused(const std::string& path) {
    auto found = _textures.find(FileUtils::getInstance()->fullPathForFilename(path));
    if (found == _textures.end() || found->second->getReferenceCount() != 1 || _keptPaths.count(found->first) != 0) {
        return false;
    }
    found->second->release();
    _textures.erase(found);
    return true;
}

void TextureCache::setTextureKept(const std::string& path, bool kept) {
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(path);
    if (fullPath.empty()) return;
    if (kept) {
        _keptPaths.insert(fullPath);
    } else {
        _keptPaths.erase(fullPath);
    }
}

bool TextureCache::isTextureKept(const std::string& path) const {
    return _keptPaths.count(FileUtils::getInstance()->fullPathForFilename(path)) != 0;
}

void TextureCache::waitForQuit() {
    {
        std::lock_guard<std::mutex> lock(_requestMutex);
        _needQuit = true;
    }
    _sleepCondition.notify_one();
    if (_loadingThread.joinable()) {
        // Inside a frame or not: the loader's last GL calls run meanwhile.
        FrameGate::MainWaits waits(_frameGate);
        _loadingThread.join();
    }
    // Closed by the loader, or never made current when no loader ran.
    _uploadContext.reset();
    freeLeftovers();
}

void TextureCache::freeLeftovers() {
    // The thread is gone: nothing else touches the queues now, and it has
    // deleted the stores it made for them.
    for (AsyncRequest* request : _requestQueue) delete request;
    _requestQueue.clear();
    for (LoadedImage* loaded : _imageInfoQueue) {
        if (loaded->image) loaded->image->release();
        delete loaded->request;
        delete loaded;
    }
    _imageInfoQueue.clear();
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
