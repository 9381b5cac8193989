/*
 * Turns a shown widget into a PNG in the folder, refusing a picture that is too small or has too
 * few colours. A grab passes the visibility check, the size and colour checks and the save, in
 * that order. The first that does not pass goes through fail(), which adds to the count that
 * decides the program's exit status. Only a saved picture enters written_.
 */
#include "picture_taker.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QSet>
#include <QWidget>

#include <algorithm>
#include <cstdio>

namespace korvel::guide {
namespace {

// Smaller than the smallest dialog of the suite: a grab of a widget that was never laid out.
constexpr int MIN_WIDTH = 200;
constexpr int MIN_HEIGHT = 100;
// A painted window has text, frames and buttons; an unpainted one is a single colour.
constexpr int MIN_COLOURS = 8;

int colours(const QImage& image) {
    QSet<QRgb> seen;
    // Samples a grid instead of every pixel: 1500 × 420 gives steps of 9 and 3. Below 160 or 120
    // pixels the division gives 0, and a step of 0 would loop forever.
    const int step_x = std::max(1, image.width() / 160);
    const int step_y = std::max(1, image.height() / 120);
    for (int y = 0; y < image.height(); y += step_y) {
        for (int x = 0; x < image.width(); x += step_x) {
            seen.insert(image.pixel(x, y));
        }
    }
    return static_cast<int>(seen.size());
}

} // namespace

PictureTaker::PictureTaker(QString folder) : folder_(std::move(folder)) {
    QDir().mkpath(folder_);
}

bool PictureTaker::take(QWidget* widget, const QString& file) {
    if (widget == nullptr || !widget->isVisible()) {
        fail(QStringLiteral("%1: the window to photograph is not shown").arg(file));
        return false;
    }
    // Lets pending layout and paint events run first, so the grab shows the window's current
    // state.
    QCoreApplication::processEvents();
    const QImage image = widget->grab().toImage();
    if (image.width() < MIN_WIDTH || image.height() < MIN_HEIGHT || colours(image) < MIN_COLOURS) {
        fail(QStringLiteral("%1: the picture of %2 is empty (%3 × %4)")
                 .arg(file, widget->objectName())
                 .arg(image.width())
                 .arg(image.height()));
        return false;
    }
    const QString path = QDir(folder_).filePath(file);
    if (!image.save(path, "PNG")) {
        fail(QStringLiteral("%1: could not be written").arg(path));
        return false;
    }
    // Holds the name as the scene gave it, without the folder, because scenes look pictures up by
    // that name.
    written_ << file;
    std::printf("wrote %s (%d × %d)\n", qPrintable(path), image.width(), image.height());
    std::fflush(stdout);
    return true;
}

void PictureTaker::fail(const QString& what) {
    ++failures_;
    std::fprintf(stderr, "korvel_guide_pictures: %s\n", qPrintable(what));
}

} // namespace korvel::guide
