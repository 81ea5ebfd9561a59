#pragma once

// Form4 (PBK1-2-1): the article text window.

#include "app/AppState.h"
#include "core/ArticleUpdate.h"
#include "platform/Services.h"
#include "platform/TextDocument.h"
#include "windows/PBK1-2-1-def.h"

#include <QWidget>

namespace pbk {

// The article text window: one file shown whole under its path, printed as stored, and rewritten with an
// update stamp by an administrator. It works on the directory and file it was opened with.
class Form4 : public QWidget {
    Q_OBJECT
public:
    Form4(AppState& state, Services& services, const QString& directory, const QString& file);

    const Form4Definition& controls() const { return m_ui; }

    // The load step: places the window and fills it.
    void load();

    // Shows another file: it is read afresh; the window stays where the user put it.
    void open(const QString& directory, const QString& file);
    QString directory() const { return m_directory; }
    QString file() const { return m_file; }

    // The buttons: "&Print" and "&Update".
    void print();
    void update();

private:
    // The file alone when the directory is empty, else the directory and the file joined: as shown on the
    // path line, and as opened (the directory looked up, the name taken literally).
    QString path() const;
    NativePath nativePath() const;
    void readFile();
    void showText(const QString& path, TextDocument document);
    // The message for an update that did not end with the file rewritten and read back.
    QString updateFailure(const UpdateOutcome& outcome) const;
    bool removedSinceRead() const;

    AppState& m_state;
    Services& m_services;
    QString m_directory;
    QString m_file;
    Form4Definition m_ui;
    // What the file was when the text box was filled from it (nullopt after a failed open), so that an
    // update never writes over what others wrote since, and the encoding it was read in.
    std::optional<FileIdentity> m_loaded;
    TextEncoding m_encoding = TextEncoding::Utf8;
    // The bytes of the file beyond what the box shows, and whether it holds lines of the file in pieces
    // (see breakLongLines()); an update is refused while either is so.
    qint64 m_notShown = 0;
    bool m_linesBroken = false;
};

} // namespace pbk
