#include "helper/webdriver/driver_process.h"
#include "helper/webdriver/errors.h"

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

using namespace korvel::webdriver;

// The stand-in driver is a shell script: on Windows the driver's start is checked by the Windows
// checks (a driver in a Greek-named folder), not here.
#ifndef _WIN32
namespace {

// A stand-in driver that counts its starts and ends at once with `message`, as chromedriver does
// when it cannot bind its port.
std::filesystem::path failing_driver(const QTemporaryDir& folder, const std::string& message) {
    const std::filesystem::path script = folder.filePath(QStringLiteral("driver")).toStdString();
    std::ofstream(script) << "#!/bin/sh\necho x >> '" << folder.filePath(QStringLiteral("starts")).toStdString()
                          << "'\necho '" << message << "'\nexit 1\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    return script;
}

int starts(const QTemporaryDir& folder) {
    std::ifstream counted(folder.filePath(QStringLiteral("starts")).toStdString());
    int lines = 0;
    for (std::string line; std::getline(counted, line);) {
        ++lines;
    }
    return lines;
}

} // namespace

TEST(DriverProcess, aTakenPortGetsTwoMoreTriesAndOtherFailuresNone) {
    const struct {
        const char* output;
        int expected_starts;
    } cases[] = {
        {"bind() failed: Address already in use (98)", 3},
        {"IPv4 port not available. Exiting...", 3},
        {"session not created: no browser", 1},
    };
    for (const auto& c : cases) {
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const auto driver = failing_driver(folder, c.output);
        try {
            DriverProcess::start(driver, BrowserKind::Chrome, std::chrono::seconds(10));
            ADD_FAILURE() << "a driver that ends at once cannot start: " << c.output;
        } catch (const WebDriverError& error) {
            EXPECT_NE(std::string(error.what()).find(c.output), std::string::npos) << error.what();
        }
        EXPECT_EQ(starts(folder), c.expected_starts) << c.output;
    }
}
#endif
