// File names as the file system keeps them. On Linux a name is bytes, nearly always UTF-8 but
// not always (a file copied from an old disk, "caf\xe9.vcf"). Qt decodes names as UTF-8 and
// turns every byte it cannot decode into U+FFFD, so such a file can be neither opened nor even
// listed (QDir skips it). Here a name keeps its bytes: the bytes of an invalid sequence become
// the code points U+DC80 to U+DCFF (lone low surrogates, as Python's "surrogateescape" does),
// which encodeFileName turns back into the same bytes. A name that is valid UTF-8 decodes as Qt
// decodes it.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

namespace platform {

QString decodeFileName(const QByteArray& bytes);
QByteArray encodeFileName(const QString& name);

// The program's arguments (argv[1] on), each decoded as a file name, so a path given on the
// command line reaches the file system as it was typed.
QStringList argumentsOf(int argc, char** argv);

// Opens path in file (a QFile without a name) by its bytes; file then reads and writes as any
// QFile. On failure error is the system's reason ("No such file or directory").
bool openFile(QFile& file, const QString& path, QIODevice::OpenMode mode, QString* error = nullptr);

struct FileStatus {
    bool exists = false;
    bool isFolder = false;
    bool isFile = false; // a regular file
    bool isLink = false; // path itself is a symbolic link (the rest is of what it names)
    qint64 size = 0;
};
FileStatus fileStatus(const QString& path);

// Makes the folder and any missing folders above it, by the bytes of their names (new folders
// follow the umask); true when the folder exists afterwards. error gets the system's reason.
bool makeFolders(const QString& path, QString* error = nullptr);

// Every name in a folder (no "." and ".."), sorted by their bytes; none is skipped. ok is false
// with the system's reason when the folder cannot be read.
struct FolderEntries {
    bool ok = false;
    QStringList names;
    QString error;
};
FolderEntries folderEntries(const QString& folder);

} // namespace platform
