/*
 * Builds the sample panel of the similarity search: a label with the picture scaled to
 * sampleHeight beside a wrapping, mouse-selectable label with its path. showImage fills both
 * labels, and fileName reads the path back from the second one.
 */
#include "sampleimagewidget.h"

#include "indexing/imageloader.h"

#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>

namespace veldra {

SampleImageWidget::SampleImageWidget(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("SampleImageWidget"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(16);
    m_imageLbl = new QLabel(this);
    m_imageLbl->setObjectName(QStringLiteral("m_imageLbl"));
    // Room for the whole sample normally; a low window may cut it.
    m_imageLbl->setMinimumHeight(sampleHeight / 2);
    m_imageLbl->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_fileNameLbl = new QLabel(this);
    m_fileNameLbl->setObjectName(QStringLiteral("m_fileNameLbl"));
    m_fileNameLbl->setWordWrap(true);
    m_fileNameLbl->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_fileNameLbl->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_imageLbl);
    // Stretch 1 gives all spare width to the path label, so the picture label keeps its own width.
    layout->addWidget(m_fileNameLbl, 1);
}

void SampleImageWidget::showImage(const QString& path)
{
    // scaledToHeight keeps the aspect ratio, so a 600 x 400 picture is shown as 450 x 300.
    const QImage image = loadImage(path);
    if (image.isNull())
        m_imageLbl->setPixmap(QPixmap());
    else
        m_imageLbl->setPixmap(
            QPixmap::fromImage(image.scaledToHeight(sampleHeight, Qt::SmoothTransformation)));
    // The path is set even when loading failed, so fileName still returns it.
    m_fileNameLbl->setText(path);
}

QString SampleImageWidget::fileName() const
{
    return m_fileNameLbl->text();
}

} // namespace veldra
