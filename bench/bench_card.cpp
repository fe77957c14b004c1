/*
 * Times reading a drawn business-card photo with the card reader, and runs the tesseract command
 * on the same JPEG as a comparison. It also times loading that photo in colour and in grey, and
 * the vote of one text line's glyphs at two vector widths. cardPhoto draws and saves the picture
 * on its first call and returns the same path afterwards, so every benchmark in a run reads
 * identical bytes. templates() supplies the template files to the reader, to the template store
 * and, through them, to the classifier.
 */
#include "features/simdlevel.h"
#include "recognition/card/bcr.h"
#include "recognition/card/cardimage.h"
#include "recognition/card/cardlinereader.h"
#include "recognition/card/charclassifier.h"
#include "recognition/card/recognisertables.h"
#include "recognition/card/templatestore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace veldra;

namespace {

// A 3000 x 2000 photo of a business card with nine lines of text, written
// once as a JPEG.
QString cardPhoto()
{
    // Being static, the directory and the JPEG in it last until the process exits, and the
    // existence check below means the drawing runs only on the first call.
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("card.jpg"));
    if (QFile::exists(path))
        return path;
    QImage photo(3000, 2000, QImage::Format_RGB32);
    photo.fill(qRgb(70, 55, 40));
    QPainter painter(&photo);
    // A pale card on a dark background, from (450, 330) to (2550, 1690), so the reader has to find
    // the card inside the photo.
    painter.fillRect(QRect(450, 330, 2100, 1360), QColor(246, 245, 240));
    const QStringList lines { "Katharina Müller", "Geschäftsführerin", "Nordlicht Solutions GmbH",
        "Hauptstraße 12", "10115 Berlin", "Tel. +49 (0)30 123 4567", "Fax +49 (0)30 123 4568",
        "k.mueller@nordlicht.de", "www.nordlicht.de" };
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(62);
    painter.setFont(font);
    painter.setPen(QColor(25, 25, 25));
    // Baselines start at 470 and step by 130, so the ninth line sits at 470 + 8 × 130 = 1510,
    // still inside the card's bottom edge at 1690.
    int y = 470;
    for (const QString& line : lines) {
        painter.drawText(600, y, line);
        y += 130;
    }
    painter.end();
    // JPEG at quality 90, so the reader gets compression artefacts as it would from a camera.
    photo.save(path, "JPG", 90);
    return path;
}

std::list<std::string> templates()
{
    std::list<std::string> paths;
    // Template files are looked up relative to the executable, and sorted by name so the reader
    // gets them in the same order on every run; a missing directory gives an empty list.
    const QDir dir(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/bpv"));
    for (const QString& name : dir.entryList({ QStringLiteral("*.fdb") }, QDir::Files, QDir::Name))
        paths.push_back(dir.absoluteFilePath(name).toStdString());
    return paths;
}

void BM_ReadCard3000x2000(benchmark::State& state)
{
    const std::string path = cardPhoto().toStdString();
    // The reader is built outside the timed loop, so loading the templates is paid once and not
    // per card.
    BCR reader(templates());
    size_t lines = 0;
    // Only the last iteration's line count survives into the counter; every iteration reads the
    // same file.
    for (auto _ : state)
        lines = reader.readCard(path).size();
    state.counters["lines"] = double(lines);
    state.counters["templates"] = double(reader.templates().templates().size());
    state.counters["family sets"] = double(reader.familySets().size());
}
BENCHMARK(BM_ReadCard3000x2000)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The anchor on the same photo in the same run: Tesseract 5 as a user
// would call it on a card (English and German, automatic page layout).
// Its time includes starting the process and loading its models, as ours
// includes loading the templates only once per reader: compare per card.
void BM_TesseractCard3000x2000(benchmark::State& state)
{
    // findExecutable returns an empty string when the program is not on the search path, which
    // skips this benchmark instead of failing it.
    const QString program = QStandardPaths::findExecutable(QStringLiteral("tesseract"));
    if (program.isEmpty()) {
        state.SkipWithError("tesseract is not installed (scripts/install-deps.sh --dev)");
        return;
    }
    const QString path = cardPhoto();
    qsizetype lines = 0;
    for (auto _ : state) {
        QProcess process;
        // "-" sends the recognised text to standard output, where it is read back below, and page
        // segmentation mode 3 is fully automatic layout.
        process.start(program,
            { path, QStringLiteral("-"), QStringLiteral("-l"), QStringLiteral("eng+deu"),
                QStringLiteral("--psm"), QStringLiteral("3") });
        // 120000 ms is two minutes; a run that takes longer ends the whole benchmark instead of
        // returning a partial count.
        if (!process.waitForFinished(120000)) {
            state.SkipWithError("tesseract did not finish");
            return;
        }
        // Lines are counted as the non-empty lines of the output, so blank separator lines do not
        // count.
        lines = QString::fromUtf8(process.readAllStandardOutput())
                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                    .size();
    }
    state.counters["lines"] = double(lines);
}
// UseRealTime because the work happens in a child process, whose processor time this process's CPU
// clock would not include.
BENCHMARK(BM_TesseractCard3000x2000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void BM_LoadCardJpeg3000x2000(benchmark::State& state)
{
    const std::string path = cardPhoto().toStdString();
    for (auto _ : state) {
        CardImage image(path);
        benchmark::DoNotOptimize(image.width());
    }
}
BENCHMARK(BM_LoadCardJpeg3000x2000)->Unit(benchmark::kMillisecond);

// Decoding straight to grey, as the reader loads a photo.
void BM_LoadCardGrey3000x2000(benchmark::State& state)
{
    const std::string path = cardPhoto().toStdString();
    for (auto _ : state) {
        CardImage image;
        // A default-constructed image filled by loadGrey, the path the reader itself takes.
        image.loadGrey(path);
        benchmark::DoNotOptimize(image.width());
    }
}
BENCHMARK(BM_LoadCardGrey3000x2000)->Unit(benchmark::kMillisecond);

// The vote of one text line's characters against the main template set;
// argument 0 with 128-bit vectors, 1 with 256-bit ones where there are.
void BM_ClassifyLine(benchmark::State& state)
{
    QImage picture(900, 80, QImage::Format_RGB32);
    picture.fill(qRgb(240, 240, 236));
    QPainter painter(&picture);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(40);
    painter.setFont(font);
    painter.setPen(QColor(30, 30, 30));
    painter.drawText(20, 55, QStringLiteral("Tel. +49 (0)30 123 4567 Hauptstra\u00dfe"));
    painter.end();
    const CardImage line = CardImage::fromQImage(picture);
    CardLineReader reader;
    // Glyphs are cut out once before the loop, so only the vote is timed.
    const std::vector<CardGlyph> glyphs
        = reader.read(line, { 0, 15, line.width() - 1, 60 });
    const TemplateStore store(templates());
    // The level is set before the classifier is constructed, with argument 1 asking for 256-bit
    // vectors.
    setSimdLevel(state.range(0) ? SimdLevel::Avx2 : SimdLevel::Sse2);
    CharClassifier classifier(BCR::tolerance, RecogniserTables::classCount,
        RecogniserTables::referenceCount);
    int classes = 0;
    for (auto _ : state) {
        // Reset each iteration so that classes holds one pass's sum, not a running total.
        classes = 0;
        for (const CardGlyph& glyph : glyphs)
            classes += classifier.vote(glyph.image, store.templates());
        benchmark::DoNotOptimize(classes);
    }
    // Restores the best level afterwards, so benchmarks that run later do not inherit the forced
    // one.
    setSimdLevel(bestSimdLevel());
    state.counters["glyphs"] = double(glyphs.size());
    // Reads 1 only when 256-bit vectors were asked for and bestSimdLevel reports AVX2 on this
    // machine.
    state.counters["avx2"] = double(state.range(0) && bestSimdLevel() == SimdLevel::Avx2);
    // One item is one glyph, so the rate reported is glyphs per second.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(glyphs.size()));
}
BENCHMARK(BM_ClassifyLine)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
