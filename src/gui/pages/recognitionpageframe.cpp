/*
 * Builds the layout shared by the recognition pages, along with the helpers they use around it.
 * setup stacks a foldable recognize bar over the photo and its button row, then a result bar over
 * the page's result widget. addButton fills that row, and showPhoto hands images to a PhotoLabel,
 * which rescales them on every resize. The free functions make the scrolled result label, stretch
 * the button picture over a widget, join cut-outs into one strip, and ask for a photo file while
 * remembering its folder in the config.
 */
#include "recognitionpageframe.h"

#include "base/datafiles.h"
#include "guiresources.h"
#include "layoutanimation.h"
#include "shell/config.h"
#include "stylesheets.h"
#include "widgetbar.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QSignalMapper>
#include <QToolButton>
#include <QVBoxLayout>

namespace veldra {

PhotoLabel::PhotoLabel(QWidget* parent)
    : QLabel(parent)
{
    // Ignored in both directions, so the pixmap never sets the label's size hint or minimum; the
    // layout decides the size and the photo is scaled to fit it.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
}

void PhotoLabel::setPhoto(const QImage& photo)
{
    m_photo = photo;
    setPixmap(scaledPhoto());
}

QPixmap PhotoLabel::scaledPhoto() const
{
    if (m_photo.isNull())
        return {};
    const double ratio = devicePixelRatioF();
    // The room is measured in device pixels and capped at the photo's own size, so a photo is
    // never enlarged. Example: a 400 x 300 label at ratio 2 gives 800 x 600 of room. A 640 x 480
    // photo keeps its size and shows at 320 x 240 logical pixels, while a 1600 x 1200 photo is
    // scaled to 800 x 600.
    const QSize room = (contentsRect().size() * ratio).boundedTo(m_photo.size());
    // A label that has not been laid out yet has no room, so it shows nothing.
    if (room.isEmpty())
        return {};
    QPixmap pixmap
        = QPixmap::fromImage(m_photo.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

void PhotoLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    // Rescales from the full-size image that was kept, not from the shown pixmap, so shrinking and
    // growing again loses no detail.
    if (!m_photo.isNull())
        setPixmap(scaledPhoto());
}

void RecognitionPageFrame::setup(QFrame* page, QWidget* result, const char* recognizeBarName,
    const char* resultBarName, const QString& placeholder)
{
    initGuiResources();
    verticalLayout = new QVBoxLayout(page);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    verticalLayout->setSpacing(0);

    recognizeBar = new WidgetBar(page);
    recognizeBar->setObjectName(QLatin1String(recognizeBarName));
    recognizeBar->setStyleSheet(searchBarStyleSheet());
    recognizeBar->setToggleButtonVisible(true);
    recognizeBar->setFixedHeight(26);

    loadForm = new QWidget(page);
    loadForm->setObjectName(QStringLiteral("m_loadForm"));
    loadFormLayout = new QVBoxLayout(loadForm);
    loadFormLayout->setObjectName(QStringLiteral("m_loadFormLayout"));
    loadFormLayout->setContentsMargins(9, 12, 9, 12);
    loadFormLayout->setSpacing(10);
    sourceLabel = new PhotoLabel(loadForm);
    sourceLabel->setObjectName(QStringLiteral("m_sourceLabel"));
    sourceLabel->setAlignment(Qt::AlignCenter);
    sourceLabel->setMinimumSize(120, 160);
    sourceLabel->setPixmap(QPixmap(placeholder));
    buttonLayout = new QHBoxLayout;
    buttonLayout->setObjectName(QStringLiteral("horizontalLayout"));
    buttonLayout->setSpacing(12);
    // Two stretches with nothing between them yet. addButton inserts each button before the last
    // stretch: the first goes to index 1 and the next to index 2. The buttons therefore stay
    // centred and in the order they were added.
    buttonLayout->addStretch(1);
    buttonLayout->addStretch(1);
    loadFormLayout->addWidget(sourceLabel, 1);
    loadFormLayout->addLayout(buttonLayout);

    resultBar = new WidgetBar(page);
    resultBar->setObjectName(QLatin1String(resultBarName));
    resultBar->setStyleSheet(resultBarStyleSheet());
    resultBar->setFixedHeight(26);

    verticalLayout->addWidget(recognizeBar);
    // The photo takes most of the page; the results the rest.
    verticalLayout->addWidget(loadForm, 2);
    verticalLayout->addSpacing(6);
    verticalLayout->addWidget(resultBar);
    // Set against the photo area's stretch of 2, the result widget's 1 gives it a third of the
    // spare height.
    verticalLayout->addWidget(result, 1);

    // Clicking the bar folds the photo and its buttons in or out.
    animation = new LayoutAnimation(verticalLayout, page);
    auto* mapper = new QSignalMapper(page);
    // The mapping turns the bar's click, which carries no argument, into the loadForm pointer that
    // the lambda hands to toggleWidget.
    mapper->setMapping(recognizeBar, loadForm);
    QObject::connect(recognizeBar, &WidgetBar::clicked, mapper, qOverload<>(&QSignalMapper::map));
    LayoutAnimation* folding = animation;
    QObject::connect(mapper, &QSignalMapper::mappedObject, folding,
        [folding](QObject* widget) { folding->toggleWidget(qobject_cast<QWidget*>(widget)); });
}

QToolButton* RecognitionPageFrame::addButton(QObject* filter, const char* name, bool checkable)
{
    auto* button = new QToolButton(loadForm);
    button->setObjectName(QLatin1String(name));
    button->setCheckable(checkable);
    button->setMinimumSize(170, 30);
    button->setAutoFillBackground(true);
    button->setCursor(Qt::PointingHandCursor);
    // The style draws no button panels: the picture behind the text is the
    // button, and a checked toggle shows by its text.
    const auto colourText = [button](bool checked) {
        QPalette palette = button->palette();
        palette.setColor(QPalette::ButtonText, checked ? QColor(190, 70, 0) : QColor(34, 34, 34));
        button->setPalette(palette);
        QFont font = button->font();
        font.setBold(checked);
        button->setFont(font);
    };
    // Sets the unchecked look once at the start, because toggled fires only on a change.
    colourText(false);
    // The button is the context object, so the connection ends when the button is destroyed.
    QObject::connect(button, &QToolButton::toggled, button, colourText);
    // The filter, the page, receives this button's resize events and stretches the picture to fit.
    button->installEventFilter(filter);
    // Between the two stretches, so the buttons stay centred.
    buttonLayout->insertWidget(buttonLayout->count() - 1, button);
    return button;
}

void RecognitionPageFrame::showPhoto(const QImage& photo)
{
    // setup creates sourceLabel as a PhotoLabel, and this cast depends on that.
    static_cast<PhotoLabel*>(sourceLabel)->setPhoto(photo);
}

QScrollArea* scrolledResultLabel(QWidget* page, QLabel** label)
{
    auto* area = new QScrollArea(page);
    area->setObjectName(QStringLiteral("m_resultArea"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    *label = new QLabel;
    (*label)->setObjectName(QStringLiteral("m_resultLabel"));
    (*label)->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    (*label)->setMargin(9);
    // setWidget makes the scroll area the owner of the label, which was created without a parent.
    area->setWidget(*label);
    // Neither the viewport nor the label fills its background, so the page's background shows
    // through.
    area->viewport()->setAutoFillBackground(false);
    (*label)->setAutoFillBackground(false);
    return area;
}

void stretchButtonPicture(QWidget* widget)
{
    // The picture is loaded on each call; a missing picture or a zero-size widget leaves the
    // palette as it was.
    const QPixmap picture(QStringLiteral(":/resources/button.png"));
    if (picture.isNull() || widget->size().isEmpty())
        return;
    QPalette palette = widget->palette();
    palette.setBrush(QPalette::Window,
        picture.scaled(widget->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    // Button gets the same brush as Window, so the picture shows in whichever role the style
    // paints.
    palette.setBrush(QPalette::Button, palette.brush(QPalette::Window));
    widget->setPalette(palette);
}

QPixmap cutoutStrip(const QImage& photo, const QVector<QRect>& regions)
{
    QVector<QImage> cutouts;
    int width = 0;
    int height = 0;
    for (const QRect& region : regions) {
        const QImage cutout = photo.copy(region);
        // Cut-outs that come back null are skipped and add no width.
        if (cutout.isNull())
            continue;
        cutouts << cutout;
        width += cutout.width();
        height = std::max(height, cutout.height());
    }
    if (cutouts.isEmpty())
        return {};
    // Example: cut-outs of 100 x 40 and 80 x 60 give a 180 x 60 strip, with the second drawn at x
    // = 100; the transparent fill shows below the lower one.
    QPixmap strip(width, height);
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    int x = 0;
    for (const QImage& cutout : std::as_const(cutouts)) {
        painter.drawImage(x, 0, cutout);
        x += cutout.width();
    }
    return strip;
}

QString choosePhoto(QWidget* parent, const QString& key, const QString& defaultFolder)
{
    Config* config = Config::instance();
    const QString group = QLatin1String(settingsGroup);
    QString startFolder = config->value(group, key).toString();
    if (startFolder.isEmpty())
        startFolder = bundledDataPath(QStringLiteral("Images")) + QLatin1Char('/') + defaultFolder;
    const QString file = QFileDialog::getOpenFileName(parent,
        QCoreApplication::translate("veldra::RecognitionPage", "Open Image - %1")
            .arg(QString::fromLatin1(companyName)),
        startFolder,
        QCoreApplication::translate("veldra::RecognitionPage", "Images (*.png *.xpm *.jpg)"));
    if (file.isEmpty())
        return {};
    // Only a chosen file updates the stored folder; cancelling leaves it unchanged.
    config->setValue(group, key, QFileInfo(file).absolutePath());
    return file;
}

} // namespace veldra
