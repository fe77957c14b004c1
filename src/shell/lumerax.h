#pragma once

#include "library/indexingobserver.h"
#include "store/imagerecords.h"

#include <QFuture>
#include <QMap>
#include <QObject>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace veldra {

class Library;

// Selector of the controller's typed settings; any other value resets.
enum SettingId {
    ResetSettings = 0,
    ThumbnailSizeSetting = 1,
    SimilaritySetting = 2,
    DatabaseSetting = 3
};

// The user interface's controller over the engine: it keeps the settings file
// and the library in step, and turns the library's indexing reports into
// signals. Lives on the GUI thread.
class Lumerax : public QObject, private IndexingObserver
{
    Q_OBJECT

public:
    // The controller; created without a parent on first use.
    static Lumerax* instance();

    explicit Lumerax(QObject* parent = nullptr);
    ~Lumerax() override;

    // The library of the settings file's data directory and database.
    Library& library() const { return *m_library; }

    QVariant setting(int id) const;
    void setSetting(int id, const QVariant& value);

    // (Re)opens the database the settings file names.
    void openDatabase();

    // Indexes the files with the settings file's thumbnail settings, or
    // queues them behind the batch that is running.
    void analyze(const QStringList& files);
    // Stops after the files in flight and drops the queued batches; what was
    // indexed stays.
    void cancelIndexing();
    bool isIndexing() const;
    // The running batch: one result (an IndexResult) per file, in order.
    QFuture<int> indexingFuture() const;

    // Empty with the database engine's message in error when the index
    // cannot be read.
    QMap<QString, QStringList> listAll(QString* error = nullptr) const;
    QString sourceImagePath(const QString& thumbnail) const;
    // Returns the thumbnails whose pictures moved; the others go to failures
    // with the reason.
    QStringList moveImages(const QString& folder, int position, const QStringList& thumbnails,
        QList<MoveFailure>* failures = nullptr);
    // Takes pictures out of the index (rows and thumbnails, never the source
    // files). Returns the thumbnails that were removed.
    QStringList removeImages(const QStringList& thumbnails);

Q_SIGNALS:
    void progressRangeChanged(int minimum, int maximum);
    void progressValueChanged(int progressValue);
    void indexStarted();
    void indexFinished();
    // One file of the running batch came to result (an IndexResult).
    void fileFinished(const QString& file, int result);

private:
    void indexingStarted(const QStringList& files) override;
    void progressRange(int minimum, int maximum) override;
    void progress(int done) override;
    void fileIndexed(int position, int result) override;
    void indexingFinished() override;

    std::unique_ptr<Library> m_library;
    QStringList m_batch; // files of the running batch, in order
};

} // namespace veldra
