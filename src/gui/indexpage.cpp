#include "indexpage.h"

#include "browser/thumbnailmodel.h"
#include "browser/thumbnailview.h"
#include "browser/thumbnailwidget.h"
#include "pages/firststartpanel.h"
#include "shell/lumerax.h"
#include "stylesheets.h"
#include "widgetbar.h"

#include <QFileInfo>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace veldra {

IndexPage::IndexPage(QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("IndexPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_indexBar = new WidgetBar(this);
    m_indexBar->setObjectName(QStringLiteral("m_indexBar"));
    m_indexBar->setStyleSheet(resultBarStyleSheet());
    m_indexBar->setFixedHeight(26);
    m_indexBar->setText(tr("Index"));
    m_thumbnailView = new ThumbnailWidget(this);
    m_thumbnailView->setObjectName(QStringLiteral("m_thumbnailView"));
    m_firstStart = new FirstStartPanel(this);
    m_stack = new QStackedWidget(this);
    m_stack->addWidget(m_thumbnailView);
    m_stack->addWidget(m_firstStart);
    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("m_indexError"));
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    m_error->setTextFormat(Qt::PlainText);
    m_stack->addWidget(m_error);
    layout->addWidget(m_indexBar);
    layout->addWidget(m_stack, 1);

    m_model = new ThumbnailModel(this);
    m_thumbnailView->setModel(m_model);
    QString error;
    const QMap<QString, QStringList> all = Lumerax::instance()->listAll(&error);
    setThumbnails(all, error);

    connect(m_thumbnailView, &ThumbnailWidget::clicked, this, &IndexPage::clicked);
    connect(m_thumbnailView, &ThumbnailWidget::recognizeFaces, this, &IndexPage::recognizeFaces);
    connect(m_thumbnailView, &ThumbnailWidget::findSimilar, this, &IndexPage::findSimilarImages);
    connect(m_model, &ThumbnailModel::moveItems, this, &IndexPage::forwardMove);

    connect(
        m_firstStart, &FirstStartPanel::addImagesRequested, this, &IndexPage::addImagesRequested);
    connect(m_firstStart, &FirstStartPanel::tourRequested, this, &IndexPage::tourRequested);
    // However the grid is filled (all at once or as pictures arrive), the
    // hint goes with the first picture and comes back with the last one gone.
    connect(m_model, &QAbstractItemModel::modelReset, this, &IndexPage::showFirstStartWhenEmpty);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &IndexPage::showFirstStartWhenEmpty);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &IndexPage::showFirstStartWhenEmpty);
    showFirstStartWhenEmpty();
}

void IndexPage::showFirstStartWhenEmpty()
{
    // An index that cannot be read is no empty index: the page says why.
    if (!m_error->text().isEmpty()) {
        m_stack->setCurrentWidget(m_error);
        return;
    }
    m_stack->setCurrentWidget(
        m_model->rowCount() == 0 ? static_cast<QWidget*>(m_firstStart) : m_thumbnailView);
}

void IndexPage::forwardMove(const QString& destination, int row, const QStringList& thumbnails)
{
    // The dropped rows are in place but nothing has moved on disk yet: the
    // first one still names the folder the pictures come from.
    QString sourceFolder;
    for (int folderRow = 0; folderRow < m_model->rowCount(); ++folderRow) {
        const QModelIndex folder = m_model->index(folderRow, 0);
        if (folder.data().toString() != destination)
            continue;
        const QString source
            = m_model->index(row, 0, folder).data(ThumbnailModel::SourcePathRole).toString();
        if (!source.isEmpty())
            sourceFolder = QFileInfo(source).path();
        break;
    }
    Q_EMIT moveItems(sourceFolder, destination, row, thumbnails);
}

void IndexPage::setThumbnails(const QMap<QString, QStringList>& thumbnails, const QString& error)
{
    m_error->setText(error.isEmpty() ? QString() : tr("The index cannot be read: %1").arg(error));
    m_model->setThumbnails(thumbnails);
    m_thumbnailView->restoreSettings();
    showFirstStartWhenEmpty();
}

QString IndexPage::errorText() const
{
    return m_error->text();
}

void IndexPage::scrollToFolder(const QString& path)
{
    if (path.isEmpty())
        return;
    // The folder itself, or else the first one below it: a plain prefix would
    // also take "/a/bc" for "/a/b".
    const QString below = path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QModelIndex folder = m_model->index(row, 0);
        const QString title = folder.data().toString();
        if (title == path || title.startsWith(below)) {
            m_thumbnailView->view()->scrollTo(folder, QAbstractItemView::PositionAtTop);
            return;
        }
    }
}

} // namespace veldra
