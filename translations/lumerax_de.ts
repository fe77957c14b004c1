<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>veldra::About</name>
    <message>
        <source>&lt;b&gt;%1&lt;/b&gt; - %2 %3</source>
        <translation>&lt;b&gt;%1&lt;/b&gt; - %2 %3</translation>
    </message>
    <message>
        <source>Copyright %1 %2</source>
        <translation>Copyright %1 %2</translation>
    </message>
    <message>
        <source>Visit %1 for news and updates</source>
        <translation>Neuigkeiten und Updates unter %1</translation>
    </message>
</context>
<context>
    <name>veldra::BusinessCardPage</name>
    <message>
        <source>Please wait. OCR is working...</source>
        <translation>Bitte warten. Die Texterkennung läuft...</translation>
    </message>
    <message>
        <source>Trouble with file format.</source>
        <translation>Probleme mit dem Dateiformat.</translation>
    </message>
    <message>
        <source>Can&apos;t read the card. Sorry. :(</source>
        <translation>Die Karte ist nicht lesbar. Tut mir leid. :(</translation>
    </message>
    <message>
        <source>Load photo</source>
        <translation>Foto laden</translation>
    </message>
    <message>
        <source>Business Card OCR</source>
        <translation>Visitenkarten-Texterkennung</translation>
    </message>
    <message>
        <source>OCR Result</source>
        <translation>Ergebnis der Texterkennung</translation>
    </message>
    <message>
        <source>Save as vCard</source>
        <translation>Als vCard speichern</translation>
    </message>
    <message>
        <source>vCard (*.vcf)</source>
        <translation>vCard (*.vcf)</translation>
    </message>
    <message>
        <source>Can&apos;t write the vCard.</source>
        <translation>Die vCard kann nicht geschrieben werden.</translation>
    </message>
    <message>
        <source>Save as vCard...</source>
        <translation>Als vCard speichern...</translation>
    </message>
</context>
<context>
    <name>veldra::ColorSearchPage</name>
    <message>
        <source>Color search</source>
        <translation>Farbsuche</translation>
    </message>
    <message>
        <source>Search result</source>
        <translation>Suchergebnis</translation>
    </message>
    <message>
        <source>Color search result</source>
        <translation>Ergebnis der Farbsuche</translation>
    </message>
</context>
<context>
    <name>veldra::FaceSearchPage</name>
    <message>
        <source>Empty :(</source>
        <translation>Leer :(</translation>
    </message>
    <message>
        <source>Load photo</source>
        <translation>Foto laden</translation>
    </message>
    <message>
        <source>Show pixelated image</source>
        <translation>Verpixeltes Bild zeigen</translation>
    </message>
    <message>
        <source>Show censored image</source>
        <translation>Zensiertes Bild zeigen</translation>
    </message>
    <message>
        <source>Face Localizer</source>
        <translation>Gesichtserkennung</translation>
    </message>
    <message>
        <source>Localizer Result</source>
        <translation>Gefundene Gesichter</translation>
    </message>
</context>
<context>
    <name>veldra::FirstStartPanel</name>
    <message>
        <source>Your index is empty</source>
        <translation>Ihr Index ist leer</translation>
    </message>
    <message>
        <source>Add pictures from your disk: each one gets a thumbnail and its colours and mood measured, so you can browse them folder by folder and find them by similarity, colour and mood.</source>
        <translation>Fügen Sie Bilder von Ihrer Festplatte hinzu: Jedes bekommt ein Vorschaubild, seine Farben und seine Stimmung werden gemessen. So blättern Sie Ordner für Ordner und finden Bilder nach Ähnlichkeit, Farbe und Stimmung.</translation>
    </message>
    <message>
        <source>Add images</source>
        <translation>Bilder hinzufügen</translation>
    </message>
    <message>
        <source>Or take a tour: the sample pictures that come with Lumerax (people, cars and business cards) are copied and indexed, so every page can be tried at once.</source>
        <translation>Oder machen Sie einen Rundgang: Die Beispielbilder von Lumerax (Personen, Autos und Visitenkarten) werden kopiert und indiziert, so lässt sich jede Seite sofort ausprobieren.</translation>
    </message>
    <message>
        <source>Take the Tour</source>
        <translation>Rundgang starten</translation>
    </message>
</context>
<context>
    <name>veldra::IndexCheckDialog</name>
    <message>
        <source>Database damaged</source>
        <translation>Datenbank beschädigt</translation>
    </message>
    <message>
        <source>Colour values missing</source>
        <translation>Farbwerte fehlen</translation>
    </message>
    <message>
        <source>Thumbnail missing</source>
        <translation>Vorschaubild fehlt</translation>
    </message>
    <message>
        <source>Picture gone</source>
        <translation>Bild nicht mehr vorhanden</translation>
    </message>
    <message>
        <source>Thumbnail of no picture</source>
        <translation>Vorschaubild ohne Bild</translation>
    </message>
    <message>
        <source>Folder order broken</source>
        <translation>Reihenfolge im Ordner gestört</translation>
    </message>
    <message>
        <source>Check index</source>
        <translation>Index prüfen</translation>
    </message>
    <message>
        <source>Also remove pictures whose file is gone from the index</source>
        <translation>Auch Bilder, deren Datei fehlt, aus dem Index entfernen</translation>
    </message>
    <message>
        <source>Repair</source>
        <translation>Reparieren</translation>
    </message>
    <message>
        <source>%1: %2 (%3)</source>
        <translation>%1: %2 (%3)</translation>
    </message>
    <message>
        <source>The index could not be checked: %1</source>
        <translation>Der Index konnte nicht geprüft werden: %1</translation>
    </message>
    <message>
        <source>The index is sound.</source>
        <translation>Der Index ist in Ordnung.</translation>
    </message>
    <message numerus="yes">
        <source>%n problem(s) found.</source>
        <translation>
            <numerusform>%n Problem gefunden.</numerusform>
            <numerusform>%n Probleme gefunden.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n problem(s) found, %1 repaired, %2 left.</source>
        <translation>
            <numerusform>%n Problem gefunden, %1 repariert, %2 übrig.</numerusform>
            <numerusform>%n Probleme gefunden, %1 repariert, %2 übrig.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>veldra::IndexPage</name>
    <message>
        <source>Index</source>
        <translation>Index</translation>
    </message>
</context>
<context>
    <name>veldra::LicensePlatePage</name>
    <message>
        <source>Empty :(</source>
        <translation>Leer :(</translation>
    </message>
    <message>
        <source>Load photo</source>
        <translation>Foto laden</translation>
    </message>
    <message>
        <source>Show pixelated image</source>
        <translation>Verpixeltes Bild zeigen</translation>
    </message>
    <message>
        <source>Number Plate OCR</source>
        <translation>Kennzeichenerkennung</translation>
    </message>
    <message>
        <source>OCR Result</source>
        <translation>Ergebnis der Texterkennung</translation>
    </message>
</context>
<context>
    <name>veldra::LumeraxGUI</name>
    <message>
        <source>Set background to black</source>
        <translation>Hintergrund schwarz</translation>
    </message>
    <message>
        <source>Set background to white</source>
        <translation>Hintergrund weiß</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Anhalten</translation>
    </message>
    <message>
        <source>Stop indexing; the pictures indexed so far stay in the index</source>
        <translation>Indizierung anhalten; die bisher indizierten Bilder bleiben im Index</translation>
    </message>
    <message>
        <source>Indexing pictures: %1 of %2</source>
        <translation>Bilder werden indiziert: %1 von %2</translation>
    </message>
    <message>
        <source>All Supported Types</source>
        <translation>Alle unterstützten Formate</translation>
    </message>
    <message>
        <source>Windows Bitmap</source>
        <translation>Windows-Bitmap</translation>
    </message>
    <message>
        <source>Graphic Interchange Format</source>
        <translation>Graphics Interchange Format</translation>
    </message>
    <message>
        <source>Scaleable Vector Graphics</source>
        <translation>Skalierbare Vektorgrafik</translation>
    </message>
    <message>
        <source>Joint Photographic Experts Group</source>
        <translation>JPEG-Bild</translation>
    </message>
    <message>
        <source>Multiple-image Network Graphics</source>
        <translation>Multiple-image Network Graphics</translation>
    </message>
    <message>
        <source>Portable Network Graphics</source>
        <translation>Portable Network Graphics</translation>
    </message>
    <message>
        <source>Portable Bitmap</source>
        <translation>Portable Bitmap</translation>
    </message>
    <message>
        <source>Portable Graymap</source>
        <translation>Portable Graymap</translation>
    </message>
    <message>
        <source>X11 Bitmap</source>
        <translation>X11-Bitmap</translation>
    </message>
    <message>
        <source>Icon Image File Format</source>
        <translation>Symboldatei</translation>
    </message>
    <message>
        <source>JPEG 2000</source>
        <translation>JPEG 2000</translation>
    </message>
    <message>
        <source>Tagged Image File Format</source>
        <translation>TIFF-Bild</translation>
    </message>
    <message>
        <source>Unknown Format</source>
        <translation>Unbekanntes Format</translation>
    </message>
    <message>
        <source>Open Images - %1</source>
        <translation>Bilder öffnen - %1</translation>
    </message>
    <message>
        <source>The sample pictures could not be copied to %1.</source>
        <translation>Die Beispielbilder konnten nicht nach %1 kopiert werden.</translation>
    </message>
    <message>
        <source>Remove from Index</source>
        <translation>Aus dem Index entfernen</translation>
    </message>
    <message>
        <source>Show failed files</source>
        <translation>Fehlgeschlagene Dateien zeigen</translation>
    </message>
    <message>
        <source>The files of the last run that were not indexed</source>
        <translation>Die Dateien des letzten Laufs, die nicht indiziert wurden</translation>
    </message>
    <message numerus="yes">
        <source>%n added</source>
        <translation>
            <numerusform>%n hinzugefügt</numerusform>
            <numerusform>%n hinzugefügt</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n failed</source>
        <translation>
            <numerusform>%n fehlgeschlagen</numerusform>
            <numerusform>%n fehlgeschlagen</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n already indexed</source>
        <translation>
            <numerusform>%n schon im Index</numerusform>
            <numerusform>%n schon im Index</numerusform>
        </translation>
    </message>
    <message>
        <source>stopped</source>
        <translation>abgebrochen</translation>
    </message>
    <message>
        <source>Failed files</source>
        <translation>Fehlgeschlagene Dateien</translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) could not be indexed: they are no picture the program can read, or the index refused them.</source>
        <translation>
            <numerusform>%n Datei konnte nicht indiziert werden: Sie ist kein Bild, das das Programm lesen kann, oder der Index hat sie abgelehnt.</numerusform>
            <numerusform>%n Dateien konnten nicht indiziert werden: Sie sind keine Bilder, die das Programm lesen kann, oder der Index hat sie abgelehnt.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Remove %n picture(s) from the index?</source>
        <translation>
            <numerusform>%n Bild aus dem Index entfernen?</numerusform>
            <numerusform>%n Bilder aus dem Index entfernen?</numerusform>
        </translation>
    </message>
    <message>
        <source>The files themselves are not deleted.</source>
        <translation>Die Dateien selbst werden nicht gelöscht.</translation>
    </message>
    <message>
        <source>Thumbnail size</source>
        <translation>Größe der Vorschaubilder</translation>
    </message>
    <message>
        <source>Thumbnail size (Ctrl++ and Ctrl+-)</source>
        <translation>Größe der Vorschaubilder (Strg++ und Strg+-)</translation>
    </message>
</context>
<context>
    <name>veldra::MoodSearchPage</name>
    <message>
        <source>Structure</source>
        <translation>Struktur</translation>
    </message>
    <message>
        <source>Calm</source>
        <translation>Ruhig</translation>
    </message>
    <message>
        <source>Turbulent</source>
        <translation>Unruhig</translation>
    </message>
    <message>
        <source>Temperature</source>
        <translation>Farbtemperatur</translation>
    </message>
    <message>
        <source>Cold</source>
        <translation>Kalt</translation>
    </message>
    <message>
        <source>Warm</source>
        <translation>Warm</translation>
    </message>
    <message>
        <source>Mood search</source>
        <translation>Stimmungssuche</translation>
    </message>
    <message>
        <source>Search result</source>
        <translation>Suchergebnis</translation>
    </message>
    <message>
        <source>Mood search result</source>
        <translation>Ergebnis der Stimmungssuche</translation>
    </message>
</context>
<context>
    <name>veldra::RecognitionPage</name>
    <message>
        <source>Open Image - %1</source>
        <translation>Bild öffnen - %1</translation>
    </message>
    <message>
        <source>Images (*.png *.xpm *.jpg)</source>
        <translation>Bilder (*.png *.xpm *.jpg)</translation>
    </message>
</context>
<context>
    <name>veldra::SelectColorDialog</name>
    <message>
        <source>Color choice</source>
        <translation>Farbauswahl</translation>
    </message>
    <message>
        <source>Selected colors</source>
        <translation>Gewählte Farben</translation>
    </message>
    <message>
        <source>Clear selected colors</source>
        <translation>Auswahl löschen</translation>
    </message>
    <message>
        <source>Selected colors (click one to remove it)</source>
        <translation>Gewählte Farben (Klick entfernt eine)</translation>
    </message>
    <message>
        <source>Click a colour to remove it from the search</source>
        <translation>Eine Farbe anklicken, um sie aus der Suche zu entfernen</translation>
    </message>
    <message>
        <source>Click a colour to search for it</source>
        <translation>Eine Farbe anklicken, um nach ihr zu suchen</translation>
    </message>
    <message>
        <source>%1: click to remove this colour</source>
        <translation>%1: Klick entfernt diese Farbe</translation>
    </message>
</context>
<context>
    <name>veldra::Setup</name>
    <message>
        <source>Preferences [%1]</source>
        <translation>Einstellungen [%1]</translation>
    </message>
    <message>
        <source>General</source>
        <translation>Allgemein</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Suche</translation>
    </message>
</context>
<context>
    <name>veldra::SetupGeneral</name>
    <message>
        <source>General Settings</source>
        <translation>Allgemeine Einstellungen</translation>
    </message>
    <message>
        <source>Display splash screen</source>
        <translation>Startbild anzeigen</translation>
    </message>
    <message>
        <source>Move mouse wheel:</source>
        <translation>Mausrad bewegt um:</translation>
    </message>
    <message>
        <source> lines</source>
        <translation> Zeilen</translation>
    </message>
</context>
<context>
    <name>veldra::SetupSearch</name>
    <message>
        <source>Search Settings</source>
        <translation>Sucheinstellungen</translation>
    </message>
    <message>
        <source>Similarity</source>
        <translation>Ähnlichkeit</translation>
    </message>
    <message>
        <source>Less</source>
        <translation>Gering</translation>
    </message>
    <message>
        <source>Best</source>
        <translation>Beste</translation>
    </message>
    <message>
        <source>Identical</source>
        <translation>Identisch</translation>
    </message>
    <message>
        <source>Maximum search results:</source>
        <translation>Höchstens Suchergebnisse:</translation>
    </message>
    <message>
        <source> images</source>
        <translation> Bilder</translation>
    </message>
    <message>
        <source>Detector</source>
        <translation>Erkennung</translation>
    </message>
    <message>
        <source>default</source>
        <translation>Standard</translation>
    </message>
    <message>
        <source>classic</source>
        <translation>klassisch</translation>
    </message>
    <message>
        <source>Faces and number plates: the default detector finds more; the classic one gives the rectangles of earlier versions.</source>
        <translation>Gesichter und Nummernschilder: Die Standard-Erkennung findet mehr, die klassische liefert die Rechtecke früherer Versionen.</translation>
    </message>
</context>
<context>
    <name>veldra::SimilarSearchPage</name>
    <message>
        <source>Similarity search</source>
        <translation>Ähnlichkeitssuche</translation>
    </message>
    <message>
        <source>Search result</source>
        <translation>Suchergebnis</translation>
    </message>
    <message>
        <source>Similarity search result</source>
        <translation>Ergebnis der Ähnlichkeitssuche</translation>
    </message>
</context>
<context>
    <name>veldra::TabWidget</name>
    <message>
        <source>Folder</source>
        <translation>Ordner</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Optionen</translation>
    </message>
    <message>
        <source>Projects</source>
        <translation>Projekte</translation>
    </message>
    <message>
        <source>Color search</source>
        <translation>Farbsuche</translation>
    </message>
    <message>
        <source>Mood search</source>
        <translation>Stimmungssuche</translation>
    </message>
    <message>
        <source>Face search</source>
        <translation>Gesichtersuche</translation>
    </message>
    <message>
        <source>Indexed folders</source>
        <translation>Indizierte Ordner</translation>
    </message>
    <message>
        <source>Search through results again</source>
        <translation>Ergebnisse erneut durchsuchen</translation>
    </message>
    <message>
        <source>Folders</source>
        <translation>Ordner</translation>
    </message>
    <message>
        <source>Check index...</source>
        <translation>Index prüfen...</translation>
    </message>
</context>
<context>
    <name>veldra::ThumbnailView</name>
    <message>
        <source>Open Folder</source>
        <translation>Ordner öffnen</translation>
    </message>
    <message>
        <source>Move</source>
        <translation>Verschieben</translation>
    </message>
    <message numerus="yes">
        <source>%n picture(s)</source>
        <translation>
            <numerusform>%n Bild</numerusform>
            <numerusform>%n Bilder</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n selected</source>
        <translation>
            <numerusform>%n ausgewählt</numerusform>
            <numerusform>%n ausgewählt</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>and %n more</source>
        <translation>
            <numerusform>und %n weiteres</numerusform>
            <numerusform>und %n weitere</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Move %n picture(s) to the folder %1?</source>
        <translation>
            <numerusform>%n Bild in den Ordner %1 verschieben?</numerusform>
            <numerusform>%n Bilder in den Ordner %1 verschieben?</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>veldra::ThumbnailWidget</name>
    <message>
        <source>Similar Files</source>
        <translation>Ähnliche Dateien</translation>
    </message>
    <message>
        <source>Compare Files</source>
        <translation>Dateien vergleichen</translation>
    </message>
    <message>
        <source>Remove File from Index</source>
        <translation>Datei aus dem Index entfernen</translation>
    </message>
    <message>
        <source>Remove Files from Index</source>
        <translation>Dateien aus dem Index entfernen</translation>
    </message>
    <message>
        <source>Thumbnails</source>
        <translation>Vorschaubilder</translation>
    </message>
</context>
<context>
    <name>veldra::ToolBar</name>
    <message>
        <source>Color</source>
        <translation>Farbe</translation>
    </message>
    <message>
        <source>Mood</source>
        <translation>Stimmung</translation>
    </message>
    <message>
        <source>Faces</source>
        <translation>Gesichter</translation>
    </message>
    <message>
        <source>Number plates</source>
        <translation>Kennzeichen</translation>
    </message>
    <message>
        <source>Character</source>
        <translation>Visitenkarten</translation>
    </message>
    <message>
        <source>Index</source>
        <translation>Index</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>Forward</source>
        <translation>Vor</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>Preferences</source>
        <translation>Einstellungen</translation>
    </message>
</context>
<context>
    <name>veldra::TopBar</name>
    <message>
        <source>Add images</source>
        <translation>Bilder hinzufügen</translation>
    </message>
    <message>
        <source>Minimize</source>
        <translation>Minimieren</translation>
    </message>
    <message>
        <source>Maximize</source>
        <translation>Maximieren</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>Wiederherstellen</translation>
    </message>
</context>
<context>
    <name>veldra::ZoomWidget</name>
    <message>
        <source>Search similar</source>
        <translation>Ähnliche suchen</translation>
    </message>
    <message>
        <source>Recognize faces</source>
        <translation>Gesichter erkennen</translation>
    </message>
    <message>
        <source>Enlarged thumbnail</source>
        <translation>Vergrößertes Vorschaubild</translation>
    </message>
</context>
</TS>
