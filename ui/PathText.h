#pragma once

#include <string>

#include <QByteArray>
#include <QFile>
#include <QString>

// The library holds paths and messages as the bytes the file system uses; the windows show them
// as text. One conversion each way, so that a name shown, chosen and stored stays the same file.
inline std::string PathBytes(const QString& path) { return QFile::encodeName(path).toStdString(); }
inline QString PathText(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }
