// Decodes pictures and nothing else, on as many threads as asked: the
// decoding half of the indexing-against-decoding figures of
// bench/index-vs-djpeg.sh. "--qt" decodes with QImage alone, otherwise the
// indexer's loader (libjpeg straight into a reused buffer, upright) is used.
// Prints the number of pictures and their megapixels.
#include "indexing/imageloader.h"

#include <QCoreApplication>
#include <QStringList>
#include <QThreadPool>
#include <QtConcurrent>

#include <atomic>
#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QStringList files = app.arguments().mid(1);
    bool qt = false;
    int jobs = QThread::idealThreadCount();
    while (!files.isEmpty() && files.first().startsWith(QLatin1String("--"))) {
        const QString option = files.takeFirst();
        if (option == QLatin1String("--qt"))
            qt = true;
        else if (option.startsWith(QLatin1String("--jobs=")))
            jobs = std::max(1, option.mid(7).toInt());
    }
    QThreadPool pool;
    pool.setMaxThreadCount(jobs);
    std::atomic<long long> pixels = 0;
    std::atomic<int> decoded = 0;
    QtConcurrent::blockingMap(&pool, files, [&](const QString& file) {
        const QImage image = qt ? QImage(file) : veldra::loadImage(file);
        if (!image.isNull()) {
            pixels += qint64(image.width()) * image.height();
            ++decoded;
        }
    });
    std::printf("%d pictures, %.1f megapixels\n", decoded.load(), pixels.load() / 1e6);
    return decoded == files.size() ? 0 : 1;
}
