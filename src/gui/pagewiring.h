#pragma once

namespace veldra {

class ColorSearchPage;
class FaceSearchPage;
class IndexPage;
class MoodSearchPage;
class SearchManager;
class SimilarSearchPage;
class TabWidget;

// The pages that work together, as a window holds them. Without a face
// page, requests to recognise faces go nowhere.
struct PageSet
{
    TabWidget* tabs = nullptr;
    IndexPage* index = nullptr;
    SimilarSearchPage* similar = nullptr;
    ColorSearchPage* color = nullptr;
    MoodSearchPage* mood = nullptr;
    FaceSearchPage* faces = nullptr;
};

// Connects the pages to each other and to the searches: the folder tree and
// the index page follow each other, drops on the index move pictures, every
// "similar" request goes to the similarity page and every face request to the
// face page, and each search page's search runs in manager and comes back to
// it. What a window does when a search finishes stays the window's.
void connectPages(const PageSet& pages, SearchManager* manager);

} // namespace veldra
