// The GUI tests need one QApplication for the whole run, created before any widget, with the
// lesson book's texts and look.
#include "core/c_locale.h"
#include "ui/app_style.h"
#include "ui/qt_greek_texts.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The application object has just set the locale from the environment; numbers stay C.
    korvel::use_c_numeric_locale();
    korvel::ui::install_greek_qt_texts(app);
    korvel::ui::apply_app_style(app);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
