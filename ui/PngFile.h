#pragma once

#include <QString>

#include "persistence/ConfigFiles.h"
#include "ui/Prompts.h"

class QImage;

// The file dialog's offer for a PNG picture, under the given title.
FileType PngFileType(const QString& title);

// Writes the picture as a PNG file; an existing file is replaced only by a completely written one.
FileStatus WritePngFile(const QImage& picture, const QString& path);
