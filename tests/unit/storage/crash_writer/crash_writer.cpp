// Test helper: rewrites the settings file and the project file given as its argument, in turn
// with the two versions of contents.h, until it is killed. Prints "ready" once both files hold
// a version written by it.

#include "contents.h"
#include "core/project_file.h"
#include "storage/settings_store.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv) {
    // The arguments as Qt reads them: on Windows from the wide command line, since the ANSI argv
    // cannot hold a Greek file name.
    const QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2) {
        return 2;
    }
    const QString project_path = arguments[1];
    const korvel::Settings settings[2] = {crash_test::settings_version(1), crash_test::settings_version(2)};
    const korvel::Project projects[2] = {crash_test::project_version(1), crash_test::project_version(2)};
    for (long round = 0;; ++round) {
        korvel::save_settings(settings[round % 2]);
        korvel::save_project(project_path, projects[round % 2]);
        if (round == 0) {
            std::puts("ready");
            std::fflush(stdout);
        }
    }
}
