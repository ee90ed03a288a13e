#pragma once

#include "features/sources/source_form.h"

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QUrl>

#include <functional>

namespace morvet {

// The add-source page: the three tabs' fields, the save and its error line.
// A save stores the source and closes the page (saved()) as soon as the
// source is stored; its first load goes on and the source list shows it.
class AddSourceViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int tab READ tab WRITE setTab NOTIFY tabChanged)
    Q_PROPERTY(QString xtreamName MEMBER m_xtreamName NOTIFY formChanged)
    Q_PROPERTY(QString xtreamServer MEMBER m_xtreamServer NOTIFY formChanged)
    Q_PROPERTY(QString xtreamUsername MEMBER m_xtreamUsername NOTIFY formChanged)
    Q_PROPERTY(QString xtreamPassword MEMBER m_xtreamPassword NOTIFY formChanged)
    Q_PROPERTY(QString m3uName MEMBER m_m3uName NOTIFY formChanged)
    Q_PROPERTY(QString m3uAddress MEMBER m_m3uAddress NOTIFY formChanged)
    Q_PROPERTY(QString m3uGuide MEMBER m_m3uGuide NOTIFY formChanged)
    Q_PROPERTY(QString directName MEMBER m_directName NOTIFY formChanged)
    Q_PROPERTY(QString directUrl MEMBER m_directUrl NOTIFY formChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(QUrl fileDialogFolder READ fileDialogFolder NOTIFY formChanged)
public:
    explicit AddSourceViewModel(QObject *parent = nullptr);

    int tab() const { return static_cast<int>(m_tab); }
    void setTab(int tab);
    bool saving() const { return m_saving; }
    // The message of the last failed save, in the current language.
    QString error() const;

    SourceForm form() const;

    // Saves the selected tab's source (the other tabs are ignored).
    Q_INVOKABLE void save();
    // Before the file dialog opens: true when one can be made here; else
    // false, and the error line says to type the file's path instead.
    Q_INVOKABLE bool canOpenFileDialog();
    // Where the file dialog opens: the folder of the file typed in the
    // playlist field when there is one, else the home folder.
    QUrl fileDialogFolder() const;
    // A file chosen in the file dialog becomes the playlist field.
    Q_INVOKABLE void choosePlaylistFile(const QUrl &file);
    // Tests: what tells whether a file dialog can be made (by default the
    // engine that made the page is asked).
    void setFileDialogCheck(std::function<bool()> check) { m_fileDialogCheck = std::move(check); }

Q_SIGNALS:
    void tabChanged();
    void formChanged();
    void savingChanged();
    void errorChanged();
    // The source is stored: the page closes.
    void saved();

private:
    friend class AddSourceSave;
    void setSaving(bool saving);
    void fail(const QString &errorKey, const QString &errorText);

    SourceFormTab m_tab = SourceFormTab::Xtream;
    QString m_xtreamName;
    QString m_xtreamServer;
    QString m_xtreamUsername;
    QString m_xtreamPassword;
    QString m_m3uName;
    QString m_m3uAddress;
    QString m_m3uGuide;
    QString m_directName;
    QString m_directUrl;
    bool m_saving = false;
    bool m_saved = false;
    QString m_errorKey;  // a validation failure, translated when read
    QString m_errorText; // a storage failure, as it came
    std::function<bool()> m_fileDialogCheck;
};

} // namespace morvet
