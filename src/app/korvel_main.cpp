// The lesson book: one main window for the whole run. Closing it ends the program.
#include "core/c_locale.h"
#include "core/catalogue.h"
#include "ui/app_style.h"
#include "ui/qt_greek_texts.h"
#include "ui/tavrin_app.h"
#include "ui/user_dialogs.h"

#include <QApplication>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <ctime>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The application object has just set the locale from the environment; numbers stay C.
    korvel::use_c_numeric_locale();
    korvel::ui::install_greek_qt_texts(app);
    korvel::ui::apply_app_style(app);

    korvel::CategoryCatalogue catalogue;
    try {
        catalogue = korvel::ui::TavrinApp::load_categories(QStringLiteral(KORVEL_DATA_DIR));
    } catch (const std::exception& error) {
        // Without the catalogue no program can be built: say why and stop.
        korvel::ui::make_qt_user_dialogs()->error(nullptr, QStringLiteral("Κατάλογος ειδών εκπαίδευσης"),
                                                  QString::fromUtf8(error.what()));
        return 1;
    }

    korvel::ui::TavrinApp window(std::move(catalogue), korvel::ui::make_qt_user_dialogs());
    // Start-up measurements: report the first painted window, with the processor time spent up to
    // it (loading included, tearing down not), and leave.
    if (qEnvironmentVariableIsSet("KORVEL_EXIT_AFTER_FIRST_PAINT")) {
        QObject::connect(&window, &korvel::ui::TavrinApp::first_painted, &app, [] {
            std::fprintf(stderr, "KORVEL_FIRST_PAINT_CPU_MS %.2f\n", 1000.0 * double(std::clock()) / CLOCKS_PER_SEC);
            std::fprintf(
                stderr, "KORVEL_FIRST_PAINT_CLOCK_MS %.3f\n",
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count());
            std::fputs("KORVEL_FIRST_PAINT\n", stdout);
            std::fflush(stdout);
            QCoreApplication::exit(0);
        });
    }
    window.show();
    // A project file given on the command line (Windows opens "*.dee.json" files this way) is
    // opened once the window is up, after any offer of unsaved work.
    if (const QStringList arguments = QCoreApplication::arguments(); arguments.size() > 1) {
        QTimer::singleShot(0, &window, [&window, path = arguments.at(1)] { window.open_project_file(path); });
    }
    return app.exec();
}
