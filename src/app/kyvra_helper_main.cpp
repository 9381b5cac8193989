// The standalone helper programs kyvra-basic and kyvra-pro: one source, the edition chosen by the
// editions/ file each program links.

#include "helper/product_config.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char** argv) {
    using namespace korvel::helper;
    QApplication app(argc, argv);
    QMainWindow window;
    const auto text = [](std::string_view view) {
        return QString::fromUtf8(view.data(), static_cast<qsizetype>(view.size()));
    };
    QString title = text(product_config::PRODUCT_NAME) +
                    (product_config::PRO_BUILD ? QStringLiteral(" Pro") : QStringLiteral(" Basic")) +
                    QStringLiteral(" ") + text(product_config::APP_VERSION);
    if (product_config::BETA_BUILD) {
        title += QStringLiteral(" (beta)");
    }
    window.setWindowTitle(title);
    window.setCentralWidget(new QLabel(QStringLiteral("Βοηθός ψηφιακής βεβαίωσης")));
    window.resize(720, 480);
    window.show();
    return app.exec();
}
