// The standalone helper programs kyvra-basic and kyvra-pro: one source, the edition chosen by the
// editions/ file each program links. A root window carries the helper with no job and no callback;
// closing it ends the program.

#include "core/c_locale.h"
#include "helper/product_config.h"
#include "platform/ocr.h"
#include "ui/app_style.h"
#include "ui/clipboard_support.h"
#include "ui/kyvra_helper_app.h"
#include "ui/qt_greek_texts.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

int main(int argc, char** argv) {
    korvel::platform::limit_recognition_threads();
    QApplication app(argc, argv);
    // The application object has just set the locale from the environment; numbers stay C.
    korvel::use_c_numeric_locale();
    korvel::ui::install_greek_qt_texts(app);
    korvel::ui::apply_app_style(app);

    // The helper deletes its root when the user closes it.
    QPointer<QWidget> root = new QWidget;
    new korvel::ui::ClipboardSupport(root);
    new korvel::ui::KyvraHelperApp(root, korvel::helper::product_config::edition());
    root->show();
    const int status = app.exec();
    delete root.data();
    return status;
}
