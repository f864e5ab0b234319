#pragma once
// Makes HEIF, HEIC and AVIF pictures one more format of the toolkit's image readers (keys
// heic, heif, hif, avif), so that every place that picks a decoder by extension (pictures,
// thumbnails) reads them like any installed format.

#include <QByteArray>

// True for the format names (lower-case extensions) the HEIF reader takes.
bool IsHeifFormat(const QByteArray& format);

// Registers the format with the toolkit; safe to call any number of times from any thread.
void RegisterHeifImages();
