#pragma once

// Writes the guide's pictures: one PNG per window, grabbed as the window paints itself. A picture
// that comes out empty (one colour, or smaller than any window) is refused, and every refusal or
// missing window is counted, so that the program ends with a failure the build reports.

#include <QString>
#include <QStringList>

class QWidget;

namespace korvel::guide {

class PictureTaker {
public:
    explicit PictureTaker(QString folder);

    // Grabs `widget` into FOLDER/`file`; false (counted) when it is missing or paints nothing.
    bool take(QWidget* widget, const QString& file);
    // A step of a scene that did not happen as the scene expects.
    void fail(const QString& what);

    const QStringList& written() const { return written_; }
    int failures() const { return failures_; }

private:
    QString folder_;
    QStringList written_;
    int failures_ = 0;
};

} // namespace korvel::guide
