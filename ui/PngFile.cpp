/*
 * Offers the PNG file type to the file dialog, and writes a picture by encoding it to PNG bytes in
 * memory and then writing those bytes to the file in one go.
 */
#include "ui/PngFile.h"

#include <cerrno>

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include "ui/PathText.h"

FileType PngFileType(const QString& title) {
    return FileType{title, QStringLiteral("PNG pictures (*.png)"), QStringLiteral("png")};
}

FileStatus WritePngFile(const QImage& picture, const QString& path) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // An encoding failure is reported as an I/O error before any file is opened.
    if (!picture.save(&buffer, "PNG")) return FileStatus{FileStatus::Failure::Write, FileErrorMessage(EIO)};
    return WriteFileSafely(PathBytes(path), std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}
