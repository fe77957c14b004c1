#include "photoio.h"

#include "commandline.h"

#include "indexing/imageloader.h"
#include "shell/config.h"

#include <QFileInfo>
#include <QJsonArray>

namespace veldra::cli {

QImage loadPhoto(const QString& path)
{
    // Checked first: the loader would try every image plug-in on a missing file.
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable()) {
        fail(QStringLiteral("cannot read image %1: no such readable file").arg(path));
        return {};
    }
    QString error;
    const QImage image
        = loadImage(path, &error, Config::instance()->librarySettings().maxImagePixels);
    if (image.isNull())
        fail(QStringLiteral("cannot read image %1: %2").arg(path, error));
    return image;
}

void printRegionsJson(
    const QString& path, const QSize& size, const QString& key, const QVector<QRect>& regions)
{
    QJsonArray boxes;
    for (const QRect& r : regions)
        boxes.append(QJsonArray { r.x(), r.y(), r.width(), r.height() });
    out() << jsonObject({ { QStringLiteral("file"), jsonText(path) },
        { QStringLiteral("width"), jsonText(size.width()) },
        { QStringLiteral("height"), jsonText(size.height()) }, { key, jsonText(boxes) } })
          << Qt::endl;
}

void printRegions(
    const QString& path, const QSize& size, const QString& noun, const QVector<QRect>& regions)
{
    out() << QStringLiteral("%1: %2 x %3, %4 %5%6")
                 .arg(path)
                 .arg(size.width())
                 .arg(size.height())
                 .arg(regions.size())
                 .arg(noun, regions.size() == 1 ? QString() : QStringLiteral("s"))
          << Qt::endl;
    for (const QRect& r : regions)
        out() << r.x() << ' ' << r.y() << ' ' << r.width() << ' ' << r.height() << Qt::endl;
}

} // namespace veldra::cli
