#include "core/catalogue.h"
#include "core/product_config.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The main window is built from the training-category catalogue; without it the user gets
    // a message that says which file is missing or damaged rather than a crash.
    try {
        (void)korvel::CategoryCatalogue::load(QStringLiteral(KORVEL_DATA_DIR));
    } catch (const korvel::CatalogueError& error) {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Κατάλογος ειδών εκπαίδευσης"),
                        QString::fromUtf8(error.what()));
        box.addButton(QStringLiteral("Εντάξει"), QMessageBox::AcceptRole);
        box.exec();
        return 1;
    }
    QMainWindow window;
    window.setWindowTitle(QString::fromUtf8(korvel::product_config::PRODUCT_NAME) + QStringLiteral(" — ") +
                          QString::fromUtf8(korvel::product_config::APP_VERSION));
    window.setMinimumSize(1100, 700);
    window.setCentralWidget(new QLabel(QStringLiteral("Βιβλίο μαθημάτων")));
    window.show();
    return app.exec();
}
