// Writes every picture of the user guide: the real windows of the lesson book and of the helper,
// on Qt's offscreen platform, driven through a made-up school's day (sample_office.h) in a home
// folder of their own. Ends with status 1, naming each failure, when a window or a step of a scene
// did not come out as the guide shows it, so that a change of the windows that breaks a picture
// breaks the build of the guide.
//
//   korvel_guide_pictures FOLDER      the pictures, FOLDER/*.png
#include "core/c_locale.h"
#include "core/catalogue.h"
#include "picture_taker.h"
#include "pictures.h"
#include "sample_office.h"
#include "ui/app_style.h"
#include "ui/clock.h"
#include "ui/qt_greek_texts.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The application object has just set the locale from the environment; numbers stay C.
    korvel::use_c_numeric_locale();
    if (argc != 2) {
        std::fprintf(stderr, "usage: korvel_guide_pictures FOLDER\n");
        return 2;
    }
    korvel::ui::install_greek_qt_texts(app);
    korvel::ui::apply_app_style(app);

    korvel::CategoryCatalogue catalogue;
    try {
        catalogue = korvel::CategoryCatalogue::load(QStringLiteral(KORVEL_DATA_DIR));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "korvel_guide_pictures: %s\n", error.what());
        return 1;
    }
    QTemporaryDir root;
    if (!root.isValid()) {
        std::fprintf(stderr, "korvel_guide_pictures: no temporary folder: %s\n", qPrintable(root.errorString()));
        return 1;
    }
    const korvel::guide::SampleOffice office(root.path());
    // A Monday morning in the office, every time the pictures are taken.
    korvel::ui::set_clock([] { return QDateTime(QDate(2025, 9, 8), QTime(9, 0)); });

    korvel::guide::PictureTaker pictures(QString::fromLocal8Bit(argv[1]));
    try {
        korvel::guide::take_helper_pictures(office, pictures);
        korvel::guide::take_lesson_book_pictures(office, catalogue, pictures);
        korvel::guide::take_school_pictures(office, catalogue, pictures);
    } catch (const std::exception& error) {
        // A scene that throws has gone where no window would: the pictures after it are missing.
        pictures.fail(QStringLiteral("a scene stopped: ") + QString::fromUtf8(error.what()));
    }

    std::printf("%lld pictures, %d failures\n", static_cast<long long>(pictures.written().size()), pictures.failures());
    return pictures.failures() == 0 ? 0 : 1;
}
