/*
 * Wires a window's pages to each other and to the search manager with Qt connections. A folder
 * click in the tab widget scrolls the index page, and a click on the index selects the folder in
 * the tree, so the two follow each other. Every "find similar" request lands on the similarity
 * page, and face requests go to the face page only when one exists. Each search page's startSearch
 * runs in the manager, whose matching finished signal returns the result to that same page. The
 * chosen folder and the similarity band reach the manager by copying its scope, changing one part
 * and setting it back.
 */
#include "pagewiring.h"

#include "colorsearchpage.h"
#include "foldermodel.h"
#include "indexpage.h"
#include "moodsearchpage.h"
#include "pages/facesearchpage.h"
#include "search/searchmanager.h"
#include "similarityband.h"
#include "similarsearchpage.h"
#include "tabwidget.h"

namespace veldra {

// Only pages.faces is checked for null, so tabs, index, similar, color and mood must all be set;
// manager serves as both sender and receiver.
void connectPages(const PageSet& pages, SearchManager* manager)
{
    TabWidget* tabs = pages.tabs;
    IndexPage* index = pages.index;
    SimilarSearchPage* similar = pages.similar;
    // Index is the context object, so the connection ends when the index page is destroyed; an
    // invalid model index is ignored. This direction passes the folder's PathRole, while the
    // opposite one below passes the display text.
    QObject::connect(tabs, &TabWidget::folderClicked, index, [index](const QModelIndex& folder) {
        if (folder.isValid())
            index->scrollToFolder(folder.data(FolderModel::PathRole).toString());
    });
    // The display text is what selectFolder later looks up in the folder model.
    QObject::connect(index, &IndexPage::clicked, tabs, [tabs](const QModelIndex& folder) {
        if (folder.isValid())
            tabs->selectFolder(folder.data(Qt::DisplayRole).toString());
    });
    QObject::connect(index, &IndexPage::moveItems, tabs, &TabWidget::moveItems);

    QObject::connect(
        index, &IndexPage::findSimilarImages, similar, &SimilarSearchPage::findSimilarImages);
    QObject::connect(pages.color, &ColorSearchPage::findSimilarImages, similar,
        &SimilarSearchPage::findSimilarImages);
    QObject::connect(pages.mood, &MoodSearchPage::findSimilarImages, similar,
        &SimilarSearchPage::findSimilarImages);
    // Without a face page, the four recognizeFaces signals stay unconnected.
    if (FaceSearchPage* faces = pages.faces) {
        // qOverload picks the overload taking one QString, since the bare member name would be
        // ambiguous for connect.
        const auto recognize = qOverload<const QString&>(&FaceSearchPage::recognize);
        QObject::connect(pages.color, &ColorSearchPage::recognizeFaces, faces, recognize);
        QObject::connect(pages.mood, &MoodSearchPage::recognizeFaces, faces, recognize);
        QObject::connect(index, &IndexPage::recognizeFaces, faces, recognize);
        QObject::connect(similar, &SimilarSearchPage::recognizeFaces, faces, recognize);
    }

    // The folder chosen in the folder list and the similarity band limit the
    // searches that follow.
    QObject::connect(
        tabs, &TabWidget::searchScopeChosen, manager, [manager](const QString& folder) {
            // Read, change, write: the copy keeps the band limits already in the scope, so
            // choosing a folder doesn't reset them. An empty folder comes from "Search the whole
            // index".
            SearchScope scope = manager->scope();
            scope.folder = folder;
            manager->setScope(scope);
        });
    QObject::connect(similar->similarityBand(), &SimilarityBand::bandChanged, manager,
        [manager](int minimum, int maximum) {
            // A maximum of -1 from the band means no upper bound and is stored as it comes.
            SearchScope scope = manager->scope();
            scope.minDistance = minimum;
            scope.maxDistance = maximum;
            manager->setScope(scope);
        });
    // Each search kind has its own request and result pair, so a similarity result never reaches
    // the colour or mood page.
    QObject::connect(
        similar, &SimilarSearchPage::startSearch, manager, &SearchManager::searchSimilar);
    QObject::connect(
        manager, &SearchManager::similarFinished, similar, &SimilarSearchPage::finished);
    QObject::connect(
        pages.color, &ColorSearchPage::startSearch, manager, &SearchManager::searchColor);
    QObject::connect(
        manager, &SearchManager::colorFinished, pages.color, &ColorSearchPage::finished);
    QObject::connect(pages.mood, &MoodSearchPage::startSearch, manager, &SearchManager::searchMood);
    QObject::connect(manager, &SearchManager::moodFinished, pages.mood, &MoodSearchPage::finished);
}

} // namespace veldra
