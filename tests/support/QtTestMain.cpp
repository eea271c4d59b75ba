// The window code's tests run on Qt's offscreen platform, with SDL's disk driver standing in for
// the sound card, and with settings and a cache of their own: what one test process remembers
// between runs lands in scratch folders, never in the user's settings or cache.
#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    const std::string file = "/tmp/kvr-qt-tests-" + std::to_string(getpid()) + ".raw";
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 0);
    char settings[] = "/tmp/kvr-qt-settings-XXXXXX";
    if (mkdtemp(settings) != nullptr) {
        setenv("XDG_CONFIG_HOME", settings, 1);
    }
    char cache[] = "/tmp/kvr-qt-cache-XXXXXX";
    if (mkdtemp(cache) != nullptr) {
        setenv("XDG_CACHE_HOME", cache, 1);
    }
    // The cases the windows keep, out of the user's data.
    char data[] = "/tmp/kvr-qt-data-XXXXXX";
    if (mkdtemp(data) != nullptr) {
        setenv("XDG_DATA_HOME", data, 1);
    }
    QApplication app(argc, argv);
    // A test closes many windows; none of them ends the application.
    QApplication::setQuitOnLastWindowClosed(false);
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    unlink(file.c_str());
    std::error_code ignored;
    std::filesystem::remove_all(settings, ignored);
    std::filesystem::remove_all(cache, ignored);
    std::filesystem::remove_all(data, ignored);
    return result;
}
