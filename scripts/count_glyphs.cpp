// SPDX-License-Identifier: GPL-3.0-or-later
// Writes src/app/panel/CountGlyphOutlines.cpp: the outlines of the characters
// a count in the panel icon is made of, from DejaVu Sans Bold at 100 px, so
// that the running program draws them without loading any font.
//
//   g++ -std=c++20 -fPIC scripts/count_glyphs.cpp $(pkg-config --cflags --libs Qt6Gui) \
//       -o /tmp/count_glyphs && QT_QPA_PLATFORM=offscreen /tmp/count_glyphs \
//       > src/app/panel/CountGlyphOutlines.cpp && clang-format -i
//       src/app/panel/CountGlyphOutlines.cpp
#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainterPath>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QGuiApplication application(argc, argv);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(100);
    if (QFontInfo(font).family() != QStringLiteral("DejaVu Sans"))
        qFatal("DejaVu Sans Bold is not installed (fonts-dejavu-core)");
    const QFontMetricsF metrics(font);
    QTextStream out(stdout);
    out << "// SPDX-License-Identifier: GPL-3.0-or-later\n"
           "// Written by scripts/count_glyphs.cpp: the outlines of DejaVu Sans Bold's\n"
           "// characters (Bitstream Vera licence) at 100 px, baseline at 0.\n"
           "#include \"app/panel/CountGlyphOutlines.h\"\n\n"
           "namespace {\n\n";
    // The characters a compact count is made of.
    const QString alphabet = QStringLiteral("0123456789.kMG");
    for (qsizetype i = 0; i < alphabet.size(); ++i) {
        QPainterPath path;
        path.addText(0, 0, font, QString(alphabet.at(i)));
        out << "constexpr CountGlyphOutlines::Step steps" << i << "[] = {";
        for (int e = 0; e < path.elementCount(); ++e) {
            const QPainterPath::Element element = path.elementAt(e);
            const char* kind = element.isMoveTo() ? "m"
                : element.isLineTo()              ? "l"
                : element.isCurveTo()             ? "c"
                                                  : "d";
            out << "{'" << kind << "'," << QString::number(element.x, 'g', 6) << ','
                << QString::number(element.y, 'g', 6) << "},";
        }
        out << "};\n";
    }
    out << "\n} // namespace\n\n"
           "const CountGlyphOutlines::Glyph CountGlyphOutlines::glyphs[] = {\n";
    for (qsizetype i = 0; i < alphabet.size(); ++i) {
        out << "{u'" << alphabet.at(i) << "',"
            << QString::number(metrics.horizontalAdvance(alphabet.at(i)), 'g', 6) << ",steps" << i
            << "},\n";
    }
    out << "};\n";
    return 0;
}
