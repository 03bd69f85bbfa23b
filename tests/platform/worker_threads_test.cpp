// Threads that work beside the frames: named, and behind the main thread
// when the frames keep to a clock.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "engine/core/AutoreleasePool.h"
#include "engine/core/Device.h"
#include "engine/platform/linux/GLView.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"

using namespace engine;

namespace {

int nicenessOfThread(pid_t thread) {
    errno = 0;
    const int niceness = getpriority(PRIO_PROCESS, static_cast<id_t>(thread));
    return errno == 0 ? niceness : -100;
}

std::string nameOfThread(pid_t thread) {
    std::ifstream in("/proc/self/task/" + std::to_string(thread) + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

// The process's thread of that name, 0 when it has none (yet).
pid_t threadNamed(const std::string& name) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        const pid_t thread = static_cast<pid_t>(std::stoi(entry.path().filename().string()));
        if (nameOfThread(thread) == name) return thread;
    }
    return 0;
}

struct WorkerStart {
    pid_t thread = 0;
    int niceness = 0;
    std::string name;
};

WorkerStart startWorker(const char* name) {
    WorkerStart seen;
    std::thread worker([&seen, name] {
        Device::startWorkerThread(name);
        seen.thread = gettid();
        seen.niceness = nicenessOfThread(seen.thread);
        seen.name = nameOfThread(seen.thread);
    });
    worker.join();
    return seen;
}

class WorkerThreads : public ::testing::Test {
protected:
    void TearDown() override { Device::setWorkersBehindFrames(false); }
    const int mainNiceness = nicenessOfThread(gettid());
};

}  // namespace

TEST_F(WorkerThreads, AreNamedAndBehindTheMainThreadOnlyWhenAsked) {
    ASSERT_LE(mainNiceness, 9) << "the test needs room for ten steps of niceness";
    struct Case {
        bool behind;
        const char* name;
        const char* shown;
        int niceness;
    };
    const Case cases[] = {
        {false, "texture loader", "texture loader", mainNiceness},
        {true, "texture loader", "texture loader", mainNiceness + 10},
        // The system keeps 15 characters.
        {true, "a name longer than fifteen", "a name longer t", mainNiceness + 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.behind ? ", behind" : ", alongside"));
        Device::setWorkersBehindFrames(c.behind);
        const WorkerStart seen = startWorker(c.name);
        EXPECT_EQ(seen.niceness, c.niceness);
        EXPECT_EQ(seen.name, c.shown);
        // The main thread keeps its own place.
        EXPECT_EQ(nicenessOfThread(gettid()), mainNiceness);
    }
}

// The texture loader, which decodes beside the frames, takes the place too.
TEST_F(WorkerThreads, TheTextureLoaderStartsBehindTheFrames) {
    Device::setWorkersBehindFrames(true);
    Director* director = Director::getInstance();
    GLView* view = GLView::createHeadless(16, 16);
    ASSERT_NE(view, nullptr);
    director->setOpenGLView(view);
    director->getTextureCache()->addImageAsync("/nonexistent/picture.png", [](Texture2D*) {});
    pid_t loader = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((loader = threadNamed("texture loader")) == 0 && std::chrono::steady_clock::now() < deadline) {
        // wall clock: the system starts the thread; nothing of ours says when.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_NE(loader, 0);
    // The name comes first: the niceness follows at once.
    const int behind = std::min(mainNiceness + 10, 19);
    int niceness = nicenessOfThread(loader);
    while (niceness != behind && std::chrono::steady_clock::now() < deadline) {
        // wall clock: the thread, once named, takes its place on its own time.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        niceness = nicenessOfThread(loader);
    }
    EXPECT_EQ(niceness, behind);
    director->end();
    director->mainLoop();  // the purge joins the loader
    ReleasePoolStack::getInstance()->getCurrentPool()->clear();
}
