// The user guide as the build put it together (data/guide of the build tree, which is what gets
// installed): every page of docs/guide is there, every picture a page shows was written from the
// windows and shows a painted window, no picture is left that no page shows, every link leads to
// a page, and every button, title or label a page names is one the windows really have.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Holds the built guide against its source pages and against the programs' own text, reading the
// HTML with regular expressions. The list of pages comes from the source folder and their text
// from the built one, so a page the build left out is still asked for. The small readers at the
// top feed the tests, and the programs' sources are gathered once for the test of buttons and
// labels. The build must have written the guide before these tests run.
const QString SOURCE_PAGES = QStringLiteral(KORVEL_SOURCE_DIR "/docs/guide");
// Taken from the macro fixed at compile time, not from the environment variable of the same name,
// so changing the variable does not move it.
const QString BUILT_GUIDE = QStringLiteral(KORVEL_DATA_DIR "/guide");

// A file that cannot be opened and an empty file give the same empty array, so callers that care
// check for emptiness.
QByteArray read_all(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList page_names() {
    return QDir(SOURCE_PAGES).entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name);
}

// A page missing from the build comes back as empty text, in which no link or picture is found;
// the first test, which compares the files, is the one that reports it.
QString page_text(const QString& name) {
    return QString::fromUtf8(read_all(QDir(BUILT_GUIDE).filePath(name)));
}

QString unescaped(QString text) {
    text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    text.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    text.replace(QStringLiteral("&#39;"), QStringLiteral("'"));
    // Last on purpose: &amp;lt; stands for the written text &lt;, and with this step first it
    // would go on to become a bare angle bracket.
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return text;
}

// Every capture of `pattern`'s first group in `text`.
QStringList captures(const QString& text, const QString& pattern) {
    // In the order of the text and with duplicates kept, since callers count the captures as well
    // as read them.
    QStringList found;
    QRegularExpressionMatchIterator it = QRegularExpression(pattern).globalMatch(text);
    while (it.hasNext()) {
        found << it.next().captured(1);
    }
    return found;
}

// Distinct colours on a grid over the picture: a painted window has many, an empty grab one.
int colours(const QImage& image) {
    QSet<QRgb> seen;
    // The step is at least 1, or a picture under 100 pixels high would never leave the loop. A
    // height of 250 gives a step of 2 and 125 sampled rows.
    for (int y = 0; y < image.height(); y += std::max(1, image.height() / 100)) {
        for (int x = 0; x < image.width(); x += std::max(1, image.width() / 100)) {
            seen.insert(image.pixel(x, y));
        }
    }
    return static_cast<int>(seen.size());
}

// The text of every source file of the programs, where the windows' words are written.
const QString& program_sources() {
    // Filled by the first call and kept for the rest of the run, so the source tree is read once
    // and not for each label.
    static const QString text = [] {
        QString all;
        QDir src(QStringLiteral(KORVEL_SOURCE_DIR "/src"));
        QStringList files;
        // A std::function, since the walk calls itself by name, which a lambda held in auto cannot
        // do.
        const std::function<void(const QDir&)> walk = [&](const QDir& dir) {
            // Without NoDotAndDotDot the walk would enter the folder itself and its parent again
            // and never end.
            for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
                if (entry.isDir()) {
                    walk(QDir(entry.filePath()));
                } else if (entry.suffix() == QStringLiteral("cpp") || entry.suffix() == QStringLiteral("h")) {
                    all += QString::fromUtf8(read_all(entry.filePath()));
                }
            }
        };
        walk(src);
        return all;
    }();
    return text;
}

TEST(Guide, EveryPageIsBuiltAsWrittenAndIsAGreekUtf8Page) {
    const QStringList pages = page_names();
    // With a wrong source folder the list would be empty and the loops below would pass without
    // checking a thing.
    ASSERT_TRUE(pages.contains(QStringLiteral("index.html"))) << SOURCE_PAGES.toStdString();
    for (const QString& name : pages + QStringList{QStringLiteral("guide.css")}) {
        const QByteArray source = read_all(QDir(SOURCE_PAGES).filePath(name));
        // Guards the comparison after it: an unreadable source and an unreadable copy are both
        // empty and would count as equal.
        ASSERT_FALSE(source.isEmpty()) << name.toStdString();
        // Byte for byte, so a changed line ending or encoding fails as well.
        EXPECT_EQ(read_all(QDir(BUILT_GUIDE).filePath(name)), source)
            << name.toStdString() << " in " << BUILT_GUIDE.toStdString();
    }
    for (const QString& name : pages) {
        const QString text = page_text(name);
        EXPECT_TRUE(text.startsWith(QStringLiteral("<!DOCTYPE html>"))) << name.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("<html lang=\"el\">"))) << name.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("<meta charset=\"utf-8\">"))) << name.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("<link rel=\"stylesheet\" href=\"guide.css\">")))
            << name.toStdString();
        // The pattern wants at least one character, so an empty title counts as none, and a second
        // title fails too.
        EXPECT_EQ(captures(text, QStringLiteral("<title>([^<]+)</title>")).size(), 1) << name.toStdString();
        // Nothing that needs a network or a program to show.
        EXPECT_FALSE(text.contains(QStringLiteral("<script"))) << name.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("src=\"http"))) << name.toStdString();
    }
}

TEST(Guide, EveryPictureAPageShowsIsAPaintedWindowWrittenByTheBuild) {
    // Collected over all the pages and compared with the folder at the end, since a picture may be
    // shown by any one of them.
    QSet<QString> shown;
    for (const QString& name : page_names()) {
        const QString text = page_text(name);
        const QStringList images = captures(text, QStringLiteral("<img ([^>]*)>"));
        for (const QString& attributes : images) {
            const QStringList sources = captures(attributes, QStringLiteral("src=\"([^\"]+)\""));
            // Leaves before front(), which must not be called on an empty list.
            if (sources.size() != 1) {
                ADD_FAILURE() << name.toStdString() << ": an image without one source: " << attributes.toStdString();
                continue;
            }
            const QString source = sources.front();
            EXPECT_TRUE(source.startsWith(QStringLiteral("img/")) && source.endsWith(QStringLiteral(".png")))
                << name.toStdString() << ": " << source.toStdString();
            const QStringList alt = captures(attributes, QStringLiteral("alt=\"([^\"]+)\""));
            // An empty alt does not match the pattern and so counts as missing.
            EXPECT_EQ(alt.size(), 1) << name.toStdString() << ": " << source.toStdString() << " has no alt text";
            // Drops the 4 characters of img/, so img/week.png becomes week.png, the bare name that
            // entryList gives further down.
            shown.insert(source.mid(4));

            const QString path = QDir(BUILT_GUIDE).filePath(source);
            // Read from the raw bytes, because QImage goes by content and may load another format
            // under a .png name.
            EXPECT_TRUE(read_all(path).startsWith("\x89PNG\r\n\x1a\n")) << path.toStdString() << " is not a PNG";
            const QImage picture(path);
            // A picture that did not load has no size and no colours; skipping it gives one clear
            // failure instead of several.
            if (picture.isNull()) {
                ADD_FAILURE() << path.toStdString() << " was not written";
                continue;
            }
            EXPECT_GE(picture.width(), 200) << path.toStdString();
            EXPECT_GE(picture.height(), 100) << path.toStdString();
            EXPECT_GE(colours(picture), 8) << path.toStdString() << " shows no painted window";
        }
    }
    // Keeps the test from passing when the pattern finds no picture at all.
    EXPECT_FALSE(shown.isEmpty()) << "no page shows a picture";

    // The other direction: from the files on disk back to the pages, which finds pictures left
    // over after a page changed.
    const QStringList written =
        QDir(QDir(BUILT_GUIDE).filePath(QStringLiteral("img"))).entryList({QStringLiteral("*.png")}, QDir::Files);
    for (const QString& picture : written) {
        EXPECT_TRUE(shown.contains(picture)) << picture.toStdString() << " is written but no page shows it";
    }
}

TEST(Guide, EveryLinkLeadsToAPageAndTheIndexLeadsToEveryPage) {
    const QStringList pages = page_names();
    for (const QString& name : pages) {
        // A copy, because the fragment is cut from it below. The stylesheet's link has an href too
        // and goes through the same checks.
        for (QString target : captures(page_text(name), QStringLiteral("href=\"([^\"]+)\""))) {
            if (target.startsWith(QStringLiteral("https://")) || target.startsWith(QStringLiteral("mailto:"))) {
                continue;
            }
            // lessons.html#week becomes lessons.html. A bare #top leaves an empty target, which
            // resolves to the guide's own folder and so passes; that the anchor exists is not
            // checked.
            target = target.section(QLatin1Char('#'), 0, 0);
            EXPECT_FALSE(target.startsWith(QLatin1Char('/')) || target.contains(QStringLiteral(":")))
                << name.toStdString() << ": " << target.toStdString() << " is not a relative link";
            EXPECT_TRUE(QFileInfo::exists(QDir(BUILT_GUIDE).filePath(target)))
                << name.toStdString() << " links to " << target.toStdString();
        }
    }
    // This pattern stops at a #, so a link into the middle of a page does not count: the index
    // must link to each page plainly, and itself, not through another page.
    const QStringList from_index =
        captures(page_text(QStringLiteral("index.html")), QStringLiteral("href=\"([^\"#]+)\""));
    for (const QString& name : pages) {
        if (name != QStringLiteral("index.html")) {
            EXPECT_TRUE(from_index.contains(name)) << "the index does not lead to " << name.toStdString();
        }
    }
}

// A button or label a page names exactly as a window shows it is written so in the programs'
// sources: a renamed button makes its page wrong, and this test says which.
TEST(Guide, EveryButtonAndLabelNamedIsOneTheWindowsHave) {
    // Without this count a change in the pages' markup would leave nothing to match and the test
    // would pass empty.
    int named = 0;
    for (const QString& name : page_names()) {
        const QString text = page_text(name);
        for (const QString& kind : {QStringLiteral("button"), QStringLiteral("label")}) {
            // The markup must be exactly this: a span with a further class, or with a tag inside
            // it, is not picked up.
            for (const QString& marked :
                 captures(text, QStringLiteral("<span class=\"%1\">([^<]+)</span>").arg(kind))) {
                ++named;
                // The page holds HTML, so an &amp; in it has to become & before the search. The
                // words are looked for as one piece, so a text split over two literals in the
                // sources is not found.
                EXPECT_TRUE(program_sources().contains(unescaped(marked)))
                    << name.toStdString() << ": no window has the " << kind.toStdString() << " «"
                    << unescaped(marked).toStdString() << "»";
            }
        }
    }
    EXPECT_GT(named, 0) << "no page names a button";
}

} // namespace
