#include "core/product_config.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QString::fromUtf8(korvel::product_config::PRODUCT_NAME) + QStringLiteral(" — ") +
                          QString::fromUtf8(korvel::product_config::APP_VERSION));
    window.setMinimumSize(1100, 700);
    window.setCentralWidget(new QLabel(QStringLiteral("Βιβλίο μαθημάτων")));
    window.show();
    return app.exec();
}
